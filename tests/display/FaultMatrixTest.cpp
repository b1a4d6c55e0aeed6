// The display start, the copies and the flip when the display answers busy, lost or
// failed: every case ends, none repeats without bound, and a lost display ends the saver.

#include "tests/display/DisplayRig.h"

#include "tests/support/SurfaceHelpers.h"

namespace {

using Fixtures::TRgb;
using namespace SurfaceHelpers;

// The whole call log is compared, so an extra or repeated driver call fails the test as surely as
// a wrong order. The window must also be asked for once and reach the presenter.
TEST(InitDisplay, TakesTheDisplayInOrder) {
    TDisplayRig rig;
    ASSERT_TRUE(rig.Saver.InitDisplay());
    EXPECT_EQ(rig.Host.Shutdowns, 0);
    EXPECT_EQ(rig.Host.HandleRequests, 1);
    EXPECT_NE(rig.Saver.Primary(), nullptr);
    EXPECT_NE(rig.Saver.BackBuffer(), nullptr);
    EXPECT_EQ(rig.Presenters.Frames().Window, TTestHost::Window);
    std::vector<std::string> order;
    for (const TDisplayCall& call : rig.Display.CallLog()) order.push_back(call.Operation);
    EXPECT_EQ(order,
              (std::vector<std::string>{"DirectDrawCreate", "SetCooperativeLevel", "SetDisplayMode",
                                        "CreateSurface", "GetAttachedSurface"}));
}

class InitDisplayStep : public testing::TestWithParam<const char*> {};

// The host notes the call total at the end of ShutdownAndQuit. If the total is still the same when
// InitDisplay has returned, the start stopped at the failed step and did not go on with released
// objects. The null pointers hold for late failures too, when earlier steps had already succeeded.
TEST_P(InitDisplayStep, FailureEndsTheSaverOnceWithNoFurtherCall) {
    TDisplayRig rig;
    rig.Display.Script(GetParam(), TFault::Failed);
    EXPECT_FALSE(rig.Saver.InitDisplay());
    EXPECT_EQ(rig.Host.Shutdowns, 1);
    EXPECT_EQ(rig.Display.TotalCalls(), rig.Host.CallsAfterShutdown)
        << "a call after ShutdownAndQuit";
    EXPECT_EQ(rig.Saver.DirectDraw(), nullptr);
    EXPECT_EQ(rig.Saver.Primary(), nullptr);
    EXPECT_EQ(rig.Saver.BackBuffer(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Steps, InitDisplayStep,
                         testing::Values("DirectDrawCreate", "SetCooperativeLevel",
                                         "SetDisplayMode", "CreateSurface", "GetAttachedSurface"));

// Here the refusal comes from the presenter factory beneath the software display, not from a
// scripted fault.
TEST(InitDisplay, NoDisplayAtAllEndsTheSaver) {
    TDisplayRig rig;
    rig.Presenters.UnavailableReason = "no display";
    // Standard error is captured and thrown away to keep the test output quiet; each capture has
    // to be ended before another can begin.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(rig.Saver.InitDisplay());
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rig.Host.Shutdowns, 1);
}

// A second request is refused before the driver is called at all. Replacing the pointers instead
// would leave callers holding the old surfaces.
TEST(CreateFlipChain, NeverMakesASecondChain) {
    TDisplayRig rig;
    ASSERT_TRUE(rig.Saver.InitDisplay());
    IDirectDrawSurface* primary = rig.Saver.Primary();
    IDirectDrawSurface* back = rig.Saver.BackBuffer();
    rig.Display.ResetCalls();
    EXPECT_EQ(rig.Saver.CreateFlipChain(), DDERR_PRIMARYSURFACEALREADYEXISTS);
    EXPECT_EQ(rig.Display.TotalCalls(), 0);
    EXPECT_EQ(rig.Saver.Primary(), primary);
    EXPECT_EQ(rig.Saver.BackBuffer(), back);
}

// A running display with a sky picture: the copy and flip cases.
class Faults : public testing::Test {
protected:
    // Each pixel names its own position, and blue is 200 throughout, so no sky pixel can be
    // mistaken for the black fill.
    static TRgb Sky(int32_t x, int32_t y) { return TRgb{uint8_t(x), uint8_t(y), 200}; }

    // The counters are reset last, so each test counts only the calls made by its own copies and
    // flips.
    void SetUp() override {
        ASSERT_TRUE(Rig.Saver.InitDisplay());
        DisplayFixtures::SetBitmap(SkyPicture, 40, 20, Sky);
        ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Sky, SkyPicture));
        FillAll(Rig.Saver.BackBuffer(), 0);
        Rig.Display.ResetCalls();
    }

