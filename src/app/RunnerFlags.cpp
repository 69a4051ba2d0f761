/*
 * Turns argv into an Options record through one table of flags, where an entry holds a name, the
 * shape of its value and a function that checks and stores it. parse looks up an argument in the
 * table, runs the entry's function, and then passes the accepted text to RunConfig, which for some
 * flags is the only place the value goes. Rules between flags are checked after the loop, so the
 * order of flags on the command line does not affect them. The usage text is built from the same
 * table, so a new entry shows up there too.
 */
#include "RunnerFlags.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "BoardClient.h"
#include "EndlessCrowd.h"
#include "Files.h"
#include "Phone.h"
#include "Recording.h"
#include "RunConfig.h"
#include "SimulatedLobby.h"
#include "Texts.h"
#include "Time.h"

namespace brunthe::runner {

namespace {

// A plain decimal number (no hex, no "inf" or "nan"), finite.
bool parseNumber(const std::string& s, double& out) {
    // The character filter keeps out what strtod would otherwise take, such as "0x10", "inf" or
    // leading blanks. Shapes like "1-2" or a lone "+" pass it, but strtod then stops before the
    // end and *end is not 0. ERANGE also refuses values too small to hold, such as "1e-400".
    if (s.empty() || s.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return end && *end == 0 && errno != ERANGE && std::isfinite(out);
}

// Decimal digits only, at most `hi`.
bool parseWhole(const std::string& s, unsigned long long hi, unsigned long long& out) {
    // The largest 64-bit value, 18446744073709551615, has 20 digits, so longer text is refused
    // unread, leading zeros included. A 20-digit number above it sets ERANGE. The digit filter
    // also matters because strtoull would accept "-1" and wrap it round.
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) return false;
    errno = 0;
    out = std::strtoull(s.c_str(), nullptr, 10);
    return errno != ERANGE && out <= hi;
}

// Six significant digits at most, for messages only: 1/60 prints as 0.0166667.
std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// YYYY-MM-DD of a real calendar day.
bool parseDate(const std::string& s, LocalDate& d) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (s[i] < '0' || s[i] > '9') return false;
    // stoi cannot throw here, since the loop above let only digits through. d is filled in even
    // when the date is then refused, so callers must look at the result first.
    d.year = std::stoi(s.substr(0, 4));
    d.month = std::stoi(s.substr(5, 2));
    d.day = std::stoi(s.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1970 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    // The month was range-checked on the line before, so the index is valid. For 2023-02-29 last
    // is 28 and the day is refused; for 2024-02-29 it is 29.
    int last = days[d.month - 1] + (d.month == 2 && leapYear(d.year) ? 1 : 0);
    return d.day <= last;
}



// For flags with nothing to check or keep in Options: parse still hands their text to RunConfig
// and lists them in o.given.
bool noCheck(const std::string&, Options&, std::string&) { return true; }

// A null second field means the flag takes no value, and its function then receives "1". A
// function returns true to accept; to refuse, it sets why and returns false, which the comma form
// "return why = ..., false" does in one statement. parse puts the flag and its value in front of
// why, so the text should read on from there: "--scene '': needs a scene name".
const Flag kFlags[] = {
    {"headless", nullptr, [](const std::string&, Options& o, std::string&) { return o.headless = true; }},
    {"scene", "NAME",
     [](const std::string& v, Options& o, std::string& why) {
         if (v.empty()) return why = "needs a scene name", false;
         o.scene = v;
         return true;
     }},
    {"seconds", "S",
     [](const std::string& v, Options& o, std::string& why) {
         if (!parseNumber(v, o.seconds) || o.seconds < 0) return why = "needs seconds >= 0", false;
         return true;
     }},
    {"frames", "N",
     [](const std::string& v, Options& o, std::string& why) {
         unsigned long long n = 0;
         if (!parseWhole(v, kMaxFrames, n))
             return why = "needs a whole number from 0 to " + std::to_string(kMaxFrames), false;
         o.frames = static_cast<long long>(n);
         return true;
     }},
    {"dt", "SEC",
     [](const std::string& v, Options& o, std::string& why) {
         if (!parseNumber(v, o.dt) || o.dt < kMinDt || o.dt > kMaxDt)
             return why = "needs seconds from " + numberText(kMinDt) + " to " + numberText(kMaxDt), false;
         return true;
     }},
    {"seed", "N",
     [](const std::string& v, Options& o, std::string& why) {
         // The limit is the largest unsigned long long, so only non-digits and overflow are
         // refused.
         if (!parseWhole(v, ~0ull, o.seed))
             return why = "needs a whole number from 0 to " + std::to_string(~0ull), false;
         return true;
     }},
    {"data-dir", "DIR",
     [](const std::string& v, Options& o, std::string& why) {
         if (!Files::usableFolder(v, why)) return false;
         o.dataDir = v;
         return true;
     }},
    {"date", "YYYY-MM-DD",
     [](const std::string& v, Options& o, std::string& why) {
         LocalDate d;
         if (!parseDate(v, d)) return why = "needs a real date as YYYY-MM-DD (1970 or later)", false;
         o.date = v;
         // Takes effect during parsing, so the override stays set even if a later flag is refused.
         LocalDate::setOverride(d);
         return true;
     }},
    {"input", "FILE", [](const std::string& v, Options& o, std::string&) { return o.input = v, true; }},
    {"events", "FILE", [](const std::string& v, Options& o, std::string&) { return o.events = v, true; }},
    {"summary", "FILE", [](const std::string& v, Options& o, std::string&) { return o.summary = v, true; }},
    {"screenshots", "DIR",
     [](const std::string& v, Options& o, std::string& why) {
         if (!Files::usableFolder(v, why)) return false;
         o.screenshots = v;
         return true;
     }},
    {"lang", "zh|en|vi",
     [](const std::string& v, Options& o, std::string& why) {
         if (!Texts::known(v)) return why = "needs one of zh, en, vi", false;
         o.lang = v;
         return true;
     }},
    {"write-clips", "DIR",
     [](const std::string& v, Options& o, std::string& why) {
         if (!Files::usableFolder(v, why)) return false;
         o.writeClips = v;
         return true;
     }},
    {"every", "SEC",
     [](const std::string& v, Options&, std::string& why) {
         // The number is parsed only to check its range; nothing goes into Options, and the
         // accepted text travels through RunConfig.
         double d = 0;
         if (!parseNumber(v, d) || d < kMinEvery || d > kMaxEvery)
             return why = "needs seconds from " + numberText(kMinEvery) + " to " + numberText(kMaxEvery), false;
         return true;
     }},
    {"check-content", nullptr, [](const std::string&, Options& o, std::string&) { return o.checkContent = true, true; }},
    {"autoplay", nullptr, noCheck},
    {"channel", "NAME", noCheck},
    {"sucai", nullptr, noCheck},
    {"ads", "ready|notready|fail",
     [](const std::string& v, Options& o, std::string& why) {
         if (!Zk::SimulatedPhone::parseSetting(v, o.ads)) return why = "needs ready, notready or fail", false;
         return true;
     }},
    {"ad", "POSITION=ready|notready|fail ...",  // repeatable, applied after --ads
     [](const std::string& v, Options& o, std::string& why) {
         std::string position;
         Zk::SimulatedPhone::AdSetting s = Zk::SimulatedPhone::AdSetting::Ready;
         if (!Zk::SimulatedPhone::parsePositionSetting(v, position, s))
             return why = "needs POSITION=ready, notready or fail", false;
         // Entries are kept in command-line order, repeated positions included.
         o.adPositions.emplace_back(position, s);
         return true;
     }},
    {"boards", "http://HOST:PORT",
     [](const std::string& v, Options&, std::string& why) {
         if (!BoardClient::validAddress(v)) return why = "needs a board server's address, http://HOST:PORT", false;
         return true;
     }},
    {"promo", "ready|fail|none",
     [](const std::string& v, Options& o, std::string& why) {
         if (!Zk::SimulatedPromo::parseSetting(v, o.promo)) return why = "needs ready, fail or none", false;
         return true;
     }},
    {"online-sim", "joins|waits|network|no_room|full|build",
     [](const std::string& v, Options&, std::string& why) {
         if (!SimulatedLobby::validOutcome(v)) return why = "needs joins, waits, network, no_room, full or build", false;
         return true;
     }},
    {"size", "WxH",
     [](const std::string& v, Options& o, std::string& why) {
         int w = 0, h = 0;
         char extra = 0;
         // The trailing %c catches leftovers: "800x600" converts two items and passes, "800x600px"
         // converts three and is refused.
         if (std::sscanf(v.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 64 || h < 64 || w > 8192 || h > 8192)
             return why = "needs WIDTHxHEIGHT in pixels (64 to 8192)", false;
         o.width = w;
         o.height = h;
         return true;
     }},
    {"record", "FILE",
     [](const std::string& v, Options& o, std::string& why) {
         if (v.empty()) return why = "needs a file name", false;
         o.record = v;
         return true;
     }},
    {"samples", "FILE", [](const std::string& v, Options& o, std::string&) { return o.samples = v, true; }},
    {"online", "ws://HOST:PORT",
     [](const std::string& v, Options& o, std::string& why) {
         if (v.rfind("ws://", 0) != 0 || v.size() <= 5) return why = "needs a board server's address, ws://HOST:PORT", false;
         o.online = v;
         return true;
     }},
    {"room", "CODE|new",
     [](const std::string& v, Options& o, std::string& why) {
         std::string code = v;
         // toupper is undefined for negative char values, hence the cast to unsigned char first.
         for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         bool letters = code.size() == 6 && code.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
         if (v != "new" && !letters) return why = "needs six letters, or new to open a room", false;
         // "abcdef" is stored as "ABCDEF", while RunConfig gets the text as typed. "new" counts
         // only in lower case; "NEW" fails the six-letter test.
         o.room = v == "new" ? v : code;
         return true;
     }},
    {"input-delay", "FRAMES",
     [](const std::string& v, Options& o, std::string& why) {
         unsigned long long n = 0;
         if (!parseWhole(v, 30, n)) return why = "needs a whole number of frames from 0 to 30 (0: follows the round trip)", false;
         o.inputDelay = static_cast<int>(n);
         return true;
     }},
    {"online-drop", "AT:SECONDS",
     [](const std::string& v, Options& o, std::string& why) {
         std::size_t colon = v.find(':');
         // "12.5:3" gives dropAt 12.5 and dropFor 3. The colon test must come first, because the
         // substr calls rely on its position. A second colon fails in parseNumber, whose filter
         // has no ':'.
         if (colon == std::string::npos || !parseNumber(v.substr(0, colon), o.dropAt) ||
             !parseNumber(v.substr(colon + 1), o.dropFor) || o.dropAt < 0 || o.dropFor < 0 || o.dropFor > 60)
             return why = "needs the simulated second and the seconds (at most 60) away, AT:SECONDS", false;
         return true;
     }},
    {"crowd", "N",
     [](const std::string& v, Options&, std::string& why) {
         unsigned long long n = 0;
         // parseWhole has only an upper limit, so 0 needs its own test.
         if (!parseWhole(v, EndlessCrowd::kMax, n) || n < 1)
             return why = "needs a whole number from 1 to " + std::to_string(EndlessCrowd::kMax), false;
         return true;
     }},
    {"replay", "FILE",
     [](const std::string& v, Options& o, std::string& why) {
         if (v.empty()) return why = "needs a file name", false;
         o.replay = v;
         return true;
     }},
};

}  // namespace

// The pointer refers to the static table and stays valid for the whole program; null means the
// name is unknown.
const Flag* flagNamed(const std::string& name) {
    for (const Flag& f : kFlags)
        if (name == f.name) return &f;
    return nullptr;
}

void usage(std::FILE* to) {
    std::string text = "usage: brunthe", line;
    for (const Flag& f : kFlags) {
        std::string item = std::string(" [--") + f.name + (f.value ? std::string(" ") + f.value : "") + "]";
        // Wraps between items, never inside one. The indent is as long as "usage: brunthe", so the
        // items on later lines start under the first one.
        if (line.size() + item.size() > 86) {
            text += line + "\n              ";
            line.clear();
        }
        line += item;
    }
    std::fprintf(to, "%s%s\n", text.c_str(), line.c_str());
}

// `usage` is set when the command line's shape is wrong (not a value).
bool parse(int argc, char** argv, Options& o, std::string& error, bool& usage) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--help" || a == "-h") return error.clear(), usage = true, false;  // the usage on stdout, exit 0
        if (a.rfind("--", 0) != 0) {
            error = "unexpected argument '" + a + "'";
            return usage = true, false;
        }
        std::string name = a.substr(2);
        // The whole rest of the argument is the name, so "--seed=5" is looked up as "seed=5" and
        // is unknown; values come as a separate argument.
        const Flag* flag = flagNamed(name);
        if (!flag) {
            error = "unknown flag '" + a + "'";
            return usage = true, false;
        }
        std::string value = "1";
        if (flag->value) {
            if (i + 1 >= argc) {
                error = "flag '" + a + "' needs a value";
                return usage = true, false;
            }
            // Taken as it stands, even with a leading dash: "--seconds -1" reaches the flag's own
            // check and is refused there as a bad value.
            value = argv[++i];
        }
        std::string why;
        if (!flag->read(value, o, why)) {
            error = a + " '" + value + "': " + why;
            return false;
        }
        // Runs only for accepted values. When a flag is repeated, o.given lists it once per use.
        RunConfig::set(name, value);
        o.given.push_back(name);
        if (name == "dt") o.dtGiven = true;
        // A flag without a value is recorded as nullopt, so the "1" filled in above is not
        // mistaken for something typed.
        if (Recording::playFlag(name)) o.playFlags.emplace_back(name, flag->value ? std::optional<std::string>(value) : std::nullopt);
    }
    // Waits for the loop to end so that a conflicting flag is found on either side of --replay.
    // Returning here also skips the length checks below, which a replay could not meet because
    // --seconds and --frames are refused.
    if (!o.replay.empty()) {
        // A replay's run is the recording's: what would make another run is refused.
        for (const std::string& name : o.given)
            if (name == "scene" || name == "seed" || name == "input" || name == "seconds" || name == "frames" ||
                name == "record" || name == "size" || Recording::playFlag(name))
                return error = "--replay takes the run from the recording; leave out --" + name, false;
        return true;
    }
    if (!o.writeClips.empty() || o.checkContent) return true;  // nothing runs
    if (o.online.empty() && !o.room.empty()) return error = "--room needs --online", false;
    // A room implies --online by the check above, so testing the room is enough. An explicit
    // "--input-delay 0" passes without one.
    if (o.room.empty() && (o.inputDelay > 0 || o.dropAt >= 0))
        return error = "--input-delay and --online-drop need --online and --room", false;
    if (!o.online.empty() && !o.replay.empty()) return error = "--online cannot --replay", false;
    if (!o.room.empty() && o.room != "new")
        for (const std::string& name : o.given)
            if (name == "scene" || name == "seed" || name == "dt")
                return error = "a joined room runs the creator's fight; leave out --" + name, false;
    // A value of 0 or more marks either one as given, which is why their readers refuse negatives.
    if (o.seconds >= 0 && o.frames >= 0) return error = "give --seconds or --frames, not both", false;
    if (o.headless && o.seconds < 0 && o.frames < 0) return error = "--headless needs --seconds or --frames", false;
    if (o.seconds >= 0) {
        // Checked as a double before it ever becomes a count.
        double n = std::round(o.seconds / o.dt);
        // Converting a double beyond the integer's range is undefined, so the limit is tested
        // before any cast. --frames was already held to the same limit by its reader.
        if (n > static_cast<double>(kMaxFrames))
            return error = "--seconds " + numberText(o.seconds) + " at --dt " + numberText(o.dt) +
                           " is more than " + std::to_string(kMaxFrames) + " frames",
                   false;
        // At --dt 0.02, --seconds 0.005 is 0.25 frames and rounds to 0, which is refused; 0.015
        // rounds to 1 and runs. An explicit --seconds 0 is allowed and means no frames.
        if (o.seconds > 0 && n < 1)
            return error = "--seconds " + numberText(o.seconds) + " is less than one frame of --dt " + numberText(o.dt),
                   false;
    }
    return true;
}

}  // namespace brunthe::runner
