/*
 * Turns the saver's command line into a TSaverOptions, driven by one constant table that also
 * feeds the error texts, the name list and the usage text. ParseSaverOptions walks the words:
 * IsOption tells options from other words, FindOption yields the table row, the row's value kind
 * picks the conversion, and its action says where the result goes. The first error ends the walk
 * with a one-line message and no options. Nothing is kept between calls, so a new row reaches
 * parsing, errors and help together.
 */
#include "app/SaverOptions.h"

#include "app/WindowNumber.h"
#include "vcl/core/Colors.h"

#include <cctype>
#include <cstdint>
#include <string_view>

namespace {

// What an option does with its value.
enum class TAction {
    Setting,   // sets Field: to FlagValue, or to the value given
    Fit,       // --fit letterbox|fill
    FrameRate, // ShowFrameRate = FlagValue
    Help,
    Root,
    WindowId,
    Wallpaper,
    Stop,
    Idle,
    Ignored, // accepted as every XScreenSaver saver does; changes nothing here
};

// Picks both the conversion in ParseSaverOptions and the wording in Accepts. None forbids a value;
// every other kind requires one.
enum class TValueKind { None, Whole, Color, FitMode, Window, Duration, Any };

// One row of the table. Field is read only for the Setting action, so the GullCount in other rows
// is mere filler that lets the later members be given by position.
struct TOption {
    std::string_view Name; // with two dashes
    // The first argument also goes through ChooseMode, which decides by its second character: a
    // one-dash flag beginning with p, c or a would start another mode instead of reaching this
    // parser.
    bool OneDashToo;       // XScreenSaver's own flags come with one dash
    TAction Action;
    TValueKind Value;
    TSettingField Field = TSettingField::GullCount;
    int32_t FlagValue = 0;      // a switch's value, or a whole number's lowest
    int32_t Highest = 0;        // a whole number's highest
    std::string_view ValueName; // for --help
    std::string_view Description;
};

using enum TAction;
using enum TValueKind;
using enum TSettingField;

// Ours first, then the flags every XScreenSaver saver takes (from "--root" on), then help.
constexpr TOption Options[] = {
    {"--gulls", false, Setting, Whole, GullCount, 1, 10, "N", "number of seagulls, 1 to 10"},
    {"--clock", false, Setting, None, ClockVisible, 1, 0, "", "show the clock"},
    {"--no-clock", false, Setting, None, ClockVisible, 0, 0, "", "hide the clock"},
    {"--clock-color", false, Setting, Color, ClockColor, 0, 0, "C",
     "clock colour: RRGGBB in hex (no #) or a name:"},
    {"--sound", false, Setting, None, SoundEnabled, 1, 0, "", "play the sea sound"},
    {"--no-sound", false, Setting, None, SoundEnabled, 0, 0, "", "no sound"},
    {"--pulse", false, Setting, None, GammaCycleEnabled, 1, 0, "", "pulse the brightness slowly"},
    {"--no-pulse", false, Setting, None, GammaCycleEnabled, 0, 0, "", "keep the brightness steady"},
    {"--pulse-low", false, Setting, Whole, LowerGamma, 0, 256, "N",
     "lowest brightness of the pulse, 0 (dark) to 256 (full)"},
    {"--fit", false, TAction::Fit, FitMode, GullCount, 0, 0, "letterbox|fill",
     "letterbox (default): all of the scene, black bars where the monitor's shape "
     "differs; fill: no bars, the top of the sky is cut first"},
    {"--fps", true, FrameRate, None, GullCount, 1, 0, "", "draw the frames per second in a corner"},
    {"--no-fps", true, FrameRate, None, GullCount, 0, 0, "", "do not (the default)"},
    {"--wallpaper", false, TAction::Wallpaper, None, GullCount, 0, 0, "",
     "the desktop's moving wallpaper, under every window (Wayland: a background layer on "
     "each output; X11: the root window); no key ends it, no sound unless --sound"},
    {"--idle", false, Idle, Duration, GullCount, 1, 0, "TIME",
     "stay running and start the saver whenever the user has been idle for TIME: minutes, "
     "or seconds with an s (\"10\", \"90s\"); any activity ends that saver"},
    {"--stop", false, Stop, None, GullCount, 0, 0, "",
     "end the saver running full screen in this session, and run none"},
    {"--root", true, Root, None, GullCount, 0, 0, "",
     "full screen, or in the window XSCREENSAVER_WINDOW names"},
    {"--window", true, Ignored, None, GullCount, 0, 0, "", "the same"},
    {"--window-id", true, WindowId, Window, GullCount, 0, 0, "ID",
     "draw into the X window ID (decimal or 0x hex)"},
    {"--install", true, Ignored, None, GullCount, 0, 0, "", "accepted; changes nothing"},
    {"--noinstall", true, Ignored, None, GullCount, 0, 0, "", "accepted; changes nothing"},
    {"--visual", true, Ignored, Any, GullCount, 0, 0, "V",
     "accepted; the scene is always true colour"},
    {"--mono", true, Ignored, None, GullCount, 0, 0, "", "accepted; the scene stays in colour"},
    {"--delay", true, Ignored, Whole, GullCount, 0, INT32_MAX, "N",
     "accepted; the frame tick stays 50 ms (20 frames a second)"},
    {"--help", false, Help, None, GullCount, 0, 0, "", "print this text and end"},
};

struct TNamedColor {
    std::string_view Name;
    TColor Color; // red in the low byte
};

// Orange, 0x0080FF, is blue 00, green 80, red FF: the colour a user types in hex as FF8000. The
// order here is the order shown in the help and in errors.
constexpr TNamedColor ColorNames[] = {
    {"orange", 0x0080FF}, {"yellow", 0x00FFFF}, {"white", 0xFFFFFF}, {"red", 0x0000FF},
    {"green", 0x00FF00},  {"cyan", 0xFFFF00},   {"blue", 0xFF0000},  {"magenta", 0xFF00FF},
    {"gray", 0x808080},   {"black", 0x000000},
};

// The cast matters: std::tolower is undefined for a negative char, which a byte above 127 is where
// char is signed.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// The option an argument names ("--gulls", "-fps"; also "--gulls=3"), and the text after
// '=' when there is one.
const TOption* FindOption(const std::string& argument, std::optional<std::string>& inlineValue) {
    std::string_view name = argument;
    // Clears what an earlier call left, so that "no value" and "empty value" stay distinct:
    // "--gulls" leaves it unset, "--gulls=" sets it to an empty string, which ParseWhole then
    // refuses.
    inlineValue.reset();
    // Only the first '=' splits, so a value may itself contain one: "--visual=a=b" carries "a=b".
    if (const size_t equals = name.find('='); equals != std::string_view::npos) {
        inlineValue = std::string(name.substr(equals + 1));
        name = name.substr(0, equals);
    }
    // Names must match whole and in the table's own case; there are no abbreviations. The pointer
    // returned leads into the constant table and stays valid for the whole run.
    for (const TOption& option : Options) {
        if (name == option.Name) return &option;
        if (option.OneDashToo && name == option.Name.substr(1)) return &option;
    }
    return nullptr;
}

// The longest idle time taken, a day: longer would overflow no one's patience, only ints.
constexpr int32_t LongestIdleSeconds = 24 * 60 * 60;

// "10" minutes or "90s" seconds, 1 second to a day.
bool ParseDuration(const std::string& text, int32_t& seconds) {
    // "90s" gives the number 90 and the unit 1, so 90 seconds; "10" gives the unit 60, so 600. A
    // lone "s" leaves no digits and is refused below.
    const bool inSeconds = !text.empty() && (text.back() == 's' || text.back() == 'S');
    const std::string number = inSeconds ? text.substr(0, text.size() - 1) : text;
    const int32_t unit = inSeconds ? 1 : 60;
    // At most ten digits keep the value below 10^10, so that neither the loop nor the
    // multiplication by 60 can overflow 64 bits.
    if (number.empty() || number.size() > 10) return false;
    int64_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // "1440" is 86400 seconds and just passes; "1441" is 86460 and fails. The test comes before
    // the narrowing to 32 bits, and seconds stays untouched on failure.
    if (value < 1 || value * unit > LongestIdleSeconds) return false;
    seconds = int32_t(value * unit);
    return true;
}

// Takes digits alone: a sign, a space or an eleventh character fails, even where leading zeros
// would keep the number small. The value is written only on success.
bool ParseWhole(const std::string& text, int32_t lowest, int32_t highest, int32_t& value) {
    if (text.empty() || text.size() > 10) return false;
    int64_t number = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + (c - '0');
    }
    // Compared in 64 bits, so 2147483648 is refused against INT32_MAX rather than wrapping to a
    // negative number in the cast.
    if (number < lowest || number > highest) return false;
    value = int32_t(number);
    return true;
}