    // Looks at the last pixel of the 40 x 20 picture, 0x2713C8. It was black before, so it changes
    // only if the copy reached the far corner.
    bool SkyDrawn() {
        return Pixel(Rig.Saver.BackBuffer(), 39, 19) == DisplayFixtures::Value(Sky(39, 19));
    }

    // Outlives its surface, as the form's images do.
    TPicture SkyPicture;
    // Members are destroyed in reverse order, so this place after SkyPicture makes the rig and its
    // surfaces go first.
    TDisplayRig Rig;
};

// Five busy answers and the copy that succeeds make six calls.
TEST_F(Faults, BusyCopyIsRepeatedUntilItGoesThrough) {
    Rig.Display.Script("BltFast", TFault::Busy, 5);
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), 6);
    EXPECT_TRUE(SkyDrawn());
}

// Both kinds of copy drop the picture after BusyRetryLimit calls and leave the saver running.
// ResetCalls clears the counts but not the endless Busy, as the second copy's count shows.
TEST_F(Faults, BusyForeverIsGivenUp) {
    Rig.Display.Script("BltFast", TFault::Busy, -1);
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), BusyRetryLimit);
    Rig.Display.ResetCalls();
    Rig.Saver.BlitSprite(0, 20, Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), BusyRetryLimit);
    EXPECT_EQ(Rig.Host.Shutdowns, 0);
}

// Only the answer is Lost here; the picture's surface is intact, so it is not restored with the
// chain. One lost answer and one retry make two BltFast calls.
TEST_F(Faults, LostCopyRestoresTheChainAndGoesOn) {
    Rig.Display.Script("BltFast", TFault::Lost);
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("Restore"), 2) << "the primary and the back buffer";
    EXPECT_EQ(Rig.Display.Calls("CreateSurface"), 0) << "the chain is restored, not made anew";
    EXPECT_EQ(Rig.Display.Calls("BltFast"), 2);
    EXPECT_TRUE(SkyDrawn());

    Rig.Display.ResetCalls();
    Rig.Display.Script("BltFast", TFault::Lost);
    Rig.Saver.BlitSprite(0, 20, Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("Restore"), 1) << "the sprite copy restores the primary only";
    EXPECT_EQ(Rig.Display.Calls("BltFast"), 2);
}

// The first Restore fails, so the copy is not tried again. A missing picture must not stop the
// frame or the saver.
TEST_F(Faults, FailingRestoreLeavesThePictureOutAndTheFrameIsStillShown) {
    Rig.Display.Script("BltFast", TFault::Lost);
    Rig.Display.Script("Restore", TFault::Failed);
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), 1);
    EXPECT_FALSE(SkyDrawn());
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Presenters.Frames().Count, 1);
    EXPECT_EQ(Rig.Host.Shutdowns, 0);

    // The back buffer's restore failing gives the picture up just the same.
    Rig.Display.ResetCalls();
    // Scripted Restore answers are used in order: the primary gets DD_OK and the back buffer gets
    // the failure, hence two Restore calls and no second copy.
    Rig.Display.Script("BltFast", TFault::Lost);
    Rig.Display.ScriptResult("Restore", DD_OK);
    Rig.Display.Script("Restore", TFault::Failed);
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), 1);
    EXPECT_EQ(Rig.Display.Calls("Restore"), 2);
}

