// The Setup dialog in a Wayland session whose compositor goes while it is open (a crash, the
// end of the session): it ends as on X11 when the server goes, with one line and 0.

#include "tests/wayland/SwaySession.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace std::chrono_literals;

namespace {

int LineCount(const std::string& text) {
    std::istringstream lines(text);
    int count = 0;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) ++count;
    return count;
}

TEST(WaylandSetupTest, EndsWithOneLineAndZeroWhenTheCompositorGoes) {
    TSwaySession session;
    if (!session.Problem().empty()) GTEST_SKIP() << session.Problem();
    auto setup = session.StartSaver({"/c"}, "setup");
    const auto setupWindow = [&] {
        return session.Message({"-t", "get_tree"}).find("\"app_id\": \"ostrelle\"") !=
               std::string::npos;
    };
    ASSERT_TRUE(WaitUntil(setupWindow, 20s)) << ReadText(session.Log("setup"));
    const std::string before = ReadText(session.Log("setup"));
    session.EndCompositor();
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = session.SaverStatus("setup")).has_value(); }, 3s));
    EXPECT_EQ(status, 0) << ReadText(session.Log("setup"));
    const std::string after = ReadText(session.Log("setup")).substr(before.size());
    EXPECT_EQ(LineCount(after), 1) << after;
}

} // namespace