// Returns -1 for a character that is no hex digit, which ParseColor tests before shifting the
// digit in.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Tries the names first, then six hex digits, both in either case. "FF8000" collects to 0xFF8000;
// swapping the outer bytes gives 0x0080FF, the same value as "orange".
bool ParseColor(const std::string& text, int32_t& color) {
    const std::string lower = Lower(text);
    for (const TNamedColor& named : ColorNames)
        if (lower == named.Name || (lower == "grey" && named.Name == "gray")) {
            color = named.Color;
            return true;
        }
    // Exactly six digits make 24 bits, so the shifts below never reach the sign bit of the 32-bit
    // number.
    if (text.size() != 6) return false;
    int32_t rgb = 0;
    for (char c : text) {
        const int digit = HexDigit(c);
        if (digit < 0) return false;
        rgb = rgb << 4 | digit;
    }
    // RRGGBB as written; a TColor holds red in its low byte.
    color = (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
    return true;
}

std::string ColorNameList() {
    std::string list;
    for (const TNamedColor& named : ColorNames) {
        if (!list.empty()) list += ", ";
        list += named.Name;
    }
    return list;
}

// What an option's value may be, for the one-line error.
std::string Accepts(const TOption& option) {
    switch (option.Value) {
    case Whole:
        // INT32_MAX stands for "no upper limit" in the text. The wording fits only a lowest value
        // of 0, as in the row of "--delay".
        if (option.Highest == INT32_MAX) return "a whole number of 0 or more";
        return "a whole number from " + std::to_string(option.FlagValue) + " to " +
               std::to_string(option.Highest);
    case Color: return "a colour as RRGGBB in hex (no #) or one of " + ColorNameList();
    case FitMode: return "letterbox or fill";
    case Window: return "an X window id (decimal, or hex after 0x; never 0)";
    case Duration: return "minutes (\"10\") or seconds with an s (\"90s\"), up to a day";
    case Any: return "a value";
    case None: break;
    }
    return "no value";
}

// A word of the command line as the one-line error shows it: a long one is cut, so that a
// stray 100 KB argument does not fill the terminal or the daemon's log.
std::string Echoed(const std::string& word) {
    constexpr size_t Longest = 60;
    // A word of 100 bytes comes out as its first 60, then "... (100 characters)"; one of exactly
    // 60 is shown whole.
    if (word.size() <= Longest) return word;
    return word.substr(0, Longest) + "... (" + std::to_string(word.size()) + " characters)";
}

} // namespace

