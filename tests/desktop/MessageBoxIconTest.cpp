// The message box on X11 shows the error icon where the box asks for one (an exception's box)
// and none where it does not (the password-change message), told from a screenshot of the box
// under Xvfb: the icon is the only red in it.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/SceneCheck.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Pixels of a strong red, and the left-most column holding one.
int RedPixels(const TImage& image, int& left) {
    int count = 0;
    left = image.Width;
    for (int y = 0; y < image.Height; ++y)
        for (int x = 0; x < image.Width; ++x) {
            const uint32_t p = image.At(x, y);
            if (((p >> 16) & 0xFF) > 160 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90) {
                ++count;
                left = std::min(left, x);
            }
        }
    return count;
}

struct TIconCase {
    const char* Name;
    std::vector<std::string> Arguments;
    bool Icon;
};

void PrintTo(const TIconCase& c, std::ostream* out) { *out << c.Name; }

class MessageBoxIconTest : public testing::TestWithParam<TIconCase> {};

TEST_P(MessageBoxIconTest, TheErrorIconShowsWhereTheBoxAsksForIt) {
    TXServer server("Xvfb", {"-screen", "0", "800x600x24", "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;
    const std::vector<unsigned long> before = x.TopLevelWindows();
    std::vector<std::string> arguments = {Program};
    arguments.insert(arguments.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
    TSaverProcess program(arguments, SaverEnvironment(server.Display(), home.Path(), {}),
                          home.Path() + "/program.log");
    ASSERT_TRUE(program.Started());
    unsigned long box = 0;
    // The box is up once it has drawn its button's face (light grey, not the black of a
    // window not yet drawn).
    const auto drawn = [&] {
        for (const unsigned long window : x.TopLevelWindows())
            if (std::find(before.begin(), before.end(), window) == before.end()) box = window;
        if (!box) return false;
        const TImage image = x.Capture(box);
        return image.Width > 0 && image.At(image.Width / 2, image.Height - 20) == 0xE0E0E0;
    };
    ASSERT_TRUE(WaitUntil(drawn, kDrawDeadline)) << "no box came up\n" << program.Output();
    const TImage image = x.Capture(box);
    int left = 0;
    const int red = RedPixels(image, left);
    if (GetParam().Icon) {
        EXPECT_GT(red, 300) << "no error icon in the box";
        EXPECT_LT(left, image.Width / 4) << "the icon stands left of the text";
    } else {
        EXPECT_EQ(red, 0) << "an icon in a box that asks for none";
    }
    const TSaverProcess::TEnd end = program.Terminate(kEndDeadline);
    ASSERT_TRUE(end.Ended);
    EXPECT_EQ(end.ExitCode, 0) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxIconTest,
                         testing::Values(TIconCase{"conversion_error", {"/a", "abc"}, true},
                                         TIconCase{"password_message", {"/a", "1234"}, false}),
                         [](const testing::TestParamInfo<TIconCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
