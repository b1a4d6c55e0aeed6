// When a full-screen window of the saver's own Wayland client asks for full screen again and
// when it gives up, from the states of the compositor's configures alone.

#include "wayland/WaylandOutputWindow.h"

#include <gtest/gtest.h>

#include <vector>

// Feeds hand-written configures to a watch and checks its answer to each, then asks once whether
// it has given up. Times are passed in as plain numbers, so nothing here waits on a clock. A
// configure without full screen counts as a loss only once an earlier one had it, so the second
// case expects no request and no giving up.
TEST(FullScreenWatch, AsksAgainUnlessTheOtherClientInsistsAndGivesUpOnlyWhenItStaysLost) {
    struct TConfigure {
        bool FullScreen;
        uint64_t At;
        // What Configured must return for this configure; it depends on the ones before it, so
        // their order matters.
        bool AsksAgain;
    };
    struct TCase {
        const char* Name;
        std::vector<TConfigure> Configures;
        uint64_t CheckedAt;
        bool GivenUp;
    };
    // The limit is inclusive: after a loss at 20 the watch still holds at 19 + Late and has given
    // up at 20 + Late.
    constexpr uint64_t Late = TFullScreenWatch::GiveUpMs;
    // Once the watch has asked, this is compared with the time from regaining full screen to
    // losing it again. Regained at 30 and lost at 29 + Insist is one millisecond short, so it does
    // not ask; regained at 1000 and lost at 1000 + Insist, it does.
    constexpr uint64_t Insist = TFullScreenWatch::InsistMs;
    const TCase cases[] = {
        {"held", {{true, 10, false}, {true, 20, false}}, 10 + Late, false},
        {"a compositor that never says full screen is left alone",
         {{false, 10, false}, {false, 20, false}},
         20 + Late,
         false},
        {"taken, then given back at once",
         {{true, 10, false}, {false, 20, true}, {true, 30, false}},
         20 + Late,
         false},
        {"taken and kept: it asks again each time, and gives up counted from the first loss",
         {{true, 10, false}, {false, 20, true}, {false, 500, true}},
         20 + Late,
         true},
        {"taken, not yet long enough", {{true, 10, false}, {false, 20, true}}, 19 + Late, false},
        {"lost again after it came back: counted from the new loss",
         {{true, 10, false}, {false, 20, true}, {true, 30, false}, {false, 2000, true}},
         20 + Late,
         false},
        {"taken back at once by a client that insists: asked once, then left to it, and given "
         "up counted from the first loss",
         {{true, 10, false},
          {false, 20, true},
          {true, 21, false},
          {false, 22, false},
          {false, 600, false}},
         20 + Late,
         true},
        {"left to a client that insists, not yet long enough",
         {{true, 10, false}, {false, 20, true}, {true, 21, false}, {false, 22, false}},
         19 + Late,
         false},
        {"taken back just within the insisting time still insists",
         {{true, 10, false}, {false, 20, true}, {true, 30, false}, {false, 29 + Insist, false}},
         20 + Late,
         true},
        {"given back after it was left to another: held, and a later loss is asked back again",
         {{true, 10, false},
          {false, 20, true},
          {true, 21, false},
          {false, 22, false},
          {true, 1000, false},
          {false, 1000 + Insist, true}},
         22 + Late,
         false},
        {"a loss at the clock's first millisecond still counts",
         {{true, 0, false}, {false, 0, true}},
         Late,
         true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh for each case, because earlier losses and requests affect later answers.
        TFullScreenWatch watch;
        for (const TConfigure& configure : c.Configures)
            EXPECT_EQ(watch.Configured(configure.FullScreen, configure.At), configure.AsksAgain)
                << "at " << configure.At;
        // A case that ends in full screen expects false here, even a whole GiveUpMs after its
        // loss.
        EXPECT_EQ(watch.GivenUp(c.CheckedAt), c.GivenUp);
    }
}