bool IsOption(const std::string& argument) {
    // Any longer word with two dashes counts, known or not, so that a misspelt "--gull" reaches
    // the unknown-option error instead of being passed over. A one-dash word counts only when the
    // table allows it, which leaves "-c" free to name a mode.
    if (argument.size() > 2 && argument.starts_with("--")) return true;
    std::optional<std::string> value;
    const TOption* option = FindOption(argument, value);
    return option && option->OneDashToo;
}

// Whatever is not an option counts as the mode word, be it "/s" or a stray word.
bool IsModeSwitch(const std::string& firstArgument) { return !IsOption(firstArgument); }

// Options are gathered in a local and handed out only when every word passed, so a failure never
// yields half of them. The error text is written on failure alone.
std::optional<TSaverOptions> ParseSaverOptions(const std::vector<std::string>& arguments,
                                               std::string& error) {
    TSaverOptions options;
    size_t i = 0;
    if (!arguments.empty() && IsModeSwitch(arguments[0])) i = 1;
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // A word that is neither an option nor the value of one is skipped without an error.
        if (!IsOption(argument)) continue;
        std::optional<std::string> value;
        const TOption* option = FindOption(argument, value);
        if (!option) {
            error = "unknown option '" + Echoed(argument) + "' (ostrelle --help lists them)";
            return std::nullopt;
        }
        // Errors use the table's two-dash spelling, even when the user typed the one-dash form.
        const std::string name(option->Name);
        if (option->Value == None) {
            // "--clock=1" is refused here, while in "--clock 1" the "1" is a separate word that
            // the loop skips.
            if (value) {
                error = name + " takes no value, not '" + Echoed(*value) + "'";
                return std::nullopt;
            }
        } else if (!value) {
            // The next word is the value, unless it is the next option: "--window-id --sound"
            // lacks its id rather than naming a window "--sound".
            if (i + 1 >= arguments.size() || IsOption(arguments[i + 1])) {
                // This test looks at the next word only. A value that looks like an option can
                // still be given inline, as in "--visual=--root".
                error = name + " needs a value: " + Accepts(*option);
                return std::nullopt;
            }
            // Moves the index past the value too, so the loop does not look at it as a word of its
            // own.
            value = arguments[++i];
        }

        // A switch keeps this starting value as its result: "--no-clock" stores 0, "--clock" 1.
        // For Whole, Color and Duration a successful conversion replaces it.
        int32_t number = option->FlagValue;
        std::optional<HWND> window;
        bool valid = true;
        switch (option->Value) {
        case Whole: valid = ParseWhole(*value, option->FlagValue, option->Highest, number); break;
        case Color: valid = ParseColor(*value, number); break;
        case FitMode: {
            const std::string fit = Lower(*value);
            valid = fit == "letterbox" || fit == "fill";
            // Stored at once, since number cannot carry it; that is why the Fit action further
            // down has nothing left to do.
            if (valid) options.Fit = fit == "fill" ? TSaverFit::Fill : TSaverFit::Letterbox;
            break;
        }
        case Window:
            window = ParseWindowId(*value);
            valid = window.has_value();
            break;
        case Duration: valid = ParseDuration(*value, number); break;
        case Any: valid = !value->empty(); break;
        case None: break;
        }
        if (!valid) {
            error = name + " takes " + Accepts(*option) + ", not '" + Echoed(*value) + "'";
            return std::nullopt;
        }

        // Reached only with a valid value. Settings keeps repeated options in the order given, so
        // "--gulls 3 --gulls 5" adds two entries; the single fields simply hold the last one.
        switch (option->Action) {
        case Setting: options.Settings.push_back({option->Field, number}); break;
        case FrameRate: options.ShowFrameRate = option->FlagValue != 0; break;
        // Does not end the walk: a bad option after "--help" still gives the error and no help.
        case Help: options.Help = true; break;
        case Root: options.Root = true; break;
        case WindowId: options.WindowId = window; break;
        case TAction::Wallpaper: options.Wallpaper = true; break;
        case Stop: options.Stop = true; break;
        // Already in seconds: "--idle 10" stores 600.
        case Idle: options.IdleSeconds = number; break;
        case TAction::Fit:
        // Nothing is stored, yet the value has been checked by now, so "--delay x" is an error all
        // the same.
        case Ignored: break;
        }
    }
    return options;
}

