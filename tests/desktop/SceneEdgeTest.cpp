// The scene's right edge on a real screen: the last scene column beside the sea looks like
// the sea next to it at 1:1, scaled with bars, and scaled to fill, frame after frame.

#include "tests/desktop/DesktopSupport.h"
#include "tests/desktop/XServer.h"
#include "tests/desktop/XSession.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct TEdgeCase {
    const char* Name;
    int Width;
    int Height;
    bool Fill;
};

void PrintTo(const TEdgeCase& c, std::ostream* out) { *out << c.Name; }

// Where the 800x600 scene lands: fitted with bars, or covering the screen with the top of
// the sky cut (the shapes here are never taller than 4:3).
struct TSceneMap {
    double Left = 0;
    double Top = 0;
    double Scale = 1;
    int X(double sceneX) const { return int(Left + (sceneX + 0.5) * Scale); }
    int Y(double sceneY) const { return int(Top + (sceneY + 0.5) * Scale); }
};

TSceneMap MapScene(const TEdgeCase& c) {
    if (!c.Fill) {
        const TPlace place = SceneFit(c.Width, c.Height);
        return {double(place.X), double(place.Y), place.Width / 800.0};
    }
    const double scale = c.Width / 800.0;
    return {0, c.Height - 600 * scale, scale};
}

// Mean difference per channel between scene columns a and b over the open sea's rows below
// the lowest gull (row 410) and above the rocks (row 423).
double ColumnDifference(const TImage& screen, const TSceneMap& map, int a, int b) {
    double sum = 0;
    int count = 0;
    for (int row = 411; row < 423; ++row) {
        const uint32_t p = screen.At(map.X(a), map.Y(row));
        const uint32_t q = screen.At(map.X(b), map.Y(row));
        for (int shift : {0, 8, 16}) {
            sum += std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF));
            ++count;
        }
    }
    return sum / count;
}

class SceneEdgeTest : public testing::TestWithParam<TEdgeCase> {};

TEST_P(SceneEdgeTest, TheLastColumnBesideTheSeaLooksLikeTheSea) {
    const TEdgeCase& c = GetParam();
    const std::string geometry = std::to_string(c.Width) + "x" + std::to_string(c.Height) + "x24";
    TXServer server("Xvfb", {"-screen", "0", geometry, "-nolisten", "tcp"});
    if (!server.IsRunning()) GTEST_SKIP() << "no X server (Xvfb) could be started";
    TXSession x(server.Display());
    ASSERT_TRUE(x.Valid());
    TTempDir home;
    std::vector<std::string> arguments = {Program, "/s", "--gulls", "1", "--no-clock"};
    if (c.Fill) arguments.insert(arguments.end(), {"--fit", "fill"});
    TSaverProcess saver(arguments, SaverEnvironment(server.Display(), home.Path(), {}),
                        home.Path() + "/saver.log");
    ASSERT_TRUE(saver.Started());

    const TSceneMap map = MapScene(c);
    // The sky is up once the first frame is shown.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const TImage screen = x.Capture(0);
            return screen.Width == c.Width && (screen.At(map.X(400), map.Y(300)) & 0xFFFFFF) != 0;
        },
        kDrawDeadline))
        << saver.Output();

    // Several frames apart: the sea moves, the last column stays like its neighbour.
    for (int frame = 0; frame < 4; ++frame) {
        const TImage screen = x.Capture(0);
        ASSERT_EQ(screen.Width, c.Width);
        const double edge = ColumnDifference(screen, map, 799, 797);
        const double inside = ColumnDifference(screen, map, 796, 797);
        if (frame == 0) WritePpm(screen, std::string("scene-edge-") + c.Name + ".ppm");
        // Black there differed by about 77 of 255, the still of the scene up to 25 while the
        // sea beside it moved. The column now shows the sea beside it, frame by frame.
        EXPECT_LE(edge, 12) << "frame " << frame << " (two columns inside differ by " << inside
                            << ")";
        std::this_thread::sleep_for(120ms);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SceneEdgeTest,
                         testing::Values(TEdgeCase{"OneToOne", 800, 600, false},
                                         TEdgeCase{"Letterbox1920x1080", 1920, 1080, false},
                                         TEdgeCase{"Fill1920x1080", 1920, 1080, true},
                                         TEdgeCase{"Letterbox3840x2160", 3840, 2160, false}),
                         [](const testing::TestParamInfo<TEdgeCase>& row) {
                             return std::string(row.param.Name);
                         });

} // namespace
