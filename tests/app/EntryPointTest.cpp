// The dispatch and the preview, setup and change-password modes, on the fake OS table:
// which mode each command line reaches, what each mode calls in which order, and that every
// error ends in one shown message and the result 0.

#include "app/EntryPoint.h"
#include "app/SetupMode.h"
#include "resources/Resources.h"
#include "win32/fake/FakeWin32.h"

#include <gtest/gtest.h>

#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace {

// The same number as the "1234" in the command lines below, so the tests can compare the converted
// handle with it.
constexpr HWND Window1234 = 1234;

// What the password provider and the Setup library were called with.
struct TProviderCall {
    std::string KeyName;
    HWND Parent = 0;
    UINT Reserved1 = 99;
    UINT Reserved2 = 99;
};
// The fakes are called through plain function pointers and cannot capture the fixture, so their
// records live at namespace scope. SetUp empties them before each test.
std::vector<TProviderCall> ProviderCalls;
std::vector<std::vector<std::string>> SetupCalls;
std::vector<bool> SetupFoundThumbnail; // whether the resources handed in held the thumbnail

// A null key name is recorded as "<null>", since a std::string must not be built from a null
// pointer.
DWORD FakePwdChangePasswordA(const char* keyName, HWND parent, UINT reserved1, UINT reserved2) {
    ProviderCalls.push_back({keyName ? keyName : "<null>", parent, reserved1, reserved2});
    return 1;
}

// The arguments are copied into strings, so the record stays valid after the run. The lookup is
// tried during the call, while the finder passed in is certain to exist.
int FakeOstrelleRunSetup(int argc, char** argv, const TResourceFinder& resources) {
    SetupCalls.emplace_back(argv, argv + argc);
    SetupFoundThumbnail.push_back(resources("TForm2.Image1", "FORMPICTURE").has_value());
    return 0;
}

template <class Function>
FARPROC AsProc(Function* function) {
    // The cast only carries the address. The code under test has to cast it back to the fake's
    // real signature before calling, so a changed signature must be changed in the fake as well.
    return reinterpret_cast<FARPROC>(function);
}

class EntryPoint : public testing::Test {
protected:
    void SetUp() override {
        ProviderCalls.clear();
        SetupCalls.clear();
        SetupFoundThumbnail.clear();
    }

    // Runs the entry with these arguments after the program name.
    int Run(std::vector<std::string> arguments) {
        // The arguments reach the entry by two routes: SetCommandLine, and Argc with Argv in the
        // hooks. Both get the same list, program name first.
        arguments.insert(arguments.begin(), "ostrelle");
        SetCommandLine(arguments);
        FArgv.clear();
        FArgumentCopy = arguments;
        // The pointers lead into FArgumentCopy, so they are taken after it is assigned. Both are
        // members, which keeps them valid beyond this call.
        for (std::string& argument : FArgumentCopy) FArgv.push_back(argument.data());
        // The closing null follows the convention of main and is not counted: {"/c", "x"} gives
        // Argc 3 and four entries in FArgv.
        FArgv.push_back(nullptr);

        TEntryHooks hooks;
        hooks.WindowExists = [this](HWND window) {
            // The call is recorded before it is answered, so the count includes the current one.
            // With FWindowGoneAfter at 3, the sizes 1 and 2 answer true and 3 answers false.
            FExistenceChecks.push_back(window);
            return FExistenceChecks.size() < FWindowGoneAfter;
        };
        hooks.Resources = [this](std::string_view name, std::string_view type) {
            return FResourcesMissing ? std::nullopt : FindResourceData(name, type);
        };
        hooks.RunSaver = [this] { ++FSaverRuns; };
        hooks.ShowException = [this](const Exception& error) { FShown.push_back(error.Message()); };
        hooks.Argc = int(FArgumentCopy.size());
        hooks.Argv = FArgv.data();
        return RunEntryPoint(FWin32, hooks);
    }

    // The calls as text in the order they were made, so one comparison checks names, arguments and
    // sequence. Pointers appear as "<ptr>" because their values differ between runs.
    std::vector<std::string> CallTexts() const {
        std::vector<std::string> texts;
        for (const TFakeCall& call : FWin32.Calls) texts.push_back(call.Text());
        return texts;
    }

    // The modes that left a trace: the saver hook, a visibility test, a library load.
    std::set<std::string> ModesReached() const {
        // A set of all traces rather than the first one found, so a run that strays into a second
        // mode fails the comparison too.
        std::set<std::string> modes;
        if (FSaverRuns > 0) modes.insert("saver");
        if (FWin32.CountOf("IsWindowVisible") > 0) modes.insert("preview");
        // The load is logged even when it fails, so the dispatch tests need not register a library
        // to recognise these two modes.
        for (const TFakeCall& load : FWin32.CallsOf("LoadLibraryA")) {
            if (load.Args.at(0) == SetupLibraryName) modes.insert("setup");
            if (load.Args.at(0) == "MPR.DLL") modes.insert("change password");
        }
        return modes;
    }

