// The saver's options: what each command line sets, what a bad one says, and that no
// option can pick a mode when it comes first.

#include "app/SaverOptions.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using enum TSettingField;
using TArguments = std::vector<std::string>;

// One row of the table of accepted command lines: the arguments as the program receives them, and
// the options ParseSaverOptions has to make of them. The idle, stop and wallpaper results have no
// place here; the tests further down check those.
struct TGoodCase {
    // The defaults are the results of an empty command line, so a row spells out only what its
    // arguments change. They are positional: a row that expects a window id has to give the fit
    // and the frame rate flag first, as "WindowIdForms" does.
    TGoodCase(const char* name, TArguments arguments, TSettingOverrides settings,
              TSaverFit fit = TSaverFit::Letterbox, bool showFrameRate = false,
              std::optional<HWND> windowId = std::nullopt, bool help = false)
        : Name(name), Arguments(std::move(arguments)), Settings(std::move(settings)), Fit(fit),
          ShowFrameRate(showFrameRate), WindowId(std::move(windowId)), Help(help) {}
    // Not owned, so it must point at a string literal. It also becomes the test's name, so it must
    // be unique in the table and made of letters, digits or underscores, as GoogleTest requires.
    const char* Name;
    TArguments Arguments;
    // The overrides in command line order, with repeats kept: "--clock --no-clock" gives
    // ClockVisible 1 and then ClockVisible 0, not one merged entry. Which of them wins is decided
    // later, when ApplySettingOverrides lays them over the settings.
    TSettingOverrides Settings;
    TSaverFit Fit;
    bool ShowFrameRate;
    // Empty means that no window was named. That can't be confused with an id of 0, which the
    // parser refuses.
    std::optional<HWND> WindowId;
    bool Help;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TGoodCase. Without it a failure would print the row as raw bytes.
void PrintTo(const TGoodCase& c, std::ostream* out) { *out << c.Name; }

class GoodOptions : public testing::TestWithParam<TGoodCase> {};

// Compares the whole override list, so a setting the row does not expect fails just like a missing
// one. Stray words and ignored flags are proved harmless this way: their rows expect an empty
// list, or one with only the real options in it.
TEST_P(GoodOptions, GiveTheirSettingsAndNothingElse) {
    const TGoodCase& c = GetParam();
    std::string error;
    const auto options = ParseSaverOptions(c.Arguments, error);
    // Must stop the test here, since the lines below dereference the result.
    ASSERT_TRUE(options) << error;
    // A successful parse must leave no message behind, not even for words it skipped.
    EXPECT_EQ(error, "");
    EXPECT_EQ(options->Settings, c.Settings);
    EXPECT_EQ(options->Fit, c.Fit);
    EXPECT_EQ(options->ShowFrameRate, c.ShowFrameRate);
    EXPECT_EQ(options->WindowId, c.WindowId);
    EXPECT_EQ(options->Help, c.Help);
}

// Colours turn round on the way in: the text is RRGGBB, the value has red in the low byte, so
// "0000Fe" (blue FE) is expected as 0xFE0000. Window ids are read as decimal or as hex after 0x,
// so "0x2a" is 42. The function at the end names each test after its row, which lets a single row
// be picked with a filter.
INSTANTIATE_TEST_SUITE_P(
    Table, GoodOptions,
    testing::Values(
        TGoodCase{"Nothing", {}, {}}, TGoodCase{"ModeSwitchOnly", {"/s"}, {}},
        TGoodCase{"ModeSwitchThenOptions", {"/s", "--gulls", "3"}, {{GullCount, 3}}},
        TGoodCase{"TwoCharacterDashSwitch", {"-S", "--no-clock"}, {{ClockVisible, 0}}},
        TGoodCase{"EmptyFirstArgument", {"", "--sound"}, {{SoundEnabled, 1}}},
        // What XScreenSaver's settings write: every setting at once after --root.
        TGoodCase{"AllSettings",
                  {"--root", "--gulls", "10", "--clock", "--clock-color", "FF8000", "--sound",
                   "--pulse", "--pulse-low", "0", "--fit", "fill", "--fps"},
                  {{GullCount, 10},
                   {ClockVisible, 1},
                   {ClockColor, 0x0080FF}, // red in the low byte: the default orange
                   {SoundEnabled, 1},
                   {GammaCycleEnabled, 1},
                   {LowerGamma, 0}},
                  TSaverFit::Fill,
                  true},
        TGoodCase{
            "Negatives",
            {"--no-clock", "--no-sound", "--no-pulse", "--pulse-low", "256", "--no-fps"},
            {{ClockVisible, 0}, {SoundEnabled, 0}, {GammaCycleEnabled, 0}, {LowerGamma, 256}}},
        TGoodCase{"ValuesAfterEquals",
                  {"--gulls=1", "--fit=letterbox", "--clock-color=orange"},
                  {{GullCount, 1}, {ClockColor, 0x0080FF}}},
        TGoodCase{"ColourNamesAndHexInAnyCase",
                  {"--clock-color", "WHITE", "--clock-color", "00ff00", "--clock-color", "grey",
                   "--clock-color", "0000Fe"},
                  {{ClockColor, 0xFFFFFF},
                   {ClockColor, 0x00FF00},
                   {ClockColor, 0x808080},
                   {ClockColor, 0xFE0000}}},
        TGoodCase{"LaterOneWinsInOrder",
                  {"--clock", "--no-clock"},
                  {{ClockVisible, 1}, {ClockVisible, 0}}},
        TGoodCase{"FitFillInCapitals", {"--fit", "FILL"}, {}, TSaverFit::Fill},
        TGoodCase{"CommonFlagsWithOneDash",
                  {"-root", "-window", "-install", "-noinstall", "-visual", "default", "-mono",
                   "-delay", "10000", "-fps"},
                  {},
                  TSaverFit::Letterbox,
                  true},
        TGoodCase{"CommonFlagsWithTwoDashes",
                  {"--window", "--install", "--noinstall", "--visual", "TrueColor", "--mono",
                   "--delay", "0", "--fps", "--no-fps"},
                  {}},
        TGoodCase{
            "WindowIdForms", {"-window-id", "0x2a"}, {}, TSaverFit::Letterbox, false, HWND(0x2a)},
        TGoodCase{"WindowIdAfterEquals",
                  {"--root", "--window-id=77"},
                  {},
                  TSaverFit::Letterbox,
                  false,
                  HWND(77)},
        TGoodCase{"Help", {"--help"}, {}, TSaverFit::Letterbox, false, std::nullopt, true},
        // Words that are neither options nor their values are not read, as before.
        TGoodCase{
            "StrayWordsAreNotRead", {"/s", "extra", "--gulls", "2", "1234"}, {{GullCount, 2}}},
        // Nor are one-dash words that are none of XScreenSaver's flags.
        TGoodCase{"StrayDashWordsAreNotRead",
                  {"/s", "-x", "-1", "--gulls", "2", "-gulls"},
                  {{GullCount, 2}}},
        // Any first word that is not an option is the mode switch: its second character picks
        // the mode, the rest is never read and never an error.
        TGoodCase{"SwitchWithTail", {"-s:1234"}, {}}, TGoodCase{"SwitchSa", {"-sa"}, {}},
        TGoodCase{"SwitchSlashSa", {"/sa"}, {}}, TGoodCase{"SwitchXs", {"xs"}, {}},
        TGoodCase{"SwitchOtherLetter", {"-x1"}, {}}, TGoodCase{"SwitchWord", {"-saver"}, {}},
        TGoodCase{"SwitchThenNegative", {"/s", "-1"}, {}},
        TGoodCase{"SwitchThenWord", {"/s", "foo"}, {}},
        TGoodCase{"OneDashWordOfOursIsASwitch", {"-gulls", "3"}, {}},
        TGoodCase{"DoubleDashAloneIsASwitch", {"--", "--no-clock"}, {{ClockVisible, 0}}}),
    [](const testing::TestParamInfo<TGoodCase>& row) { return std::string(row.param.Name); });

// One row of the table of refused command lines. It stays a plain aggregate because both fields
// are given in each row.
struct TBadCase {
    TArguments Arguments;
    std::string Error; // the whole one-line message
};

// An argument of up to 20 characters is printed whole. The rows with 100000 characters would
// otherwise flood the test listing.
void PrintTo(const TBadCase& c, std::ostream* out) {
    // Long arguments cut, so that the test's name stays readable.
    for (const std::string& argument : c.Arguments)
        *out << " " << argument.substr(0, 20) << (argument.size() > 20 ? "..." : "");
}

class BadOptions : public testing::TestWithParam<TBadCase> {};

// The message is compared exactly, so a new wording in the parser needs the same change in this
// table. It has neither the "ostrelle: " in front nor the line end that the program's own output
// shows.
TEST_P(BadOptions, NameTheOptionAndWhatItAccepts) {
    std::string error;
    EXPECT_FALSE(ParseSaverOptions(GetParam().Arguments, error));
    EXPECT_EQ(error, GetParam().Error);
}

// These phrases serve both kinds of message: "needs a value: " and the phrase when the value is
// missing, "takes " and the phrase and the refused word when it is wrong.
const std::string WindowIds = "an X window id (decimal, or hex after 0x; never 0)";
// A day is 1440 minutes or 86400 seconds. 1441 and 86401s are refused below, and the watcher's
// table accepts the two limits themselves.
const std::string IdleTimes = "minutes (\"10\") or seconds with an s (\"90s\"), up to a day";
// The message lists only "gray", though the table of good options shows that "grey" is read too.
const std::string Colours = "a colour as RRGGBB in hex (no #) or one of orange, yellow, white, "
                            "red, green, cyan, blue, magenta, gray, black";

// A word is cut after 60 characters: 60 nines are shown whole, while "--" and 100000 x are shown
// as the two dashes and 58 x, with the full length of 100002. A value may start with a dash: "-3"
// is taken as the value of --gulls and refused for its range, but "-mono" is an option itself, so
// --visual counts as having none. The rows have no names and are numbered from 0, so a row put in
// the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, BadOptions,
    testing::Values(
        TBadCase{{"--gulls", "0"}, "--gulls takes a whole number from 1 to 10, not '0'"},
        TBadCase{{"--gulls", "11"}, "--gulls takes a whole number from 1 to 10, not '11'"},
        TBadCase{{"--gulls", "-3"}, "--gulls takes a whole number from 1 to 10, not '-3'"},
        TBadCase{{"--gulls", "+3"}, "--gulls takes a whole number from 1 to 10, not '+3'"},
        TBadCase{{"--gulls", "99999999999"},
                 "--gulls takes a whole number from 1 to 10, not '99999999999'"},
        TBadCase{{"--gulls", ""}, "--gulls takes a whole number from 1 to 10, not ''"},
        TBadCase{{"--gulls"}, "--gulls needs a value: a whole number from 1 to 10"},
        TBadCase{{"--pulse-low", "300"},
                 "--pulse-low takes a whole number from 0 to 256, not '300'"},
        TBadCase{{"--clock-color", "teal-ish"},
                 "--clock-color takes " + Colours + ", not 'teal-ish'"},
        TBadCase{{"--clock-color", "#FF8000"},
                 "--clock-color takes " + Colours + ", not '#FF8000'"},
        TBadCase{{"--clock-color", "FF800"}, "--clock-color takes " + Colours + ", not 'FF800'"},
        TBadCase{{"--fit", "stretch"}, "--fit takes letterbox or fill, not 'stretch'"},
        TBadCase{{"--fit"}, "--fit needs a value: letterbox or fill"},
        TBadCase{{"--delay", "soon"}, "--delay takes a whole number of 0 or more, not 'soon'"},
        TBadCase{{"-window-id"}, "--window-id needs a value: " + WindowIds},
        TBadCase{{"--window-id", "foo"}, "--window-id takes " + WindowIds + ", not 'foo'"},
        TBadCase{{"--window-id", "0"}, "--window-id takes " + WindowIds + ", not '0'"},
        TBadCase{{"--window-id=-5"}, "--window-id takes " + WindowIds + ", not '-5'"},
        TBadCase{{"--root", "--window-id", "0x"}, "--window-id takes " + WindowIds + ", not '0x'"},
        // The next option is not taken for the missing value.
        TBadCase{{"--window-id", "--sound"}, "--window-id needs a value: " + WindowIds},
        TBadCase{{"--gulls", "--sound"}, "--gulls needs a value: a whole number from 1 to 10"},
        TBadCase{{"--visual", "-mono"}, "--visual needs a value: a value"},
        TBadCase{{"--sound=yes"}, "--sound takes no value, not 'yes'"},
        TBadCase{{"--bogus"}, "unknown option '--bogus' (ostrelle --help lists them)"},
        TBadCase{{"/s", "--x"}, "unknown option '--x' (ostrelle --help lists them)"},
        TBadCase{{"-s", "-root", "--bogus=1"},
                 "unknown option '--bogus=1' (ostrelle --help lists them)"},
        TBadCase{{"--idle"}, "--idle needs a value: " + IdleTimes},
        TBadCase{{"--idle", "0"}, "--idle takes " + IdleTimes + ", not '0'"},
        TBadCase{{"--idle", "0s"}, "--idle takes " + IdleTimes + ", not '0s'"},
        TBadCase{{"--idle", "s"}, "--idle takes " + IdleTimes + ", not 's'"},
        TBadCase{{"--idle", "1441"}, "--idle takes " + IdleTimes + ", not '1441'"},
        TBadCase{{"--idle", "86401s"}, "--idle takes " + IdleTimes + ", not '86401s'"},
        TBadCase{{"--idle", "99999999999"}, "--idle takes " + IdleTimes + ", not '99999999999'"},
        TBadCase{{"--idle", "1.5"}, "--idle takes " + IdleTimes + ", not '1.5'"},
        TBadCase{{"--idle", "10m"}, "--idle takes " + IdleTimes + ", not '10m'"},
        TBadCase{{"--stop=now"}, "--stop takes no value, not 'now'"},
        // A long word is cut in the line, and its length said.
        TBadCase{{"--gulls", std::string(100000, '9')},
                 "--gulls takes a whole number from 1 to 10, not '" + std::string(60, '9') +
                     "... (100000 characters)'"},
        TBadCase{{"--" + std::string(100000, 'x')},
                 "unknown option '--" + std::string(58, 'x') +
                     "... (100002 characters)' (ostrelle --help lists them)"},
        TBadCase{{"--gulls", std::string(60, '9')},
                 "--gulls takes a whole number from 1 to 10, not '" + std::string(60, '9') + "'"},
        // The first bad option ends the reading; the good ones before it are not used.
        TBadCase{{"--gulls", "3", "--pulse-low", "257", "--bogus"},
                 "--pulse-low takes a whole number from 0 to 256, not '257'"}));

