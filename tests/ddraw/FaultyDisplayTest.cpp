// The fault-injecting wrapper: scripted answers in order, counts of every call, the same
// wrapper for the same object, and real memory loss underneath.

#include "ddraw/fake/FaultyDisplay.h"
#include "ddraw/SoftwareDisplay.h"
#include "ddraw/fake/NullPresenter.h"
#include "tests/support/SurfaceHelpers.h"

#include <gtest/gtest.h>

namespace {

class FaultyDisplay : public testing::Test {
protected:
    // The display, the surfaces and the mode are all set up through the wrapping driver, so the
    // pointers the tests hold are wrappers and calls on them can be scripted and counted.
    void SetUp() override {
        ASSERT_EQ(Display.DirectDrawCreate(nullptr, &DirectDraw, nullptr), DD_OK);
        ASSERT_EQ(DirectDraw->SetCooperativeLevel(0x10, 0x11), DD_OK);
        ASSERT_EQ(DirectDraw->SetDisplayMode(800, 600, 24), DD_OK);
        DDSURFACEDESC desc{};
        desc.dwSize = DDSURFACEDESC_SIZE;
        // dwFlags says which fields of the description are filled in, so a field set without its
        // flag would not be taken into account.
        desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
        desc.dwBackBufferCount = 1;
        ASSERT_EQ(DirectDraw->CreateSurface(&desc, &Primary, nullptr), DD_OK);
        // The back buffer was created together with the primary as part of its flipping chain, so
        // it is fetched from there rather than created.
        DDSCAPS caps{DDSCAPS_BACKBUFFER};
        ASSERT_EQ(Primary->GetAttachedSurface(&caps, &Back), DD_OK);
        // Clearing the whole description keeps the back buffer count and the primary's
        // capabilities out of the request for a plain surface.
        desc = DDSURFACEDESC{};
        desc.dwSize = DDSURFACEDESC_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.dwWidth = 8;
        desc.dwHeight = 8;
        ASSERT_EQ(DirectDraw->CreateSurface(&desc, &Picture, nullptr), DD_OK);
        // The calls above were counted too. Starting again from zero lets the tests expect exact
        // numbers, such as a call log of three entries.
        Display.ResetCalls();
    }
    void TearDown() override {
        Primary->Release();
        Picture->Release();
        DirectDraw->Release();
    }