    TFakeWin32 FWin32;
    int FSaverRuns = 0;
    std::vector<std::string> FShown;
    std::vector<HWND> FExistenceChecks;
    // The high default also bounds the wait: a preview whose window never shows still stops at the
    // thousandth test instead of hanging the run.
    size_t FWindowGoneAfter = 1000; // the existence test answers false from this call on
    bool FResourcesMissing = false;
    std::vector<std::string> FArgumentCopy;
    std::vector<char*> FArgv;
};

// ---- dispatch ----

struct TDispatchCase {
    std::vector<std::string> Arguments;
    const char* Mode;
};

// googletest finds this by argument-dependent lookup and uses it to show a failing case as a
// command line.
void PrintTo(const TDispatchCase& c, std::ostream* out) {
    *out << "ostrelle";
    for (const std::string& argument : c.Arguments) *out << " \"" << argument << "\"";
}

// EntryPoint already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Dispatch : public EntryPoint, public testing::WithParamInterface<TDispatchCase> {};

TEST_P(Dispatch, ReachesExactlyTheChosenMode) {
    EXPECT_EQ(Run(GetParam().Arguments), 0);
    EXPECT_EQ(ModesReached(), std::set<std::string>{GetParam().Mode});
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list. The setup and password cases pass although their libraries are absent, because
    // that is reported through MessageBoxA and not through ShowException.
    EXPECT_TRUE(FShown.empty()) << FShown.front();
}

// The window number alone selects nothing: {"p", "1234"} has no second character in its first
// argument and runs the saver. Setup does not convert its second argument, so {"-C", "abc"} raises
// no error.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, Dispatch,
    testing::Values(TDispatchCase{{}, "saver"}, TDispatchCase{{""}, "saver"},
                    TDispatchCase{{"p", "1234"}, "saver"}, TDispatchCase{{"/s"}, "saver"},
                    TDispatchCase{{"/x", "1234"}, "saver"}, TDispatchCase{{"/sa"}, "saver"},
                    TDispatchCase{{"/c"}, "setup"}, TDispatchCase{{"/c:1234"}, "setup"},
                    TDispatchCase{{"-C", "abc"}, "setup"}, TDispatchCase{{"/p", "1234"}, "preview"},
                    TDispatchCase{{"/pc", "1234"}, "preview"},
                    TDispatchCase{{"/a", "1234"}, "change password"},
                    TDispatchCase{{"-A", "1234"}, "change password"}));

// A window number that is missing or not a number: the conversion error is shown once, and
// nothing is tested, drawn, loaded or called.
class BadWindowNumber : public EntryPoint,
                        public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(BadWindowNumber, ShowsTheConversionErrorAndCallsNothing) {
    EXPECT_EQ(Run(GetParam()), 0);
    // A missing number is converted as an empty text, so {"/p"} expects the message to start with
    // two bare quotes.
    const std::string text = GetParam().size() > 1 ? GetParam()[1] : "";
    EXPECT_EQ(FShown, std::vector<std::string>{"'" + text + "' is not a valid integer value"});
    EXPECT_TRUE(FWin32.Calls.empty()) << FWin32.Calls.front().Text();
    EXPECT_TRUE(FExistenceChecks.empty());
    EXPECT_TRUE(ProviderCalls.empty());
}

// "12 34" must be refused as a whole, not read as 12 up to the space.
INSTANTIATE_TEST_SUITE_P(PreviewAndChangePassword, BadWindowNumber,
                         testing::Values(std::vector<std::string>{"/p"},
                                         std::vector<std::string>{"/p", "abc"},
                                         std::vector<std::string>{"/p", "12 34"},
                                         std::vector<std::string>{"/a"},
                                         std::vector<std::string>{"/a", "abc"}));

// ---- preview ----

TEST_F(EntryPoint, PreviewDrawsThePictureOnceAtTheTopLeft) {
    EXPECT_EQ(Run({"/p", "1234"}), 0);

    // The visibility test comes before the device context is fetched, and the context is given
    // back to the same window it came from.
    EXPECT_EQ(CallTexts(), (std::vector<std::string>{"IsWindowVisible(1234)", "GetDC(1234)",
                                                     "ReleaseDC(1234, <ptr>)"}));
    const TFakeWindowDC* dc = FWin32.DCOf(Window1234);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(dc->Images.size(), 1u);
    EXPECT_EQ(dc->Images[0].X, 0);
    EXPECT_EQ(dc->Images[0].Y, 0);
    EXPECT_EQ(dc->Images[0].Width, 154);
    EXPECT_EQ(dc->Images[0].Height, 116);
    EXPECT_TRUE(FShown.empty());
}