// The wallpaper is a way of running, not a setting: it changes none of them, and goes with
// the other options in any order.
TEST(WallpaperOption, MarksTheRunAndKeepsTheOtherOptions) {
    struct TCase {
        TArguments Arguments;
        bool Wallpaper;
        TSaverFit Fit;
        TSettingOverrides Settings;
    };
    // The third row puts --wallpaper between other options: --fit before it and --sound after it
    // must both still count, which shows that it takes no value and does not end the reading.
    const TCase cases[] = {
        {{}, false, TSaverFit::Letterbox, {}},
        {{"--wallpaper"}, true, TSaverFit::Letterbox, {}},
        {{"/s", "--fit", "fill", "--wallpaper", "--sound"},
         true,
         TSaverFit::Fill,
         {{SoundEnabled, 1}}},
        {{"-wallpaper"}, false, TSaverFit::Letterbox, {}}, // one dash: a mode switch
    };
    for (const TCase& c : cases) {
        std::string error;
        // The parser gets the arguments with the mode switch still in front, as in "/s", and steps
        // over it itself.
        const auto options = ParseSaverOptions(c.Arguments, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->Wallpaper, c.Wallpaper) << testing::PrintToString(c.Arguments);
        EXPECT_EQ(options->Fit, c.Fit);
        EXPECT_EQ(options->Settings, c.Settings);
    }
    std::string error;
    // A value joined to an option that takes none is an error; it is not dropped in silence.
    EXPECT_FALSE(ParseSaverOptions({"--wallpaper=yes"}, error));
    EXPECT_EQ(error, "--wallpaper takes no value, not 'yes'");
}