// Drops "--idle" in both spellings, because a saver started with it would become another watcher.
// {"--idle", "10", "--clock"} becomes {"--clock"}; a mode word such as "/s" is kept. Expects words
// that ParseSaverOptions accepted, where a bare "--idle" has its value right behind it.
std::vector<std::string> SaverArgumentsOfWatcher(const std::vector<std::string>& arguments) {
    std::vector<std::string> kept;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--idle") {
            ++i; // and its value
            continue;
        }
        if (arguments[i].starts_with("--idle=")) continue;
        kept.push_back(arguments[i]);
    }
    return kept;
}

// Gives the names in table order, a one-dash form right after its two-dash one: "--fps", "-fps".
std::vector<std::string> SaverOptionNames() {
    std::vector<std::string> names;
    for (const TOption& option : Options) {
        names.emplace_back(option.Name);
        if (option.OneDashToo) names.emplace_back(option.Name.substr(1));
    }
    return names;
}

// The option list is built from the table, but the modes and the notes at the end are fixed text
// that has to be kept in step by hand.
std::string SaverUsage() {
    std::string text =
        "Usage: ostrelle [MODE] [OPTION]...\n"
        "A coastal scene at dusk as a screen saver.\n"
        "\n"
        "Modes (the second character of the first argument, in any case):\n"
        "  /s, or none, or an option  run the saver: full screen on every monitor, or in\n"
        "                             the window a screen-saver daemon names\n"
        "  /p WINDOW                  draw the preview picture into the X window WINDOW\n"
        "  /c                         open the Setup dialog\n"
        "  /a WINDOW                  change the password (the screen locker owns it on\n"
        "                             Linux)\n"
        "\n"
        "Options of the saver. An option replaces the stored setting for this run only\n"
        "and is never saved; what no option names comes from the Setup dialog's settings.\n";
    for (const TOption& option : Options) {
        // The headings hang on row names, so "--root" has to stay the first of the XScreenSaver
        // flags and "--help" the last row.
        if (option.Name == "--root")
            text += "\nFlags every XScreenSaver saver accepts, with one dash or two:\n";
        if (option.Name == "--help") text += "\n";
        std::string left = "  ";
        if (option.OneDashToo) left += std::string(option.Name.substr(1)) + ", ";
        left += option.Name;
        if (!option.ValueName.empty()) left += " " + std::string(option.ValueName);
        // The description from column 24, wrapped there at word ends within 80 columns.
        constexpr size_t Column = 24;
        constexpr size_t Width = 80;
        // At least two spaces part the columns. "  --fit letterbox|fill" has 22 characters and
        // gets two; "  -window-id, --window-id ID" has 28, so its description starts on the next
        // line.
        std::string line = left.size() + 1 < Column ? left + std::string(Column - left.size(), ' ')
                                                    : left + "\n" + std::string(Column, ' ');
        // Index where the last line within the string begins; line.size() minus this is the
        // current column.
        size_t lineStart = line.rfind('\n') == std::string::npos ? 0 : line.rfind('\n') + 1;
        std::string_view rest = option.Description;
        std::string description(rest);
        // Appended from the colour table, so a colour added there shows up in the help as well.
        if (option.Name == "--clock-color") description += " " + ColorNameList();
        size_t at = 0;
        while (at < description.size()) {
            size_t next = description.find(' ', at);
            if (next == std::string::npos) next = description.size();
            const std::string word = description.substr(at, next - at);
            // True while the line holds nothing but its indent or the option's name, when the next
            // word needs no space before it.
            const bool fresh = line.size() - lineStart == Column;
            // The 1 is the space before the word, so a line may fill all 80 columns. An overlong
            // word on a fresh line is placed whole, which keeps the loop moving.
            if (!fresh && line.size() - lineStart + 1 + word.size() > Width) {
                line += "\n" + std::string(Column, ' ');
                lineStart = line.size() - Column;
            } else if (!fresh) {
                line += " ";
            }
            line += word;
            // Steps over the space; after the last word this lands beyond the end and stops the
            // loop.
            at = next + 1;
        }
        text += line + "\n";
    }
    text += "\nThe display server: in a daemon's window, X11; else, where WAYLAND_DISPLAY is\n"
            "set, Wayland natively (X11 when the compositor does not answer); else X11.\n"
            "SDL_VIDEODRIVER=x11 or SDL_VIDEODRIVER=wayland forces one. WAYLAND_SOCKET (an\n"
            "already connected socket, as a locker hands its background program one) comes\n"
            "before WAYLAND_DISPLAY; SWAYLOCK_PLUGIN_OUTPUT_NAME keeps to that one output.\n";
    text += "\nAs the wallpaper, in swaybg's place in sway's config:\n"
            "  exec ostrelle --wallpaper\n"
            "Behind swaylock-plugin's password prompt:\n"
            "  swaylock-plugin --command 'ostrelle --wallpaper'\n";
    // These codes are main's doing: it returns ExitBadCommandLine when parsing fails, and 0 on its
    // other returns.
    text += "\nA bad option prints one line on standard error and ends with the exit code 1\n"
            "before anything starts; every other way out ends with 0.\n";
    return text;
}
