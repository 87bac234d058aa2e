/*
 * Turns the command line into GameOptions, one argument at a time, and stops at the first one it
 * cannot accept. Options with values check them before storing them, and move the index past what
 * they used. Input scripts go through ParseInputScript, which shares ParseInt with the numeric
 * options; what no branch here knows is offered to ParseReplayOption before it is refused.
 * DumpRoad stands apart and runs a road generator straight to standard output.
 */
#include "game/GameOptions.h"

#include "framework/MessagePath.h"
#include "framework/PluginName.h"
#include "game/play/Road.h"
#include "platform/InputInjection.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

// Accepts text only if all of it is a decimal number within low..high; "12x" fails because strtoll
// stops at the x. On failure out keeps its old value.
bool ParseInt(const std::string& text, int64_t low, int64_t high, int64_t& out)
{
    // strtoll reads empty text as 0 and stops at the terminator, so without this check it would
    // pass as a valid zero.
    if (text.empty())
        return false;
    // strtoll sets errno on overflow but never clears it, so an earlier error would otherwise
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end == nullptr || *end != '\0' || value < low || value > high)
        return false;
    out = value;
    return true;
}

} // namespace

const char* GameUsage()
{
    return "usage: quorrel [options]\n"
           "  --help                 show this text\n"
           "  --frames N             quit after N passes of the main loop\n"
           "  --fixed-delta S        advance the clock by S seconds every pass\n"
           "  --seed N               seed the random generator with N instead of the time\n"
           "  --dump-road N ROWS     print the first ROWS rows of road N as JSON lines and exit\n"
           "  --input SCRIPT         type keys at given passes: PASS:down|up|tap:KEY or PASS:text:TEXT,\n"
           "                         separated by ';' (keys by name: Space, Left, Right, P, N, Escape, F3, Return)\n"
           "  --renderer NAME        draw with the renderer library NAME: gfxdrv.dll (software, the default)\n"
           "                         or glgfxdrv.dll (OpenGL; falls back to gfxdrv.dll without OpenGL)\n";
}

// Options are stored as they are read, so after a failure the ones before the bad argument are
// already set. When an option handled here is repeated, its last value counts.
bool ParseGameOptions(const std::vector<std::string>& args, GameOptions& options, std::string& error)
{
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Checks that count values follow the current argument. With three arguments and i = 1,
        // one value fits (2 < 3) but two do not (3 < 3 is false).
        auto need = [&](size_t count) {
            if (i + count < args.size())
                return true;
            error = arg + " needs " + (count == 1 ? "a value" : "two values");
            return false;
        };
        int64_t value = 0;
        if (arg == "--help" || arg == "-h") {
            options.help = true;
        } else if (arg == "--frames") {
            if (!need(1))
                return false;
            if (!ParseInt(args[++i], 1, INT64_MAX, value)) {
                error = "--frames takes a positive whole number";
                return false;
            }
            options.frames = value;
        } else if (arg == "--fixed-delta") {
            if (!need(1))
                return false;
            const std::string& text = args[++i];
            char* end = nullptr;
            double seconds = strtod(text.c_str(), &end);
            // Written as !(seconds > 0) so that NaN, which fails every comparison, is refused
            // along with zero and negatives. Infinity falls to the upper limit.
            if (text.empty() || *end != '\0' || !(seconds > 0) || seconds > 10) {
                error = "--fixed-delta takes seconds above 0 and at most 10";
                return false;
            }
            options.fixedDelta = seconds;
        } else if (arg == "--seed") {
            if (!need(1))
                return false;
            if (!ParseInt(args[++i], 0, UINT32_MAX, value)) {
                error = "--seed takes a whole number from 0 to 4294967295";
                return false;
            }
            // Seed 0 is valid, so a separate flag tells it from no seed given.
            options.hasSeed = true;
            options.seed = static_cast<unsigned>(value);
        } else if (arg == "--dump-road") {
            if (!need(2))
                return false;
            int64_t rows = 0;
            // Both values are read before i moves or any option changes. The ranges fit an int, so
            // the casts below lose nothing; the road number may be zero or negative.
            if (!ParseInt(args[i + 1], INT32_MIN, INT32_MAX, value) || !ParseInt(args[i + 2], 0, 10000000, rows)) {
                error = "--dump-road takes a road number and a row count (0 to 10000000)";
                return false;
            }
            i += 2;
            options.dumpRoad = true;
            options.dumpRoadNumber = static_cast<int>(value);
            options.dumpRows = static_cast<int>(rows);
        } else if (arg == "--input") {
            if (!need(1))
                return false;
            // ParseInputScript appends, so without this a second --input would add to the first
            // instead of replacing it.
            options.input.clear();
            if (!ParseInputScript(args[++i], options.input, error))
                return false;
        } else if (arg == "--renderer") {
            if (!need(1))
                return false;
            // An empty name is refused here because an empty options.renderer means that the
            // option was not given.
            if (args[i + 1].empty()) {
                error = "--renderer takes a library name such as glgfxdrv.dll";
                return false;
            }
            // The renderers are the program's own, beside it; a path could
            // name any library, whose code would run as it is loaded.
            if (const char* problem = PluginNameProblem(args[i + 1].c_str())) {
                error = "--renderer refuses " + MessageText(args[i + 1]) + ": " + problem;
                return false;
            }
            options.renderer = args[++i];
        } else if (int taken = ParseReplayOption(args, i, options.replay, error); taken != 0) {
            // A negative result ends the parse, a positive one means the option was handled, and
            // zero goes on to the unknown-option branch.
            if (taken < 0)
                return false;
        } else {
            // Stray values end up here as well: "--frames 10 20" reports 20 as unknown.
            error = "unknown option " + arg;
            return false;
        }
    }
    return true;
}