// Only busy and lost answers are worth another try in a copy; a plain failure costs one call.
TEST_F(Faults, OtherRefusalsAreNotRetried) {
    Rig.Display.Script("BltFast", TFault::Failed);
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), 1);
    EXPECT_FALSE(SkyDrawn());
}

// The limit counts recoveries, not copies: the first attempt comes on top of one attempt after
// each recovery.
TEST_F(Faults, LostForeverIsBounded) {
    Rig.Display.Script("BltFast", TFault::Lost, -1);
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_EQ(Rig.Display.Calls("BltFast"), LostRecoveryLimit + 1);
}

// Here the surface itself is lost, so a third Restore is needed and its pixels must be drawn again
// before the retry. Two pixels are compared because a restored surface without its picture could
// still be copied successfully.
TEST_F(Faults, LostPictureIsRestoredAndDrawnAgain) {
    ASSERT_TRUE(Rig.Display.LoseSurface(Rig.Saver.SkySurface()));
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_TRUE(SkyDrawn());
    EXPECT_EQ(Pixel(Rig.Saver.BackBuffer(), 3, 7), DisplayFixtures::Value(Sky(3, 7)));
    EXPECT_EQ(Rig.Display.Calls("Restore"), 3) << "primary, back buffer, picture";
    EXPECT_EQ(Rig.Display.Calls("BltFast"), 2);
}

// A lost picture surface is drawn again from its picture, whatever the picture holds:
// nothing decoded is kept for it, so a JPEG is decoded again.
class LostPicture : public testing::TestWithParam<bool> {};

// The reference is what the surface held after loading, not the pixel function, because JPEG is
// lossy and decoded values may differ from the source. The picture is declared before the rig so
// that it outlives the surface drawn from it.
TEST_P(LostPicture, IsDrawnAgainFromItsPicture) {
    const bool jpeg = GetParam();
    const auto pixel = [](int32_t x, int32_t y) {
        return TRgb{uint8_t(8 * x), uint8_t(12 * y), 90};
    };
    TPicture picture;
    TDisplayRig rig;
    ASSERT_TRUE(rig.Saver.InitDisplay());
    if (jpeg) {
        DisplayFixtures::SetJpeg(picture, 24, 16, pixel);
        ASSERT_TRUE(rig.Saver.LoadJpegSurface(TPictureSlot::Sea, picture));
    } else {
        DisplayFixtures::SetBitmap(picture, 24, 16, pixel);
        ASSERT_TRUE(rig.Saver.LoadBitmapSurface(TPictureSlot::Sea, picture));
    }
    IDirectDrawSurface* surface = rig.Saver.SeaSurface();
    std::vector<uint32_t> loaded;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 24; ++x) loaded.push_back(Pixel(surface, x, y));

    // Twice: the first redraw must leave the picture able to give a second.
    for (int loss = 0; loss < 2; ++loss) {
        // Clearing the back buffer keeps the pixels of the first round from passing for those of
        // the second.
        FillAll(rig.Saver.BackBuffer(), 0);
        ASSERT_TRUE(rig.Display.LoseSurface(surface));
        rig.Display.ResetCalls();
        // The first BltFast meets the lost surface and the second copies the redrawn one.
        rig.Saver.BlitImage(surface, 0, 0, 0, 24, 16);
        EXPECT_EQ(rig.Display.Calls("BltFast"), 2) << "loss " << loss;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 24; ++x)
                ASSERT_EQ(Pixel(rig.Saver.BackBuffer(), x, y), loaded[size_t(y * 24 + x)])
                    << "loss " << loss << " at " << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LostPicture, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& kind) {
                             return kind.param ? "Jpeg" : "Bitmap";
                         });

// The copy has to bring the primary back itself: FlipFrame ends the saver on a lost primary, so a
// shown frame proves the recovery was complete.
TEST_F(Faults, LostChainIsRestoredInPlace) {
    ASSERT_TRUE(Rig.Display.LoseSurface(Rig.Saver.Primary()));
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    EXPECT_TRUE(SkyDrawn());
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Presenters.Frames().Count, 1);
}