// Each option, in each of its spellings, is read as an option when it comes first: the
// mode rule sees a saver, and the first argument is not taken for the mode switch.
TEST(OptionsFirst, NeverPickAModeAndAreNeverSkipped) {
    const std::vector<std::string> names = SaverOptionNames();
    // Keeps the loop from passing on an empty or shortened list. It is a lower bound, so new
    // options can be added without a change here.
    ASSERT_GE(names.size(), 21u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ChooseMode(name), TSaverMode::Saver);
        EXPECT_FALSE(IsModeSwitch(name));
        // The ending goes on every name, even on those that take no value. Such a word must still
        // count as an option, or the parser would skip it as the mode switch and never report it.
        EXPECT_FALSE(IsModeSwitch(name + "=1"));
    }
    // What stays a mode switch.
    for (const char* first : {"", "/s", "-S", "-s", "xs", "/x", "--", "S", "/s --gulls", "-s:1234",
                              "-sa", "-x1", "-saver", "-gulls", "-rooted", "/root"})
        EXPECT_TRUE(IsModeSwitch(first)) << first;
    // And an option read first takes effect.
    std::string error;
    // If "--gulls" were taken for the mode switch, "4" would be a stray word and the settings
    // would come out empty.
    const auto options = ParseSaverOptions({"--gulls", "4"}, error);
    ASSERT_TRUE(options) << error;
    // The extra parentheses are needed: the preprocessor does not see braces as grouping, so the
    // comma between them would split the macro's argument.
    EXPECT_EQ(options->Settings, (TSettingOverrides{{GullCount, 4}}));
}

