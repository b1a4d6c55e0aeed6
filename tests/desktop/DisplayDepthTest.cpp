// Displays of unusual depths, on Xvfb: where a mode cannot draw (an 8-bit palette display),
// it ends by itself with one line and 0; a 30-bit display (10 bits a channel), for which SDL
// has no window surface, shows the scene drawn on the CPU, with no GL stack loaded.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/SceneCheck.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

int LineCount(const std::string& text) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ++count;
    return count;
}

struct TPaletteCase {
    const char* Name;
    const char* Mode;
    const char* Says; // a part of the one line
};

void PrintTo(const TPaletteCase& c, std::ostream* out) { *out << c.Name; }

class PaletteDisplayTest : public testing::TestWithParam<TPaletteCase> {};

TEST_P(PaletteDisplayTest, EndsByItselfWithOneLineAndZero) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x8", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TTempDir home;
    TSaverProcess program({Program, GetParam().Mode},
                          SaverEnvironment(server.Display(), home.Path(), {}),
                          home.Path() + "/program.log");
    ASSERT_TRUE(program.Started());
    const TSaverProcess::TEnd end = program.WaitForEnd(kDrawDeadline);
    ASSERT_TRUE(end.Ended) << program.Output();
    EXPECT_FALSE(end.Signalled) << program.Output();
    EXPECT_EQ(end.ExitCode, 0) << program.Output();
    EXPECT_EQ(LineCount(program.Output()), 1) << program.Output();
    EXPECT_NE(program.Output().find(GetParam().Says), std::string::npos) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(Modes, PaletteDisplayTest,
                         testing::Values(TPaletteCase{"saver", "/s", "cannot draw"},
                                         TPaletteCase{"setup", "/c", "8 bits per pixel"}),
                         [](const testing::TestParamInfo<TPaletteCase>& row) {
                             return std::string(row.param.Name);
                         });

TEST(DeepColourDisplayTest, ThirtyBitsShowTheSceneWithNoGlStack) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x30", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;
    TSaverProcess saver({Program, "/s"}, SaverEnvironment(server.Display(), home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());
    std::string mismatch;
    ASSERT_TRUE(WaitForScene([&] { return x.Capture(0); }, 800, 600, kDrawDeadline, mismatch))
        << mismatch << "\n"
        << saver.Output();
    const std::string maps = ReadText("/proc/" + std::to_string(saver.Pid()) + "/maps");
    ASSERT_NE(maps.find("ostrelle"), std::string::npos) << "not the saver's maps";
    // SDL's GL renderer would load Mesa's software rasterizer (some 60 MB with LLVM).
    for (const char* library :
         {"libEGL", "libGL", "libGLX", "_dri.so", "libLLVM", "libgallium", "libvulkan"})
        EXPECT_EQ(maps.find(library), std::string::npos) << library << " is mapped";
    const TSaverProcess::TEnd end = saver.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0) << saver.Output();
}

} // namespace
