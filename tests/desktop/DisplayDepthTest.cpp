// Displays of unusual depths, on Xvfb: where a mode cannot draw (an 8-bit palette display),
// it ends by itself with one line and 0.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/XServer.h"

#include <gtest/gtest.h>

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

} // namespace