TEST_F(EntryPoint, PreviewInASmallerWindowIsClippedNotScaled) {
    FWin32.WindowWidth = 100;
    FWin32.WindowHeight = 80;
    EXPECT_EQ(Run({"/p", "1234"}), 0);
    const TFakeWindowDC* dc = FWin32.DCOf(Window1234);
    ASSERT_NE(dc, nullptr);
    ASSERT_EQ(dc->Images.size(), 1u);
    // The fake records the size passed to the drawing call. It stays 154 by 116 although the
    // window is 100 by 80, so cutting off the rest is left to the window.
    EXPECT_EQ(dc->Images[0].Width, 154);
    EXPECT_EQ(dc->Images[0].Height, 116);
}

TEST_F(EntryPoint, PreviewWaitsUntilTheWindowIsVisible) {
    // The listed answers are used up first, then the default, visible, applies. Hidden three times
    // and visible at the fourth test gives four visibility tests; the existence test follows only
    // a hidden answer, hence three.
    FWin32.VisibleAnswers = {FALSE, FALSE, FALSE};
    EXPECT_EQ(Run({"/p", "1234"}), 0);

    EXPECT_EQ(FWin32.CountOf("IsWindowVisible"), 4u);
    EXPECT_EQ(FExistenceChecks, std::vector<HWND>(3, Window1234));
    ASSERT_NE(FWin32.DCOf(Window1234), nullptr);
    EXPECT_EQ(FWin32.DCOf(Window1234)->Images.size(), 1u);
}

TEST_F(EntryPoint, PreviewStopsWaitingOnceTheNumberNamesNoWindow) {
    // The window never becomes visible, so only the existence test can end the wait. No context
    // may be fetched afterwards, and the vanished window is not reported as an error.
    FWin32.VisibleDefault = FALSE;
    FWindowGoneAfter = 3; // exists at the first two tests, gone at the third
    EXPECT_EQ(Run({"/p", "1234"}), 0);

    EXPECT_EQ(FExistenceChecks.size(), 3u);
    EXPECT_EQ(FWin32.CountOf("GetDC"), 0u);
    EXPECT_TRUE(FShown.empty());
}

TEST_F(EntryPoint, PreviewOfAMissingPictureShowsTheResourceErrorAndReleasesTheDC) {
    FResourcesMissing = true;
    EXPECT_EQ(Run({"/p", "1234"}), 0);

    EXPECT_EQ(FShown, std::vector<std::string>{"Resource PREV_BITMAP not found"});
    // The picture is looked up after GetDC, so the context has to be released while the exception
    // is on its way to the handler.
    EXPECT_EQ(FWin32.CountOf("ReleaseDC"), 1u);
    ASSERT_NE(FWin32.DCOf(Window1234), nullptr);
    EXPECT_TRUE(FWin32.DCOf(Window1234)->Images.empty());
}

TEST_F(EntryPoint, PreviewWithoutADeviceContextDrawsNothing) {
    FWin32.GetDCFails = true;
    EXPECT_EQ(Run({"/p", "1234"}), 0);
    // There is no context to give back, so ReleaseDC must not follow, and the failure stays
    // silent.
    EXPECT_EQ(FWin32.CountOf("ReleaseDC"), 0u);
    EXPECT_TRUE(FShown.empty());
}

// ---- change password ----

TEST_F(EntryPoint, ChangePasswordWithoutTheProviderLibrary) {
    // No library is registered with the fake, so the load fails. Nothing was loaded, so no
    // FreeLibrary may appear, and the box belongs to the window from the command line.
    EXPECT_EQ(Run({"/a", "1234"}), 0);
    EXPECT_EQ(
        CallTexts(),
        (std::vector<std::string>{
            "LoadLibraryA(MPR.DLL)",
            "MessageBoxA(1234, MPR.DLL not found: cannot change password., Screen saver, 0)"}));
}

TEST_F(EntryPoint, ChangePasswordWithoutTheEntryPointReleasesTheLibraryFirst) {
    // Registered with an empty table: the load succeeds and the lookup of the function fails.
    FWin32.AddLibrary("MPR.DLL", {});
    EXPECT_EQ(Run({"/a", "1234"}), 0);
    EXPECT_EQ(CallTexts(),
              (std::vector<std::string>{
                  "LoadLibraryA(MPR.DLL)", "GetProcAddress(<ptr>, PwdChangePasswordA)",
                  "FreeLibrary(<ptr>)",
                  "MessageBoxA(1234, PwdChangeProc not found: cannot change password, Screen "
                  "saver, 0)"}));
    EXPECT_EQ(FWin32.OpenLibraryCount(), 0);
}