// Unlike a copy, the flip does not try to restore. FlipFrame asks IsLost first, and a lost answer
// means shutdown with no Flip and no frame.
TEST_F(Faults, LostPrimaryAtTheFlipEndsTheSaverWithoutFlipping) {
    Rig.Display.Script("IsLost", TFault::Lost);
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Host.Shutdowns, 1);
    EXPECT_EQ(Rig.Display.Calls("Flip"), 0);
    EXPECT_EQ(Rig.Presenters.Frames().Count, 0);
}

// Nothing is scripted here: the loss starts at the presenter and must be noticed before Flip is
// called.
TEST_F(Faults, ClosedWindowEndsTheSaverAtTheFlip) {
    Rig.Presenters.Frames().Lost = true;
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Host.Shutdowns, 1);
    EXPECT_EQ(Rig.Display.Calls("Flip"), 0);
}

// The surface can also be lost between the check and the flip. That answer ends the saver at once,
// without a retry.
TEST_F(Faults, FlipAnsweringLostEndsTheSaver) {
    Rig.Display.Script("Flip", TFault::Lost);
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Host.Shutdowns, 1);
    EXPECT_EQ(Rig.Display.Calls("Flip"), 1);
}

// Three busy answers, two failures and one success make six calls but a single frame. A plain
// failure is retried here, although a copy gives up on it.
TEST_F(Faults, BusyFlipIsRepeatedAndFlipsOnce) {
    Rig.Display.Script("Flip", TFault::Busy, 3);
    Rig.Display.Script("Flip", TFault::Failed, 2);
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Display.Calls("Flip"), 6);
    EXPECT_EQ(Rig.Presenters.Frames().Count, 1);
    EXPECT_EQ(Rig.Host.Shutdowns, 0);
}

// The same limit as for copies, but with a harsher end: a picture can be left out, while a flip
// that never succeeds shuts the saver down.
TEST_F(Faults, FlipRefusedForeverEndsTheSaver) {
    Rig.Display.Script("Flip", TFault::Busy, -1);
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Display.Calls("Flip"), BusyRetryLimit);
    EXPECT_EQ(Rig.Host.Shutdowns, 1);
}

// ShutdownAndQuit has released the display objects, so both copies and the flip must return before
// reaching the driver. The gull was not loaded by this fixture, so its copy has no picture behind
// it either.
TEST_F(Faults, AfterTheShutdownNothingTouchesTheDisplay) {
    Rig.Host.ShutdownAndQuit();
    Rig.Display.ResetCalls();
    Rig.Saver.BlitImage(Rig.Saver.SkySurface(), 0, 0, 0, 40, 20);
    Rig.Saver.BlitSprite(0, 20, Rig.Saver.GullSurface(), 1, 0, 0, 30, 11);
    Rig.Saver.FlipFrame();
    EXPECT_EQ(Rig.Display.TotalCalls(), 0);
}

TEST_F(Faults, GammaRampReachesThePresenter) {
    Rig.Saver.FetchGammaControl();
    ASSERT_NE(Rig.Saver.GammaControl(), nullptr);
    DDGAMMARAMP ramp{};
    // The steps of 49 stay within 16 bits: the last entry is 255 * 49 = 12495.
    for (int i = 0; i < 256; ++i) ramp.red[i] = ramp.green[i] = ramp.blue[i] = WORD(i * 49);
    ASSERT_EQ(Rig.Saver.GammaControl()->SetGammaRamp(0, &ramp), DD_OK);
    // The test looks for the ramp only after a flip, when the presenter has been given a frame
    // with it.
    Rig.Saver.FlipFrame();
    ASSERT_TRUE(Rig.Presenters.Frames().LastRamp.has_value());
    EXPECT_EQ(Rig.Presenters.Frames().LastRamp->blue[255], WORD(255 * 49));
}

} // namespace