TEST(OptionsFirst, OursAllHaveTwoDashes) {
    // The second character of a mode switch picks the mode, so a one-dash option must not have a
    // mode letter there. "-root" passes with its 'r'; a flag such as "-pulse" would not.
    for (const std::string& name : SaverOptionNames()) {
        if (name.starts_with("--")) continue;
        // A one-dash spelling is one of XScreenSaver's flags: none starts with a mode letter.
        ASSERT_GE(name.size(), 3u) << name;
        EXPECT_EQ(std::string("pPcCsSaA").find(name[1]), std::string::npos) << name;
    }
}

// The idle watcher's and the stop switch's options, and what the watcher hands its saver.
TEST(WatcherOptions, ReadTheIdleTimeAndTheStopAndPassTheRestOn) {
    // Pairs what the parser reads with what is left for the saver, so that both are checked on the
    // same command line.
    struct TCase {
        TArguments Arguments;
        // In seconds, whichever unit was typed; empty when there is no --idle.
        std::optional<int32_t> IdleSeconds;
        bool Stop;
        TArguments SaverArguments; // what the watcher runs the saver with
    };
    // A bare number is minutes: 10 gives 600 and 1440 gives 86400, the longest time allowed. An s
    // in either case means seconds. With two --idle the later one counts, 2 minutes or 120, and
    // both go from the saver's arguments along with their values. The rest keeps its order, with a
    // mode switch still first, and --stop is passed on unchanged.
    const std::vector<TCase> cases = {
        {{"--idle", "10"}, 600, false, {}},
        {{"--idle=90s", "--gulls", "3"}, 90, false, {"--gulls", "3"}},
        {{"/s", "--no-sound", "--idle", "1s", "--fit", "fill"},
         1,
         false,
         {"/s", "--no-sound", "--fit", "fill"}},
        {{"--idle", "1440"}, 86400, false, {}},
        {{"--idle", "86400S"}, 86400, false, {}},
        {{"--idle", "5", "--idle", "2"}, 120, false, {}},
        {{"--stop"}, std::nullopt, true, {"--stop"}},
        {{"--gulls", "2"}, std::nullopt, false, {"--gulls", "2"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Arguments));
        std::string error;
        const auto options = ParseSaverOptions(c.Arguments, error);
        ASSERT_TRUE(options) << error;
        EXPECT_EQ(options->IdleSeconds, c.IdleSeconds);
        EXPECT_EQ(options->Stop, c.Stop);
        // Works on the raw arguments, not on the parsed options, so it has to recognise both
        // "--idle=90s" (one word to drop) and "--idle 1s" (two words). An --idle left in would
        // give the saver an idle time of its own.
        EXPECT_EQ(SaverArgumentsOfWatcher(c.Arguments), c.SaverArguments);
    }
}