    // The order of these three matters: each driver is built on the member before it, and
    // destruction runs in reverse, so the wrapper goes before what it wraps.
    TNullPresenterFactory Presenters;
    TSoftwareDisplayDriver Software{Presenters};
    TFaultyDisplayDriver Display{Software};
    IDirectDraw* DirectDraw = nullptr;
    IDirectDrawSurface* Primary = nullptr;
    IDirectDrawSurface* Back = nullptr;
    IDirectDrawSurface* Picture = nullptr;
};

TEST_F(FaultyDisplay, ScriptsAnswerInOrderThenCallsGoThrough) {
    // Scripts for one operation queue up: two busy answers, one lost, then one explicit result.
    // The fifth call finds the queue empty and reaches the real surface.
    Display.Script("BltFast", TFault::Busy, 2);
    Display.Script("BltFast", TFault::Lost);
    Display.ScriptResult("BltFast", DDERR_INVALIDRECT);
    const HRESULT expected[] = {DDERR_WASSTILLDRAWING, DDERR_WASSTILLDRAWING, DDERR_SURFACELOST,
                                DDERR_INVALIDRECT, DD_OK};
    for (HRESULT result : expected) EXPECT_EQ(Back->BltFast(0, 0, Picture, nullptr, 0), result);
    // Scripted answers count as calls as well: four of them plus the one that went through.
    EXPECT_EQ(Display.Calls("BltFast"), 5);
    EXPECT_EQ(Display.Calls("Flip"), 0);
}

TEST_F(FaultyDisplay, ForeverUntilCleared) {
    // A count of -1 is not used up, so the fault lasts until ClearScripts.
    Display.Script("Flip", TFault::Failed, -1);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(Primary->Flip(nullptr, 0), DDERR_GENERIC);
    // No frame was presented, which shows that a scripted failure does not pass the call on to the
    // software display.
    EXPECT_EQ(Presenters.Frames().Count, 0);
    Display.ClearScripts();
    EXPECT_EQ(Primary->Flip(nullptr, 0), DD_OK);
    EXPECT_EQ(Presenters.Frames().Count, 1);
}

TEST_F(FaultyDisplay, CreationFaultsHandOutNothing) {
    // A second wrapper round the same software driver keeps this script apart from the fixture's
    // own display.
    TFaultyDisplayDriver display(Software);
    display.Script("DirectDrawCreate", TFault::Failed);
    // The pointer starts out non-null so that the null check below proves the failed call wrote to
    // it; surface starts as Picture for the same reason.
    IDirectDraw* directDraw = reinterpret_cast<IDirectDraw*>(0x1);
    EXPECT_EQ(display.DirectDrawCreate(nullptr, &directDraw, nullptr), DDERR_GENERIC);
    EXPECT_EQ(directDraw, nullptr);
    Display.Script("GetAttachedSurface", TFault::Lost);
    IDirectDrawSurface* surface = Picture;
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    EXPECT_EQ(Primary->GetAttachedSurface(&caps, &surface), DDERR_SURFACELOST);
    EXPECT_EQ(surface, nullptr);
}

TEST_F(FaultyDisplay, SameObjectSameWrapperAndTheLogNamesIt) {
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* again = nullptr;
    ASSERT_EQ(Primary->GetAttachedSurface(&caps, &again), DD_OK);
    EXPECT_EQ(again, Back);
    Primary->IsLost();
    // This gives back the reference taken through again, which is the same wrapper as Back.
    Back->Release();
    // The log holds GetAttachedSurface, IsLost and Release in that order; its length is asserted
    // because the next lines index into it.
    ASSERT_EQ(Display.CallLog().size(), 3u);
    EXPECT_EQ(Display.CallLog()[1].Operation, "IsLost");
    EXPECT_EQ(Display.CallLog()[1].Object, Primary);
    EXPECT_EQ(Display.CallLog()[2].Object, Back);
    EXPECT_EQ(Display.TotalCalls(), 3);
}

TEST_F(FaultyDisplay, LosingASurfaceReallyTakesItsMemory) {
    // The fill is non-zero so that the zero pixel read after Restore proves the old contents are
    // gone.
    SurfaceHelpers::FillAll(Picture, 0x445566);
    ASSERT_TRUE(Display.LoseSurface(Picture));
    // The destination is intact; a lost source alone is enough to make the copy fail.
    EXPECT_EQ(Back->BltFast(0, 0, Picture, nullptr, 0), DDERR_SURFACELOST);
    // Restore brings back the memory but not the picture, so a caller has to draw its contents
    // again afterwards.
    EXPECT_EQ(Picture->Restore(), DD_OK);
    EXPECT_EQ(SurfaceHelpers::Pixel(Picture, 0, 0), 0u);
    EXPECT_EQ(Back->BltFast(0, 0, Picture, nullptr, 0), DD_OK);
}

TEST_F(FaultyDisplay, GammaControlIsWrappedToo) {
    IDirectDrawGammaControl* gamma = nullptr;
    ASSERT_EQ(
        Primary->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma)),
        DD_OK);
    Display.Script("SetGammaRamp", TFault::Failed);
    DDGAMMARAMP ramp;
    // Reading the current ramp first also fills the local variable, which the two Set calls then
    // pass back in.
    ASSERT_EQ(gamma->GetGammaRamp(0, &ramp), DD_OK);
    // The script covers one call, so this one fails and the next reaches the real control; both
    // are counted.
    EXPECT_EQ(gamma->SetGammaRamp(0, &ramp), DDERR_GENERIC);
    EXPECT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
    EXPECT_EQ(Display.Calls("GetGammaRamp"), 1);
    EXPECT_EQ(Display.Calls("SetGammaRamp"), 2);
    EXPECT_EQ(gamma->Release(), 0u);
    EXPECT_EQ(Primary->IsLost(), DD_OK) << "the chain stays while its primary is held";
}

TEST_F(FaultyDisplay, ObjectReleasedToTheEndAnswersLostNotFreedMemory) {
    IDirectDrawSurface* extra = nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.dwWidth = desc.dwHeight = 2;
    ASSERT_EQ(DirectDraw->CreateSurface(&desc, &extra, nullptr), DD_OK);
    EXPECT_EQ(extra->Release(), 0u);
    // The surface itself has ended, yet its wrapper can still be called and answers for it. This
    // holds only for the wrapper: with a plain DirectDraw surface the pointer would be dangling
    // after the last release.
    EXPECT_EQ(extra->IsLost(), DDERR_SURFACELOST);
}

} // namespace
