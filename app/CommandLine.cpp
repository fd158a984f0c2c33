/*
 * Turns the program's arguments into an Options value, or into one error message for the user. The
 * arguments are walked once, left to right: flags set a field, while options with a value pull in
 * the next argument, and numbers then pass a strict converter and a range check. Rules that
 * involve several options run after the walk, so the order they were typed in does not matter.
 */
#include "app/CommandLine.h"

#include <charconv>

#include "game/core/Types.h"
#include "game/levels/DailyLevel.h"

namespace app {
namespace {
template <class T>
bool ParseNumber(const std::string& s, T& out) {
    if constexpr (std::is_floating_point_v<T>) {
        try {
            size_t used = 0;
            out = static_cast<T>(std::stod(s, &used));
            // stod stops at the first character it cannot use: for "0.5s" used is 3 but the size
            // is 4, so the text is refused. Empty or non-numeric text throws instead.
            return used == s.size();
        } catch (...) {
            return false;
        }
    } else {
        // from_chars takes no leading space or plus sign, and no minus for an unsigned type, so a
        // seed of "-1" fails. Overflow is reported in ec.
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
        return ec == std::errc() && p == s.data() + s.size();
    }
}
}  // namespace

// Goes to stdout for --help and to stderr after a parse error. The defaults quoted are plain text
// repeated from Options and Run, so a change there must be made here too.
std::string Usage() {
    return "usage: blockroll [options]\n"
           "  --headless          run without a window, at a fixed frame time\n"
           "  --frames N          stop after N frames (headless default: 600; windowed: until closed)\n"
           "  --fixed-dt S        seconds per frame in headless runs (default 0.016667)\n"
           "  --seed N            seed for all randomness (default: 12345 headless, the clock in a window)\n"
           "  --data-dir DIR      keep stored settings and analytics in DIR\n"
           "  --assets DIR        read the game's assets from DIR\n"
           "  --scene NAME        start in scene NAME instead of the boot scene\n"
           "  --events            print game and analytics events as JSON lines\n"
           "  --script FILE       play scripted input: timed actions, keys, taps and clicks\n"
           "  --autoplay          let the bot play: it presses PLAY and START and steers the ball by finger\n"
           "  --until-end         stop two seconds after the level is won or lost\n"
           "  --no-render         headless: run the game without drawing (long bot runs; no screenshots)\n"
           "  --window WxH        window size in pixels (default 540x960, portrait)\n"
           "  --fullscreen        fill the screen\n"
           "  --screenshot FILE   write a PNG of the screen ...\n"
           "  --at-frame N        ... after frame N (default: after the last frame)\n"
           "  --level K           start the game scene on level K (1 to 1000000, as the player counts)\n"
           "  --describe-levels   print one line per level (with --level K: level K alone): template, items,\n"
           "                      cubes per colour, highest size reachable, targets, time\n"
           "  --daily DATE        start the game scene on the daily level of DATE (YYYY-MM-DD, or today)\n"
           "  --replay FILE       play a saved replay back (headless or windowed) and say whether it ends\n"
           "                      as recorded; a bad file or another version's exits with code 2\n"
           "  --colour-symbols    draw a shape per cube colour on cubes and target icons (stored: stays on)\n"
           "  --debug             developer keys: Space exports the level list and starts a size-up, S hands\n"
           "                      out cubes\n"
           "  --help              show this text\n";
}

// Stops at the first bad argument and drops the half-filled Options, so the branches may parse
// straight into its fields. An option given twice keeps its last value. args must not include the
// program name.
std::optional<Options> ParseCommandLine(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Advances the loop's own index, so the value is not read again as an option. The next
        // argument is taken whatever it looks like: "--frames -5" gets as far as the range check.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Parsing goes on, so a bad argument after --help still ends in an error.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--events") {
            o.events = true;
        } else if (a == "--frames") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.frames) || o.frames < 0) {
                error = "--frames takes a count of frames, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--fixed-dt") {
            if (!value(v)) return std::nullopt;
            // The negated comparison also refuses NaN, which stod can return and for which > is
            // false.
            if (!ParseNumber(v, o.fixedDt) || !(o.fixedDt > 0.0f) || o.fixedDt > 1.0f) {
                error = "--fixed-dt takes seconds between 0 and 1, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.seed)) {
                error = "--seed takes a whole number, not '" + v + "'";
                return std::nullopt;
            }
            // The seed's value cannot show this, since --seed 12345 equals the default; without
            // the flag a windowed run would reseed from the clock.
            o.seedGiven = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return std::nullopt;
        } else if (a == "--assets") {
            if (!value(o.assetsDir)) return std::nullopt;
        } else if (a == "--level") {
            if (!value(v)) return std::nullopt;
            // Levels count from 1 here and Run stores level - 1, hence the + 1 on the highest
            // index. 0 stays free to mean "not given".
            if (!ParseNumber(v, o.level) || o.level < 1 || o.level > kMaxLevelIndex + 1) {
                error = "--level takes a level number from 1 to " + std::to_string(kMaxLevelIndex + 1) + ", not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--describe-levels") {
            o.describeLevels = true;
        } else if (a == "--debug") {
            o.debug = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--colour-symbols") {
            o.colourSymbols = true;
        } else if (a == "--until-end") {
            o.untilEnd = true;
        } else if (a == "--no-render") {
            o.noRender = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--daily") {
            if (!value(o.daily)) return std::nullopt;
            // The word "today" is kept as it is; Run turns it into a date.
            if (o.daily != "today" && !DailyLevel::ValidDate(o.daily)) {
                error = "--daily takes a date as YYYY-MM-DD or 'today', not '" + o.daily + "'";
                return std::nullopt;
            }
        } else if (a == "--replay") {
            if (!value(o.replay)) return std::nullopt;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            // "540x960" splits at index 3 into "540" and "960". Only the first x splits, so
            // "540x960x2" leaves "960x2", which fails to parse, as does the empty half of "540x".
            // The npos test must come first, because npos + 1 wraps to 0.
            const size_t x = v.find('x');
            if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.width) ||
                !ParseNumber(v.substr(x + 1), o.height) || o.width < 64 || o.height < 64 || o.width > 8192 ||
                o.height > 8192) {
                error = "--window takes WIDTHxHEIGHT in pixels, e.g. 540x960, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
            // An empty path in Options means no screenshot, so an empty name would otherwise pass
            // as if the option had not been given.
            if (o.screenshot.empty()) {
                error = "--screenshot takes a file name";
                return std::nullopt;
            }
        } else if (a == "--at-frame") {
            if (!value(v)) return std::nullopt;
            if (!ParseNumber(v, o.atFrame) || o.atFrame < 0) {
                error = "--at-frame takes a frame number, not '" + v + "'";
                return std::nullopt;
            }
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    if (o.noRender && !o.screenshot.empty()) {
        error = "--screenshot needs drawing: leave out --no-render";
        return std::nullopt;
    }
    // Options are recognised as given by differing from their defaults, so a new option that picks
    // the level or the input needs its own test here.
    if (!o.replay.empty() && (o.autoplay || !o.script.empty() || o.level > 0 || !o.scene.empty() || !o.daily.empty())) {
        error = "--replay plays its own level and input: leave out --autoplay, --script, --level, --daily and --scene";
        return std::nullopt;
    }
    if (o.noRender && !o.headless) {
        error = "--no-render is for headless runs: add --headless";
        return std::nullopt;
    }
    return o;
}

}  // namespace app