TEST(Usage, ListsEveryOptionAndItsRange) {
    const std::string usage = SaverUsage();
    // The names come from the parser's own list, so an option added there without a word in the
    // usage fails here.
    for (const std::string& name : SaverOptionNames())
        EXPECT_NE(usage.find(name), std::string::npos) << name;
    // Ranges, mode switches, environment variables and example commands that the list of names
    // does not cover. They are matched letter for letter, so rewording the usage may mean a change
    // here.
    for (const char* text :
         {"1 to 10", "0 (dark) to 256", "letterbox|fill", "RRGGBB", "orange", "50 ms", "/p WINDOW",
          "/c", "/a WINDOW", "exit code 1", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER=wayland",
          "SDL_VIDEODRIVER=x11", "WAYLAND_SOCKET", "SWAYLOCK_PLUGIN_OUTPUT_NAME",
          "exec ostrelle --wallpaper", "swaylock-plugin --command 'ostrelle --wallpaper'"})
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    // Walks the text line by line and relies on the last line ending in a newline too: start then
    // lands exactly on usage.size() and the loop ends.
    for (size_t start = 0; start < usage.size();) {
        const size_t end = usage.find('\n', start);
        // The newline is not counted, so a line of exactly 80 bytes still passes.
        EXPECT_LE(end - start, 80u) << usage.substr(start, end - start);
        start = end + 1;
    }
}