TEST_F(EntryPoint, ChangePasswordCallsTheProviderWithTheWindowAsParent) {
    // The fake compares library names without regard to case, so "mpr.dll" answers the request for
    // "MPR.DLL".
    FWin32.AddLibrary("mpr.dll", {{"PwdChangePasswordA", AsProc(FakePwdChangePasswordA)}});
    EXPECT_EQ(Run({"/a", "1234"}), 0);

    ASSERT_EQ(ProviderCalls.size(), 1u);
    EXPECT_EQ(ProviderCalls[0].KeyName, "SCRSAVE");
    EXPECT_EQ(ProviderCalls[0].Parent, Window1234);
    // The record starts at 99, so 0 here shows the value that was really passed.
    EXPECT_EQ(ProviderCalls[0].Reserved1, 0u);
    EXPECT_EQ(ProviderCalls[0].Reserved2, 0u);
    EXPECT_EQ(CallTexts(), (std::vector<std::string>{"LoadLibraryA(MPR.DLL)",
                                                     "GetProcAddress(<ptr>, PwdChangePasswordA)",
                                                     "FreeLibrary(<ptr>)"}));
    // Each successful load must be matched by a release, also after the provider has been called.
    EXPECT_EQ(FWin32.OpenLibraryCount(), 0);
}

// ---- setup ----

TEST_F(EntryPoint, SetupRunsTheLibraryEntryWithTheProgramArgumentsAndResources) {
    FWin32.AddLibrary(SetupLibraryName, {{SetupEntryName, AsProc(FakeOstrelleRunSetup)}});
    EXPECT_EQ(Run({"/c:1234", "extra"}), 0);

    // Setup receives the whole argument list unchanged, with the program name and the words after
    // the mode switch.
    EXPECT_EQ(SetupCalls,
              (std::vector<std::vector<std::string>>{{"ostrelle", "/c:1234", "extra"}}));
    EXPECT_EQ(SetupFoundThumbnail, std::vector<bool>{true});
    EXPECT_EQ(FWin32.CountOf("MessageBoxA"), 0u);
    EXPECT_TRUE(FShown.empty());
}

TEST_F(EntryPoint, SetupLooksUpResourcesThroughTheHooksOnly) {
    FWin32.AddLibrary(SetupLibraryName, {{SetupEntryName, AsProc(FakeOstrelleRunSetup)}});
    FResourcesMissing = true;
    EXPECT_EQ(Run({"/c"}), 0);
    // The thumbnail is present in the built-in resources, as the test above shows, so false here
    // proves that setup was given the lookup from the hooks and not FindResourceData itself.
    EXPECT_EQ(SetupFoundThumbnail, std::vector<bool>{false});
}

TEST_F(EntryPoint, SetupWithoutItsLibraryNamesTheMissingFile) {
    EXPECT_EQ(Run({"/c"}), 0);
    const auto boxes = FWin32.CallsOf("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    // Argument 1 is the text, 2 the caption and 3 the box type. Only the file name is looked for,
    // so the rest of the wording may change freely.
    EXPECT_NE(boxes[0].Args.at(1).find(SetupLibraryName), std::string::npos);
    EXPECT_EQ(boxes[0].Args.at(2), "Screen saver");
    EXPECT_EQ(boxes[0].Args.at(3), "0");
}

TEST_F(EntryPoint, SetupWithoutItsEntryNamesItAndReleasesTheLibrary) {
    FWin32.AddLibrary(SetupLibraryName, {});
    EXPECT_EQ(Run({"/c"}), 0);
    const auto boxes = FWin32.CallsOf("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].Args.at(1).find(SetupEntryName), std::string::npos);
    // The library did load here, so it must be released although its entry was not found.
    EXPECT_EQ(FWin32.OpenLibraryCount(), 0);
    EXPECT_TRUE(SetupCalls.empty());
}

// ---- the one handler ----

TEST_F(EntryPoint, AnExceptionFromTheSaverIsShownAndTheResultIsStillZero) {
    TEntryHooks hooks;
    std::vector<std::string> shown;
    // The exception is of a derived type and must reach ShowException as an Exception with its
    // message intact. This test fills its own hooks because Run would install the counting saver.
    hooks.RunSaver = [] { throw EConvertError("'x' is not a valid integer value"); };
    hooks.ShowException = [&](const Exception& error) { shown.push_back(error.Message()); };
    SetCommandLine({"ostrelle", "/s"});
    EXPECT_EQ(RunEntryPoint(FWin32, hooks), 0);
    EXPECT_EQ(shown, std::vector<std::string>{"'x' is not a valid integer value"});
}

} // namespace
