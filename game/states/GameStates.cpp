// The game's states, registered by name before the program starts, in this
// order: "GSChooseNumber", "GSGame", "GSMenu", "GSAttract".
#include "framework/ClassRegistry.h"
#include "game/states/GSAttract.h"
#include "game/states/GSChooseNumber.h"
#include "game/states/GSGame.h"
#include "game/states/GSMenu.h"
#include "game/states/GSSettings.h"

namespace {

ClassRegistration<GSChooseNumber> s_chooser("GSChooseNumber");
ClassRegistration<GSGame> s_game("GSGame");
ClassRegistration<GSMenu> s_menu("GSMenu");
ClassRegistration<GSSettings> s_settings("GSSettings");
ClassRegistration<GSAttract> s_attract("GSAttract");

} // namespace