TEST(SettingOverrides, LayOverTheLoadedSettingsInOrder) {
    // A copy, so the shared defaults stay as they are for the comparisons at the end.
    SaverSettings settings = DefaultSettings;
    ApplySettingOverrides({{GullCount, 3},
                           {GammaCycleEnabled, 1},
                           {LowerGamma, 0},
                           {ClockColor, 0xFFFFFF},
                           {ClockVisible, 0},
                           {SoundEnabled, 0},
                           {GullCount, 9}},
                          settings);
    // GullCount is given first as 3 and last as 9, with other fields in between; the last entry
    // wins. This is the other half of keeping repeats in the parsed list.
    EXPECT_EQ(settings.GullCount, 9);
    // Overrides carry plain numbers, so 1 and 0 have to arrive as true and false in the switches.
    EXPECT_TRUE(settings.GammaCycleEnabled);
    EXPECT_EQ(settings.LowerGamma, 0);
    EXPECT_EQ(settings.ClockColor, 0xFFFFFF);
    EXPECT_FALSE(settings.ClockVisible);
    EXPECT_FALSE(settings.SoundEnabled);

    // An empty list, which is what a command line without setting options gives, must change
    // nothing.
    SaverSettings untouched = DefaultSettings;
    ApplySettingOverrides({}, untouched);
    EXPECT_EQ(untouched.GullCount, DefaultSettings.GullCount);
    EXPECT_EQ(untouched.ClockColor, DefaultSettings.ClockColor);
    EXPECT_TRUE(untouched.SoundEnabled);
}

} // namespace
