// The picture surfaces: each made at its picture's size with the picture drawn 1:1, each
// failing step reported by a false result, and the shutdown's release order.

#include "tests/display/DisplayRig.h"
#include "vcl/core/SysUtils.h"

#include "tests/support/SurfaceHelpers.h"

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

using Fixtures::TRgb;
using namespace SurfaceHelpers;

// A smooth gradient: red falls by one every four rows and green rises by one every eight columns,
// so each corner of a picture differs. It stays in byte range for the sizes used here; (18, 279)
// gives red 131 and green 82.
TRgb Dusk(int32_t x, int32_t y) { return TRgb{uint8_t(200 - y / 4), uint8_t(80 + x / 8), 60}; }

// The display is up before each test body, and the call log starts empty after it.
class PictureLoad : public testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes the test framework skip the body, so the tests may use the
        // surfaces' owner without checking it again.
        ASSERT_TRUE(Rig.Saver.InitDisplay());
        // Drops the calls made while the display was set up, so a count such as one ReleaseDC
        // covers the test's own load only.
        Rig.Display.ResetCalls();
    }
    TDisplayRig Rig;
};

TEST_F(PictureLoad, JpegBecomesASurfaceOfItsSize) {
    TPicture picture;
    DisplayFixtures::SetJpeg(picture, 96, 64, Dusk);
    ASSERT_TRUE(Rig.Saver.LoadJpegSurface(TPictureSlot::Sky, picture));
    DDSURFACEDESC desc = LockedDesc();
    ASSERT_EQ(Rig.Saver.SkySurface()->Lock(nullptr, &desc, 0, nullptr), DD_OK);
    EXPECT_EQ(desc.dwWidth, 96u);
    EXPECT_EQ(desc.dwHeight, 64u);
    Rig.Saver.SkySurface()->Unlock(nullptr);
    const uint32_t value = Pixel(Rig.Saver.SkySurface(), 50, 40);
    const TRgb expected = Dusk(50, 40);
    // JPEG loses detail, so the pixel is compared within 12 steps. At (50, 40) the source has red
    // 190 and green 86, which lets red 178 to 202 and green 74 to 98 pass.
    EXPECT_LE(std::abs(int(value >> 16) - expected.R), 12);
    EXPECT_LE(std::abs(int((value >> 8) & 0xFF) - expected.G), 12);
    // One release shows that the device context used for drawing was given back after a successful
    // load.
    EXPECT_EQ(Rig.Display.Calls("ReleaseDC"), 1);
}

TEST_F(PictureLoad, BitmapIsDrawnExactly) {
    TPicture picture;
    DisplayFixtures::SetBitmap(picture, 19, 280, Dusk);
    ASSERT_TRUE(Rig.Saver.LoadBitmapSurface(TPictureSlot::SmallGull, picture));
    // A bitmap loses nothing, so equality is required. The first and last pixels have red 200 and
    // 131, so a picture drawn upside down or shifted would fail, and the third point lies inside.
    for (auto [x, y] : {std::pair{0, 0}, {18, 279}, {7, 140}})
        EXPECT_EQ(Pixel(Rig.Saver.SmallGullSurface(), x, y), DisplayFixtures::Value(Dusk(x, y)));
}

struct LoadFailure {
    const char* Operation;
    bool SurfaceStays; // a surface made before a failing device-context request stays
};

class PictureLoadFailure : public PictureLoad, public testing::WithParamInterface<LoadFailure> {};

