// Every test of the game runs with a home folder of its own: play states
// write best results and the application its settings there.
#include "support/ScratchHome.h"

namespace {

ScratchHome g_home;

} // namespace
