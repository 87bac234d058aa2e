/*
 * Turns the replay arguments of the command line into ReplayOptions, one option a call.
 * ParseReplayOption looks at args[i] and answers 1 when it took the option, 0 when the option is
 * not one of its own, and -1 with error set when its values are missing or wrong. An option with
 * values moves i to the last of them, so the caller steps past one argument just as for a plain
 * flag. How the options combine is not checked here.
 */
#include "game/replay/ReplayOptions.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Accepts a whole decimal number from 1 to 9999; on anything else out keeps its old value.
bool ParseRoad(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    // end must have reached the terminator: "12x" stops at the x and is refused. errno, cleared
    // above because strtol never resets it, shows a number that does not fit a long.
    if (errno != 0 || *end != '\0' || value < 1 || value > 9999)
        return false;
    out = static_cast<int>(value);
    return true;
}

} // namespace

int ParseReplayOption(const std::vector<std::string>& args, size_t& i, ReplayOptions& options, std::string& error)
{
    const std::string& arg = args[i];
    auto value = [&](std::string& out) {
        if (i + 1 >= args.size() || args[i + 1].empty()) {
            error = arg + " needs a file name";
            return false;
        }
        out = args[++i];
        return true;
    };
    if (arg == "--record")
        return value(options.recordPath) ? 1 : -1;
    if (arg == "--replay")
        return value(options.replayPath) ? 1 : -1;
    if (arg == "--verify") {
        options.verify = true;
        return 1;
    }
    if (arg == "--then-play") {
        options.thenPlay = true;
        return 1;
    }
    if (arg == "--no-draw") {
        options.noDraw = true;
        return 1;
    }
    if (arg == "--autopilot") {
        options.autopilot = true;
        return 1;
    }
    if (arg == "--survey") {
        // The tests run in order: with fewer than two arguments after --survey the count fails
        // before args is read past its end. "5 3" parses as two roads and is then refused with
        // both already stored, but survey is left unset.
        if (i + 2 >= args.size() || !ParseRoad(args[i + 1], options.surveyFirst) ||
            !ParseRoad(args[i + 2], options.surveyLast) || options.surveyFirst > options.surveyLast) {
            error = "--survey takes two road numbers FIRST LAST, 1 <= FIRST <= LAST <= 9999";
            return -1;
        }
        i += 2;
        options.survey = true;
        return 1;
    }
    return 0;
}

const char* ReplayUsage()
{
    return "  --record FILE          write the run to FILE as a replay when the program ends (every run that\n"
           "                         plays a road also keeps its replay as last.qrp in $XDG_DATA_HOME/quorrel,\n"
           "                         else ~/.local/share/quorrel)\n"
           "  --replay FILE          play the replay FILE back in the window at its own speed (Escape stops it),\n"
           "                         then say how it went as --verify does\n"
           "  --verify               with --replay: headless and as fast as the processor allows, compare every\n"
           "                         pass with the recording; prints \"identical\" or the first pass that\n"
           "                         differs (exit code 3); a file that is no playable replay exits with 1\n"
           "  --then-play            with --replay: start a game when the playback is over (W on the menu\n"
           "                         watches the best run of the road last played this way)\n"
           "  --autopilot            the game plays by itself (it presses P, Space and steers)\n"
           "  --no-draw              draw no frames (simulation only; screenshots show nothing new)\n"
           "  --survey FIRST LAST    headless: can roads FIRST..LAST be finished, and how does the autopilot do\n"
           "\n"
           "As fast as the processor allows, with no window, frame pacing or vertical sync:\n"
           "  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy quorrel --fixed-delta 0.0166667 [--no-draw] ...\n"
           "  (a fixed clock step never waits for the clock; the dummy display never waits for a screen)\n";
}