TEST_P(PictureLoadFailure, JpegAndBitmapReportFalse) {
    TPicture jpeg, bitmap;
    DisplayFixtures::SetJpeg(jpeg, 16, 16, Dusk);
    DisplayFixtures::SetBitmap(bitmap, 16, 16, Dusk);
    // The fault is scripted again before the bitmap load, so neither load depends on what the
    // other one left scripted.
    Rig.Display.Script(GetParam().Operation, TFault::Failed);
    EXPECT_FALSE(Rig.Saver.LoadJpegSurface(TPictureSlot::Sky, jpeg));
    // The field is compared with the parameter: it must be null after a failing CreateSurface and
    // set after a failing GetDC.
    EXPECT_EQ(Rig.Saver.SkySurface() != nullptr, GetParam().SurfaceStays);
    Rig.Display.Script(GetParam().Operation, TFault::Failed);
    EXPECT_FALSE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Stone, bitmap));
    EXPECT_EQ(Rig.Saver.StoneSurface() != nullptr, GetParam().SurfaceStays);
    // Neither fault lets a load obtain a device context, so there is none to give back.
    EXPECT_EQ(Rig.Display.Calls("ReleaseDC"), 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, PictureLoadFailure,
                         testing::Values(LoadFailure{"CreateSurface", false},
                                         LoadFailure{"GetDC", true}),
                         [](const testing::TestParamInfo<LoadFailure>& param) {
                             // The operation becomes part of the test's name, so a new entry needs
                             // one that is unique and made of letters, digits and underscores.
                             return std::string(param.param.Operation);
                         });

// Drawing that raises (a class library call inside the device context's use): the surface
// made for the picture is held in its field, not released while the exception passes, and
// the shutdown releases it in its turn, right after the primary.
TEST_F(PictureLoad, SurfaceMadeBeforeARaisingDrawStaysUntilTheShutdown) {
    TPicture jpeg;
    DisplayFixtures::SetJpeg(jpeg, 16, 16, Dusk);
    // Raising from GetDC places the exception after the surface is made and before the picture is
    // drawn.
    Rig.Display.ScriptRaise("GetDC", "device context raised");
    EXPECT_THROW((void)Rig.Saver.LoadJpegSurface(TPictureSlot::Sky, jpeg), std::runtime_error);
    ASSERT_NE(Rig.Saver.SkySurface(), nullptr);
    EXPECT_EQ(Rig.Display.Calls("Release"), 0) << "nothing let go while the stack unwound";

    // The pointers are noted before the shutdown, because it clears the fields they are read from.
    // Only the sky was loaded, so it stands alone between the primary and the DirectDraw object.
    const std::vector<const void*> expected{Rig.Saver.Primary(), Rig.Saver.SkySurface(),
                                            Rig.Saver.DirectDraw()};
    Rig.Display.ResetCalls();
    Rig.Saver.ReleaseDisplayObjects();
    std::vector<const void*> released;
    for (const TDisplayCall& call : Rig.Display.CallLog())
        if (call.Operation == "Release") released.push_back(call.Object);
    EXPECT_EQ(released, expected);
}

// A picture without a usable graphic is an ordinary false result, not an exception, in both
// loaders.
TEST_F(PictureLoad, EmptyOrWrongPicturesGiveFalse) {
    TPicture empty;
    EXPECT_FALSE(Rig.Saver.LoadJpegSurface(TPictureSlot::Sky, empty));
    TPicture jpeg;
    DisplayFixtures::SetJpeg(jpeg, 8, 8, Dusk);
    EXPECT_FALSE(Rig.Saver.LoadBitmapSurface(TPictureSlot::Stone, jpeg))
        << "a JPEG picture's bitmap is a new, empty one";
}

TEST_F(PictureLoad, DamagedJpegRaisesBeforeAnySurfaceIsMade) {
    auto stream = Fixtures::Jpeg(32, 32, Dusk);
    // The search begins after the two-byte start marker and stops at FF DA, the start of the scan.
    size_t scan = 2; // damage the entropy-coded data only, after the scan header
    while (!(stream[scan] == 0xFF && stream[scan + 1] == 0xDA)) ++scan;
    // A three-component scan header takes 14 bytes, so an offset of 20 is already inside the coded
    // data. The last two bytes, the end marker, are left whole, and every fifth byte between is
    // changed.
    for (size_t i = scan + 20; i < stream.size() - 2; i += 5) stream[i] ^= 0x33;
    TPicture picture;
    // The headers are intact, so the form data still loads here and the error appears only when
    // the surface load decodes the picture.
    picture.LoadFromFormData(Fixtures::FormData("TJPEGImage", stream));
    EXPECT_THROW((void)Rig.Saver.LoadJpegSurface(TPictureSlot::Sky, picture), EInvalidGraphic);
    // No CreateSurface call means that decoding comes before surface creation, so a bad picture
    // leaves nothing to release.
    EXPECT_EQ(Rig.Display.Calls("CreateSurface"), 0);
    EXPECT_EQ(Rig.Saver.SkySurface(), nullptr);
}

