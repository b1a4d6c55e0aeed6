// The saver on KDE Plasma's compositor: a headless KWin that, unlike sway, puts a full-screen
// surface smaller than its configured size at the top-left corner instead of centring it. Its
// pictures are read back through KWin's screenshot interface, keys sent through its fake input.

#include "tests/wayland/KwinSession.h"

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <signal.h>

#include <thread>
#include <utility>

using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_KWIN(session)                                                                 \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

bool ShowsScene(const TKwinSession& session, int output, std::string& mismatch) {
    return WaitForScene([&] { return session.Capture(output); }, session.PixelWidth(),
                        session.PixelHeight(), kDrawDeadline, mismatch);
}

} // namespace

TEST(KwinSaverTest, TheLetterboxedSceneIsCentredOnEveryOutputAndAKeyEndsIt) {
    struct TCase {
        const char* Name;
        int Width, Height, Outputs, Scale;
    };
    for (const TCase& c : {TCase{"two 16:9 outputs", 1280, 720, 2, 1},
                           TCase{"scale 2, at the real pixels", 960, 540, 1, 2}}) {
        SCOPED_TRACE(c.Name);
        TKwinSession session(c.Width, c.Height, c.Outputs, c.Scale);
        SKIP_WITHOUT_KWIN(session);
        auto saver = session.Start({});
        ASSERT_TRUE(saver->Started());
        std::string mismatch;
        for (int output = 0; output < c.Outputs; ++output) {
            SCOPED_TRACE(output);
            const bool shown = ShowsScene(session, output, mismatch);
            if (!shown) WritePpm(session.Capture(output), session.Log("capture") + ".ppm");
            EXPECT_TRUE(shown) << mismatch;
        }
        ASSERT_TRUE(saver->Running()) << ReadText(session.Log("saver")); // not ended by itself
        ASSERT_TRUE(session.PressKey(KEY_A));
        const auto end = saver->WaitForEnd(kEndDeadline);
        EXPECT_TRUE(end.Ended && !end.Signalled && end.ExitCode == 0)
            << ReadText(session.Log("saver"));
    }
}

TEST(KwinSaverTest, FillCoversTheOutputAndSigtermEndsItWithZero) {
    TKwinSession session(1280, 720);
    SKIP_WITHOUT_KWIN(session);
    auto saver = session.Start({"--fit", "fill"});
    ASSERT_TRUE(saver->Started());
    // The sky reaches every edge of the top half: no bar anywhere, no corner left out.
    const int w = session.PixelWidth(), h = session.PixelHeight();
    std::string seen;
    const bool covered = WaitUntil(
        [&] {
            const TImage image = session.Capture();
            if (image.Width != w) return false;
            seen.clear();
            const std::pair<int, int> points[] = {{2, 2},         {w - 3, 2}, {2, h / 4},
                                                  {w - 3, h / 4}, {w / 2, 2}, {w / 2, h / 4}};
            for (const auto& [x, y] : points)
                if ((image.At(x, y) & 0xF0F0F0) == 0)
                    seen += " black at " + std::to_string(x) + "," + std::to_string(y);
            return seen.empty();
        },
        kDrawDeadline);
    EXPECT_TRUE(covered) << seen;
    const auto end = saver->Terminate(kEndDeadline);
    EXPECT_TRUE(end.Ended && !end.Signalled && end.ExitCode == 0) << ReadText(session.Log("saver"));
    EXPECT_LT(end.Took, kOrderlyEnd);
}

// KWin offers layer shell too: the wallpaper lies on every output, a key leaves it running.
TEST(KwinSaverTest, TheWallpaperCoversEveryOutputAndOnlySigtermEndsIt) {
    TKwinSession session(1280, 720, 2);
    SKIP_WITHOUT_KWIN(session);
    auto wallpaper = session.Start({"--wallpaper"}, "wallpaper", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(wallpaper->Started());
    std::string mismatch;
    for (int output = 0; output < 2; ++output) {
        SCOPED_TRACE(output);
        EXPECT_TRUE(ShowsScene(session, output, mismatch)) << mismatch;
    }
    EXPECT_NE(ReadText(session.Log("wallpaper")).find(".get_layer_surface("), std::string::npos);
    ASSERT_TRUE(session.PressKey(KEY_A));
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(wallpaper->Running()) << ReadText(session.Log("wallpaper"));
    const auto end = wallpaper->Terminate(kEndDeadline);
    EXPECT_TRUE(end.Ended && !end.Signalled && end.ExitCode == 0);
}