// Appends the steps in script order, without sorting them by pass. Steps before a bad one stay in
// actions when it returns false.
bool ParseInputScript(const std::string& script, std::vector<ScriptedAction>& actions, std::string& error)
{
    size_t start = 0;
    // The last item sets end to the script's size and start to one past it, which ends the loop. A
    // trailing ';' gives one empty item, which is skipped.
    while (start <= script.size()) {
        size_t end = script.find(';', start);
        if (end == std::string::npos)
            end = script.size();
        std::string item = script.substr(start, end - start);
        start = end + 1;
        if (item.empty())
            continue;
        size_t first = item.find(':');
        // Without a first colon, second becomes npos as well, so the one test below covers both
        // missing colons.
        size_t second = first == std::string::npos ? first : item.find(':', first + 1);
        int64_t pass = 0;
        if (second == std::string::npos || !ParseInt(item.substr(0, first), 0, INT64_MAX, pass)) {
            error = "bad input step \"" + item + "\" (PASS:ACTION:VALUE)";
            return false;
        }
        ScriptedAction action;
        action.pass = pass;
        std::string kind = item.substr(first + 1, second - first - 1);
        // Only the first two colons separate, so "5:text:a:b" types "a:b" at pass 5. A ';' cannot
        // be typed, as it always ends the step.
        action.value = item.substr(second + 1);
        if (kind == "down")
            action.kind = ScriptedAction::kDown;
        else if (kind == "up")
            action.kind = ScriptedAction::kUp;
        else if (kind == "tap")
            action.kind = ScriptedAction::kTap;
        else if (kind == "text")
            action.kind = ScriptedAction::kText;
        else {
            error = "bad input action \"" + kind + "\" (down, up, tap or text)";
            return false;
        }
        if (action.value.empty()) {
            error = "input step \"" + item + "\" has no key or text";
            return false;
        }
        // Text is typed as it stands, so only the other three actions need a known key name.
        if (action.kind != ScriptedAction::kText && !IsKeyName(action.value.c_str())) {
            error = "unknown key \"" + action.value + "\" in input step \"" + item + "\"";
            return false;
        }
        actions.push_back(action);
    }
    return true;
}

void DumpRoad(int road, int rows)
{
    Road generator;
    generator.Start(road);
    for (int r = 1; r <= rows; ++r) {
        // Each Scroll comes before Rows and LastRow are read, so the first line printed describes
        // the road after one scroll. With rows at 0 nothing is printed.
        generator.Scroll();
        std::printf("{\"row\":%d,\"objects\":[", generator.Rows());
        bool first = true;
        for (const Road::GeneratedObject& object : generator.LastRow()) {
            std::printf("%s{\"kind\":\"%s\",\"lane\":%d", first ? "" : ",", object.kind, object.lane);
            std::string kind = object.kind;
            if (kind == "moai" || kind == "tree" || kind == "rock")
                std::printf(",\"angle\":%d", static_cast<int>(object.angle));
            std::printf("}");
            first = false;
        }
        // True on rows 100, 200 and so on, counted by this loop and not taken from the generator.
        std::printf("],\"speedup\":%s}\n", r % 100 == 0 ? "true" : "false");
    }
}