TEST(Shutdown, ReleasesInTheFixedOrderAndClearsEveryField) {
    TDisplayRig rig;
    ASSERT_TRUE(rig.Saver.InitDisplay());
    TPicture picture;
    DisplayFixtures::SetBitmap(picture, 4, 4, Dusk);
    for (TPictureSlot slot : {TPictureSlot::Sky, TPictureSlot::Sea, TPictureSlot::Stone,
                              TPictureSlot::Gull, TPictureSlot::SmallGull})
        ASSERT_TRUE(rig.Saver.LoadBitmapSurface(slot, picture));
    rig.Saver.FetchGammaControl();
    // The back buffer, the gull and the small gull are not in this list: the shutdown calls no
    // Release on them, yet their fields must be null afterwards like the others.
    const std::vector<const void*> expected{rig.Saver.Primary(),      rig.Saver.SkySurface(),
                                            rig.Saver.SeaSurface(),   rig.Saver.StoneSurface(),
                                            rig.Saver.GammaControl(), rig.Saver.DirectDraw()};
    rig.Display.ResetCalls();
    rig.Saver.ReleaseDisplayObjects();
    std::vector<const void*> released;
    for (const TDisplayCall& call : rig.Display.CallLog()) {
        // The log must hold nothing but releases, so any other display call during the shutdown
        // fails the test.
        EXPECT_EQ(call.Operation, "Release");
        released.push_back(call.Object);
    }
    EXPECT_EQ(released, expected);
    for (const void* field : {static_cast<const void*>(rig.Saver.DirectDraw()),
                              static_cast<const void*>(rig.Saver.Primary()),
                              static_cast<const void*>(rig.Saver.BackBuffer()),
                              static_cast<const void*>(rig.Saver.SkySurface()),
                              static_cast<const void*>(rig.Saver.SeaSurface()),
                              static_cast<const void*>(rig.Saver.StoneSurface()),
                              static_cast<const void*>(rig.Saver.GullSurface()),
                              static_cast<const void*>(rig.Saver.SmallGullSurface()),
                              static_cast<const void*>(rig.Saver.GammaControl())})
        EXPECT_EQ(field, nullptr);
    EXPECT_LE(rig.Software.ObjectCount(), 3u) << "only the three never released stay, ended";

    // The log is emptied again so that the total belongs to the second shutdown alone.
    rig.Display.ResetCalls();
    rig.Saver.ReleaseDisplayObjects();
    EXPECT_EQ(rig.Display.TotalCalls(), 0) << "a second shutdown releases nothing";
}

TEST(Shutdown, DestructorReleasesWhatIsStillHeld) {
    // The drivers are declared outside the inner block because they must outlive the saver and
    // still answer questions after its destructor has run.
    TNullPresenterFactory presenters;
    TSoftwareDisplayDriver software(presenters);
    TFaultyDisplayDriver display(software);
    {
        TTestHost host(display);
        TSaverDisplay saver(display, host);
        // The host can get its pointer only now, as the saver's constructor needs the host first.
        // Declared last, the saver is also destroyed before the host it refers to.
        host.Saver = &saver;
        ASSERT_TRUE(saver.InitDisplay());
    }
    // No picture was loaded, so these two are the only releases expected.
    EXPECT_EQ(display.Calls("Release"), 2) << "the primary and the DirectDraw object";
    EXPECT_LE(software.ObjectCount(), 1u);
}

} // namespace
