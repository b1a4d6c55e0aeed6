// The Setup dialog driven through its real widgets, with a fake display driver and desktop,
// and the settings store in a fresh folder for each test.

#include "ddraw/SoftwareDisplay.h"
#include "resources/Resources.h"
#include "setup/ProbePresenterFactory.h"
#include "setup/SetupControls.h"
#include "setup/Unit2.h"
#include "tests/setup/SetupFakes.h"
#include "tests/setup/TestStore.h"

#include <QApplication>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each test gets its own fixture object. Form is declared last so that it is destroyed first,
// while the driver, platform and resource finder it was built with still exist. Tests that build a
// local TForm2 leave Form null, so the helpers below that go through Form must not be used there.
class Form2Test : public ::testing::Test {
protected:
    TTempConfigHome ConfigHome;
    TFakeDisplayDriver Driver;
    TFakeSetupPlatform Platform;
    TSetupResourceFinder Resources = FindResourceData; // what the program hands the module
    std::unique_ptr<TForm2> Form;

    // Gamma counts as supported unless a test says otherwise. The dialog probes during activation,
    // so a test that wants another answer has to change Driver before it calls OpenDialog.
    void SetUp() override { Driver.DirectDraw.Caps2 = DDCAPS2_PRIMARYGAMMA; }

    // Shows the dialog and waits until it has the focus, which runs FormActivate.
    TForm2& OpenDialog() { return OpenDialog(Driver); }
    // Stored values must be planted before this call, because activation reads them and does not
    // run a second time. Form is assigned before show(), so a message box callback that fires
    // during activation can already look at the dialog's controls. The wait uses EXPECT because
    // ASSERT needs a function returning void.
    TForm2& OpenDialog(IDisplayDriver& driver) {
        Form = std::make_unique<TForm2>(driver, Platform, Resources);
        Form->show();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        return *Form;
    }

    static void Click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton); }

    // The arrows are found by the direction they draw, among the child buttons of UpDown1. The
    // result is null when no button matches, so callers check it before clicking.
    QToolButton* Arrow(Qt::ArrowType type) const {
        for (QToolButton* button : Form->UpDown1->findChildren<QToolButton*>()) {
            if (button->arrowType() == type) {
                return button;
            }
        }
        return nullptr;
    }

    // Returns the slider's state and, on the way, checks that the three labels agree with it. One
    // call therefore covers all four controls, and a label out of step fails the test even when
    // the returned value is the expected one.
    bool GammaLevelControlsEnabled() const {
        const bool enabled = Form->TrackBar1->isEnabled();
        EXPECT_EQ(Form->Label1->isEnabled(), enabled);
        EXPECT_EQ(Form->Label2->isEnabled(), enabled);
        EXPECT_EQ(Form->Label3->isEnabled(), enabled);
        return enabled;
    }
};

// --- The form as built, before FormActivate --------------------------------------------------

struct TPlacement {
    // Used in failure messages only; the widget itself comes from the other half of the pair.
    const char* Name;
    const char* Parent; // "form" for the dialog itself
    // Relative to the parent, not to the dialog. UpDown1, for example, starts at x 89 because
    // Edit1 starts at 48 and is 41 wide, so the arrows touch the edit box.
    QRect Geometry;
};

TEST_F(Form2Test, ComponentsSitWhereTheFormSays) {
    TForm2 form(Driver, Platform, Resources);
    const std::vector<std::pair<QWidget*, TPlacement>> table = {
        {form.Label5, {"Label5", "form", {111, 6, 197, 16}}},
        {form.Label6, {"Label6", "form", {111, 25, 52, 13}}},
        {form.Image1, {"Image1", "form", {9, 7, 94, 71}}},
        {form.Label7, {"Label7", "form", {110, 42, 113, 13}}},
        {form.Label8, {"Label8", "form", {239, 42, 30, 13}}},
        {form.Label9, {"Label9", "form", {271, 42, 99, 13}}},
        {form.Label10, {"Label10", "form", {111, 61, 169, 13}}},
        {form.GroupBox1, {"GroupBox1", "form", {8, 83, 185, 57}}},
        {form.Edit1, {"Edit1", "GroupBox1", {48, 24, 41, 21}}},
        {form.UpDown1, {"UpDown1", "GroupBox1", {89, 24, 15, 21}}},
        {form.GroupBox2, {"GroupBox2", "form", {8, 139, 185, 121}}},
        {form.Label1, {"Label1", "GroupBox2", {16, 56, 98, 13}}},
        {form.Label2, {"Label2", "GroupBox2", {16, 104, 6, 13}}},
        {form.Label3, {"Label3", "GroupBox2", {136, 104, 18, 13}}},
        {form.CheckBox1, {"CheckBox1", "GroupBox2", {17, 23, 137, 17}}},
        {form.TrackBar1, {"TrackBar1", "GroupBox2", {8, 72, 150, 30}}},
        {form.ButtonSave, {"ButtonSave", "form", {8, 267, 75, 25}}},
        {form.ButtonCancel, {"ButtonCancel", "form", {88, 267, 75, 25}}},
        {form.GroupBox3, {"GroupBox3", "form", {198, 139, 185, 121}}},
        {form.Label4, {"Label4", "GroupBox3", {8, 48, 47, 13}}},
        {form.CheckBox2, {"CheckBox2", "GroupBox3", {16, 24, 97, 17}}},
        {form.Button1, {"Button1", "GroupBox3", {56, 72, 75, 25}}},
        {form.Panel1, {"Panel1", "GroupBox3", {24, 72, 25, 25}}},
        {form.GroupBox4, {"GroupBox4", "form", {198, 83, 185, 57}}},
        {form.CheckBox3, {"CheckBox3", "GroupBox4", {16, 24, 97, 17}}},
    };
    // Looked up with at(), which throws on a misspelt parent name instead of quietly comparing
    // against a null widget.
    const std::map<std::string, QWidget*> parents = {{"form", &form},
                                                     {"GroupBox1", form.GroupBox1},
                                                     {"GroupBox2", form.GroupBox2},
                                                     {"GroupBox3", form.GroupBox3},
                                                     {"GroupBox4", form.GroupBox4}};
    for (const auto& [widget, placement] : table) {
        EXPECT_EQ(widget->parentWidget(), parents.at(placement.Parent)) << placement.Name;
        EXPECT_EQ(widget->geometry(), placement.Geometry) << placement.Name;
    }

    EXPECT_EQ(form.windowTitle(), "Setup");
    EXPECT_EQ(form.size(), QSize(391, 296));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "the frame is fixed";
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_TRUE(flags & Qt::Dialog);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(form.font().pixelSize(), 11);
    EXPECT_EQ(form.Label5->font().pixelSize(), 13);
    EXPECT_TRUE(form.Label5->font().bold());
}

// These start values matter to later tests: Edit1 starts at 1 while the stored default is 7, and
// the clock colour starts black while the default is 33023. That difference shows whether
// activation has loaded the settings.
TEST_F(Form2Test, TextsAndStartValuesAreTheFormsOwn) {
    TForm2 form(Driver, Platform, Resources);
    const std::vector<std::pair<QString, const char*>> texts = {
        {form.GroupBox1->title(), "Number of seagull"},
        {form.Edit1->text(), "1"},
        {form.GroupBox2->title(), "Gamma setting"},
        {form.Label1->text(), "Lower gamma value:"},
        {form.Label2->text(), "0"},
        {form.Label3->text(), "256"},
        {form.CheckBox1->text(), "Enable cycle gamma"},
        {form.ButtonSave->text(), "Save"},
        {form.ButtonCancel->text(), "Cancel"},
        {form.GroupBox3->title(), "Clock"},
        {form.Label4->text(), "Font color"},
        {form.CheckBox2->text(), "Show clock"},
        {form.Button1->text(), "Set color"},
        {form.GroupBox4->title(), "Sound"},
        {form.CheckBox3->text(), "Sound on"},
        {form.Label5->text(), "Ostrelle Screensaver "},
        {form.Label6->text(), "version 1.2"},
        {form.Label8->text(), "e-mail:"},
    };
    for (const auto& [shown, expected] : texts) {
        EXPECT_EQ(shown.toStdString(), expected);
    }
    EXPECT_FALSE(form.CheckBox1->isChecked());
    EXPECT_FALSE(form.CheckBox2->isChecked());
    EXPECT_FALSE(form.CheckBox3->isChecked());
    EXPECT_EQ(form.TrackBar1->minimum(), 0);
    EXPECT_EQ(form.TrackBar1->maximum(), 256);
    EXPECT_EQ(form.TrackBar1->value(), 50);
    EXPECT_EQ(form.TrackBar1->tickPosition(), QSlider::TicksBelow);
    // The swatch and the clock colour start out different. The swatch shows the button face until
    // a colour is loaded or chosen, although ClockColor() is already black.
    EXPECT_EQ(form.Panel1->Color(), clBtnFace);
    EXPECT_EQ(form.ClockColor(), clBlack);
    EXPECT_EQ(Driver.CreateCalls, 0) << "nothing is probed before the dialog takes the focus";
}

TEST_F(Form2Test, ThumbnailComesFromTheResourcesHandedInUnscaled) {
    std::vector<std::pair<std::string, std::string>> asked;
    // Records the request and then passes it to the real lookup, so the form still gets its
    // picture while the test sees exactly what was asked for.
    Resources = [&asked](std::string_view name, std::string_view type) {
        asked.emplace_back(name, type);
        return FindResourceData(name, type);
    };
    TForm2 form(Driver, Platform, Resources);
    // Comparing the whole list also fails on a second lookup or on a request for another resource.
    EXPECT_EQ(asked,
              (std::vector<std::pair<std::string, std::string>>{{"TForm2.Image1", "FORMPICTURE"}}));
    const QPixmap thumbnail = form.Image1->pixmap();
    // The picture is 3 pixels smaller than the 94 by 71 label in both directions. Scaling would
    // stretch it and centring would shift it, which is why both properties are checked below.
    EXPECT_EQ(thumbnail.size(), QSize(91, 68));
    EXPECT_FALSE(form.Image1->hasScaledContents());
    EXPECT_EQ(form.Image1->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

TEST_F(Form2Test, WithoutAReadableThumbnailTheDialogIsBuiltWithAnEmptyImage) {
    // Static, because the finder returns a span that points into this array after the lambda has
    // returned. It also lets the lambda use the array without capturing it.
    static constexpr std::array<uint8_t, 4> NotAFormPicture{1, 2, 3, 4};
    using TFound = std::optional<std::span<const uint8_t>>;
    // The picture can be missing at three stages: there is no function to call, the function finds
    // nothing, or it finds bytes that do not parse. The form has to come through each with a null
    // pixmap and the label in its usual place.
    const std::vector<std::pair<const char*, TSetupResourceFinder>> finders{
        {"no finder at all", TSetupResourceFinder()},
        {"no such resource", [](std::string_view, std::string_view) { return TFound(); }},
        {"not framed as a form picture",
         [](std::string_view, std::string_view) { return TFound(NotAFormPicture); }},
    };
    for (const auto& [what, finder] : finders) {
        SCOPED_TRACE(what);
        TForm2 form(Driver, Platform, finder);
        EXPECT_TRUE(form.Image1->pixmap().isNull());
        EXPECT_EQ(form.Image1->geometry(), QRect(9, 7, 94, 71));
    }
}

// --- FormActivate ------------------------------------------------------------------------------

enum class TProbe { Supported, NoGammaCaps, CreateFails };

// The first two fields set up the case and the other three are what the dialog must show. Whether
// the box is enabled follows the probe; whether it is checked, and whether the level controls are
// enabled, follows the stored value. With no gamma caps and a stored 1, the box is greyed but
// checked and the level controls stay enabled.
struct TGammaRow {
    TProbe Probe;
    bool StoredGammaCycle;
    bool CheckBoxEnabled;
    bool CheckBoxChecked;
    bool LevelControlsEnabled;
};

// GoogleTest finds this overload through the namespace of TGammaRow, so the two must stay
// together. Without it a failing row is printed as raw bytes.
void PrintTo(const TGammaRow& row, std::ostream* out) {
    *out << "probe " << int(row.Probe) << ", stored GammaCycle " << row.StoredGammaCycle;
}

// Test names must be unique and made of letters, digits and underscores. The array is indexed by
// the enum's value, so its order must match TProbe: Supported with a stored 1 gives
// "Supported_CycleOn".
std::string GammaRowName(const ::testing::TestParamInfo<TGammaRow>& row) {
    const char* const probes[] = {"Supported", "NoGammaCaps", "CreateFails"};
    return std::string(probes[int(row.param.Probe)]) +
           (row.param.StoredGammaCycle ? "_CycleOn" : "_CycleOff");
}

// Form2Test already derives from testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class GammaGroupTest : public Form2Test, public ::testing::WithParamInterface<TGammaRow> {};

TEST_P(GammaGroupTest, ShowsTheProbeAndTheStoredSetting) {
    const TGammaRow row = GetParam();
    // When creation fails the caps are never read, so the 0 given to that case has no effect on
    // it.
    Driver.DirectDraw.Caps2 = row.Probe == TProbe::Supported ? DDCAPS2_PRIMARYGAMMA : 0;
    if (row.Probe == TProbe::CreateFails) {
        Driver.CreateResult = DDERR_NODIRECTDRAWHW;
    }
    // The arguments are NumSeaGull, GammaCycle, SetGamma, ColorClock, ShowClock and PlaySound, in
    // that order. Here 4 and 120 differ from the form's start values of 1 and 50, so seeing them
    // later proves that the store was read.
    PlantDwords(4, row.StoredGammaCycle ? 1 : 0, 120, 0x00FF00, 1, 1);
    QString edit1AtMessage;
    // Runs inside OpenDialog, while activation is still under way. It notes what Edit1 shows at
    // that moment: the start value 1 means the settings are not loaded yet, and 4 would mean they
    // are.
    Platform.OnMessageBox = [&](const TMessageBoxCall&) { edit1AtMessage = Form->Edit1->text(); };

    OpenDialog();

    EXPECT_EQ(Driver.CreateCalls, 1);
    EXPECT_FALSE(Driver.CreateGotDriverGuid) << "the primary display driver";
    EXPECT_FALSE(Driver.CreateGotOuter);
    if (row.Probe == TProbe::CreateFails) {
        // ASSERT, because the next line indexes the list and must not run when it is empty.
        ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
        const TMessageBoxCall& box = Platform.MessageBoxes[0];
        EXPECT_EQ(box.Text, "DirectDraw Init FAILED");
        EXPECT_EQ(box.Caption, "Screen saver");
        EXPECT_EQ(box.Type, MB_OK) << "one OK button and no icon";
        EXPECT_EQ(box.Owner, Form.get());
        EXPECT_EQ(edit1AtMessage, "1") << "the message comes before the stored settings";
        EXPECT_EQ(Driver.DirectDraw.GetCapsCalls, 0);
    } else {
        EXPECT_TRUE(Platform.MessageBoxes.empty());
        EXPECT_EQ(Driver.DirectDraw.GetCapsCalls, 1);
        EXPECT_EQ(Driver.DirectDraw.LastCapsSize, 380u);
        EXPECT_EQ(Driver.DirectDraw.References, 0) << "released after the probe";
    }
    EXPECT_EQ(Driver.DirectDraw.OtherCalls, 0) << "no cooperative level, no mode change";
    EXPECT_EQ(Form->GammaSupported(), row.Probe == TProbe::Supported);

    // A failed or negative probe greys the box without clearing it. The stored choice stays
    // visible and is written back unchanged by Save below.
    EXPECT_EQ(Form->CheckBox1->isEnabled(), row.CheckBoxEnabled);
    EXPECT_EQ(Form->CheckBox1->isChecked(), row.CheckBoxChecked);
    EXPECT_EQ(GammaLevelControlsEnabled(), row.LevelControlsEnabled);
    EXPECT_EQ(Form->Edit1->text(), "4");
    EXPECT_EQ(Form->TrackBar1->value(), 120);

    // Save keeps the box's state even while it is greyed.
    Click(Form->ButtonSave);
    EXPECT_EQ(StoredValue("GammaCycle"), DwordValue(row.StoredGammaCycle ? 1 : 0));
    EXPECT_EQ(StoredValue("SetGamma"), DwordValue(120));
    EXPECT_FALSE(Form->isVisible());
}

// Three probe results times two stored values, so every combination is covered.
INSTANTIATE_TEST_SUITE_P(
    Rows, GammaGroupTest,
    ::testing::Values(TGammaRow{TProbe::Supported, false, true, false, false},
                      TGammaRow{TProbe::Supported, true, true, true, true},
                      TGammaRow{TProbe::NoGammaCaps, false, false, false, false},
                      TGammaRow{TProbe::NoGammaCaps, true, false, true, true},
                      TGammaRow{TProbe::CreateFails, false, false, false, false},
                      TGammaRow{TProbe::CreateFails, true, false, true, true}),
    GammaRowName);

TEST_F(Form2Test, SoftwareDisplayProbesAsSupportedAndKeepsNothing) {
    // Declared before the driver that is built with it, so that it is destroyed after the driver.
    TProbePresenterFactory presenters;
    TSoftwareDisplayDriver software(presenters);
    PlantDwords(7, 1, 50, 33023, 1, 1);
    OpenDialog(software);
    EXPECT_TRUE(Platform.MessageBoxes.empty());
    EXPECT_TRUE(Form->GammaSupported());
    EXPECT_TRUE(Form->CheckBox1->isEnabled());
    EXPECT_EQ(software.ObjectCount(), 0u) << "the probe's DirectDraw object is released";
    Form.reset(); // before the driver goes
}

TEST_F(Form2Test, CheckingTheGammaBoxSwitchesTheLevelControls) {
    PlantDwords(7, 0, 50, 33023, 1, 1);
    OpenDialog();
    // ASSERT, since the clicks below toggle the box and would prove nothing from the wrong
    // starting state.
    ASSERT_FALSE(GammaLevelControlsEnabled());
    Click(Form->CheckBox1);
    EXPECT_TRUE(Form->CheckBox1->isChecked());
    EXPECT_TRUE(GammaLevelControlsEnabled());
    Click(Form->CheckBox1);
    EXPECT_FALSE(GammaLevelControlsEnabled());
}

// The darkest grey any pixel of the widget is drawn in: its text, on the lighter face.
int DarkestGrey(QWidget* widget) {
    // RGB32 gives one plain colour per pixel whatever format the grab produced. The search starts
    // at 255, so an empty image would come out as white.
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            darkest = std::min(darkest, qGray(image.pixel(x, y)));
    return darkest;
}

// Switched off, the level's labels are drawn in the greyed text of disabled controls, as the
// slider beside them is; switched on, in the form's black.
TEST_F(Form2Test, TheLevelLabelsLookDisabledWhileTheGammaBoxIsUnchecked) {
    PlantDwords(7, 0, 50, 33023, 1, 1);
    OpenDialog();
    ASSERT_FALSE(GammaLevelControlsEnabled());
    const std::array<QWidget*, 3> labels{Form->Label1, Form->Label2, Form->Label3};
    // Measured before the click, because the same labels are drawn again afterwards in their
    // enabled state.
    std::array<int, 3> disabled{};
    for (size_t i = 0; i < labels.size(); ++i) disabled[i] = DarkestGrey(labels[i]);
    Click(Form->CheckBox1);
    ASSERT_TRUE(GammaLevelControlsEnabled());
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(labels[i]->objectName().toStdString() + " " +
                     qobject_cast<QLabel*>(labels[i])->text().toStdString());
        const int enabled = DarkestGrey(labels[i]);
        // The two limits leave room for smoothed glyph edges, which may never reach full black in
        // thin text. If the enabled text measures 10, for example, the disabled text must measure
        // at least 71.
        EXPECT_LT(enabled, 40) << "the enabled text is black";
        EXPECT_GT(disabled[i], enabled + 60) << "the disabled text is drawn as dark as the enabled";
    }
}

TEST_F(Form2Test, FirstRunShowsAndStoresTheDefaultsAndCancelKeepsThem) {
    // There must be no stored text at all here. A key that exists but has no values is a different
    // case, reported as an error in EmptyKeyFailsAtTheFirstValue.
    ASSERT_EQ(StoredFileText(), "");
    OpenDialog();

    EXPECT_EQ(Form->Edit1->text(), "7");
    EXPECT_FALSE(Form->CheckBox1->isChecked());
    EXPECT_EQ(Form->TrackBar1->value(), 50);
    // 33023 is 0x0080FF with red in the lowest byte: red 255, green 128, blue 0.
    EXPECT_EQ(Form->ClockColor(), 33023);
    EXPECT_EQ(Form->Panel1->Color(), 33023);
    EXPECT_TRUE(Form->CheckBox2->isChecked());
    EXPECT_TRUE(Form->CheckBox3->isChecked());

    const std::vector<std::pair<const char*, uint32_t>> defaults = {
        {"NumSeaGull", 7},     {"GammaCycle", 0}, {"SetGamma", 50},
        {"ColorClock", 33023}, {"ShowClock", 1},  {"PlaySound", 1}};
    for (const auto& [name, value] : defaults) {
        EXPECT_EQ(StoredValue(name), DwordValue(value)) << name;
    }
    // Taken after opening, because activation itself has just written the defaults. The comparison
    // after Cancel covers the whole file, so a change to any value would show.
    const std::string stored = StoredFileText();

    Click(Form->ButtonCancel);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(StoredFileText(), stored);
}

TEST_F(Form2Test, TheCloseBoxWritesNothing) {
    PlantDwords(3, 1, 80, 0x123456, 0, 1);
    const std::string stored = StoredFileText();
    OpenDialog();
    // Without an edit, a mistaken save would write back the same values and go unnoticed. With it,
    // NumSeaGull would change from 3 to 9.
    Form->Edit1->setText("9");
    Form->close();
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(StoredFileText(), stored);
}

TEST_F(Form2Test, EveryControlShowsItsStoredValueAndSaveWritesThemBack) {
    PlantDwords(9, 1, 200, 0x8000000Fu, 0, 0); // a system colour, kept as it is
    OpenDialog();
    EXPECT_EQ(Form->Edit1->text(), "9");
    EXPECT_TRUE(Form->CheckBox1->isChecked());
    EXPECT_EQ(Form->TrackBar1->value(), 200);
    EXPECT_EQ(Form->ClockColor(), clBtnFace);
    EXPECT_FALSE(Form->CheckBox2->isChecked());
    EXPECT_FALSE(Form->CheckBox3->isChecked());

    // The one change made before saving. ShowClock must go from 0 to 1 while the other five values
    // return exactly as planted, including the colour with its high bit set.
    Click(Form->CheckBox2);
    Click(Form->ButtonSave);
    EXPECT_EQ(StoredValue("NumSeaGull"), DwordValue(9));
    EXPECT_EQ(StoredValue("GammaCycle"), DwordValue(1));
    EXPECT_EQ(StoredValue("SetGamma"), DwordValue(200));
    EXPECT_EQ(StoredValue("ColorClock"), DwordValue(0x8000000Fu));
    EXPECT_EQ(StoredValue("ShowClock"), DwordValue(1));
    EXPECT_EQ(StoredValue("PlaySound"), DwordValue(0));
}

struct TLevelCase {
    // Signed, although the store holds unsigned 32-bit values. The cast in the test turns -5 into
    // 4294967291, and the dialog must read that as negative to show 0; read as unsigned it would
    // clamp to 256.
    int32_t Stored;
    int Shown;
};

void PrintTo(const TLevelCase& level, std::ostream* out) {
    *out << "stored " << level.Stored << ", shown " << level.Shown;
}

class LowerGammaClampTest : public Form2Test, public ::testing::WithParamInterface<TLevelCase> {};

TEST_P(LowerGammaClampTest, TrackBarClampsAndSaveStoresWhatItShows) {
    PlantDwords(7, 1, uint32_t(GetParam().Stored), 33023, 1, 1);
    OpenDialog();
    EXPECT_EQ(Form->TrackBar1->value(), GetParam().Shown);
    Click(Form->ButtonSave);
    EXPECT_EQ(StoredValue("SetGamma"), DwordValue(uint32_t(GetParam().Shown)));
}

// One value beyond each end of the slider's range of 0 to 256, and the two ends themselves, which
// must pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Levels, LowerGammaClampTest,
                         ::testing::Values(TLevelCase{300, 256}, TLevelCase{-5, 0},
                                           TLevelCase{256, 256}, TLevelCase{0, 0}));

struct TEditCase {
    const char* Text;
    int32_t Stored;
};

void PrintTo(const TEditCase& edit, std::ostream* out) {
    *out << '"' << edit.Text << "\" stores " << edit.Stored;
}

class Edit1SaveTest : public Form2Test, public ::testing::WithParamInterface<TEditCase> {};

TEST_P(Edit1SaveTest, SaveStoresTheNumberTheTextStartsWith) {
    OpenDialog();
    // Activation has filled in the default 7, and typed keys would be combined with it. For the
    // empty case keyClicks types nothing, so the box stays empty.
    Form->Edit1->clear();
    QTest::keyClicks(Form->Edit1, GetParam().Text);
    ASSERT_EQ(Form->Edit1->text(), GetParam().Text) << "the box accepts any text";
    Click(Form->ButtonSave);
    EXPECT_EQ(StoredValue("NumSeaGull"), DwordValue(uint32_t(GetParam().Stored)));
}

// Leading spaces are skipped, reading stops at the first character that is not part of the number,
// and no number gives 0. The result is not limited to the arrows' range: 25 is stored as it is,
// and -3 as 4294967293.
INSTANTIATE_TEST_SUITE_P(Texts, Edit1SaveTest,
                         ::testing::Values(TEditCase{"", 0}, TEditCase{"12abc", 12},
                                           TEditCase{"  -3", -3}, TEditCase{"25", 25}));

TEST_F(Form2Test, ArrowsStepTheNumberWithinOneToTen) {
    OpenDialog();
    QToolButton* up = Arrow(Qt::UpArrow);
    QToolButton* down = Arrow(Qt::DownArrow);
    ASSERT_TRUE(up && down);

    ASSERT_EQ(Form->Edit1->text(), "7");
    Click(up);
    EXPECT_EQ(Form->Edit1->text(), "8");
    // The first two of these clicks go to 9 and 10; the other three must have no effect.
    for (int i = 0; i < 5; ++i) {
        Click(up);
    }
    EXPECT_EQ(Form->Edit1->text(), "10") << "no wrap at the top";
    Form->Edit1->setText("2");
    Click(down);
    Click(down);
    EXPECT_EQ(Form->Edit1->text(), "1") << "no wrap at the bottom";

    // Text that is no number from 1 to 10 steps from the arrows' own position.
    Form->Edit1->setText("abc");
    // The arrows still stand at 1 from the clicks above, so this gives 2. The 25 that follows is
    // ignored in the same way and Down goes from 2 to 1; taking 25 as 10 would have given 9.
    Click(up);
    EXPECT_EQ(Form->Edit1->text(), "2");
    Form->Edit1->setText("25");
    Click(down);
    EXPECT_EQ(Form->Edit1->text(), "1");

    Form->Edit1->setFocus();
    QTest::keyClick(Form->Edit1, Qt::Key_Up);
    EXPECT_EQ(Form->Edit1->text(), "2") << "the arrow keys step it too";
}

TEST_F(Form2Test, DamagedValueShowsTheErrorAndSaveRepairsTheStore) {
    // SetGamma is a string that would read as a perfectly good 50, so it is the type that makes it
    // invalid, not the content. It sits third, which leaves values both before and after it to
    // check.
    PlantValues({{"NumSeaGull", DwordValue(5)},
                 {"GammaCycle", DwordValue(0)},
                 {"SetGamma", StringValue("50")},
                 {"ColorClock", DwordValue(0x00FF00)},
                 {"ShowClock", DwordValue(1)},
                 {"PlaySound", DwordValue(1)}});
    OpenDialog();

    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    const TMessageBoxCall& box = Platform.MessageBoxes[0];
    EXPECT_EQ(box.Text, "Invalid data type for 'SetGamma'");
    EXPECT_EQ(box.Caption, "Ostrelle Screensaver ");
    EXPECT_EQ(box.Type, MB_OK | MB_ICONERROR);

    // The values before the damaged one are shown, the others keep the form's start values,
    // and step 4 did not run: the level controls stay as the supported probe left them.
    EXPECT_EQ(Form->Edit1->text(), "5");
    EXPECT_FALSE(Form->CheckBox1->isChecked());
    EXPECT_EQ(Form->TrackBar1->value(), 50);
    EXPECT_EQ(Form->Panel1->Color(), clBtnFace);
    EXPECT_EQ(Form->ClockColor(), clBlack);
    EXPECT_FALSE(Form->CheckBox2->isChecked());
    EXPECT_FALSE(Form->CheckBox3->isChecked());
    EXPECT_TRUE(GammaLevelControlsEnabled());
    EXPECT_TRUE(Form->isVisible());

    // Still usable: edit, then Save writes all six values and closes.
    Click(Form->CheckBox3);
    Click(Form->ButtonSave);
    EXPECT_FALSE(Form->isVisible());
    // Save writes what the form holds, not what was stored. ColorClock becomes 0 from
    // ClockColor(), not the swatch's button face or the planted 0x00FF00, ShowClock becomes 0 from
    // the unchecked box, and PlaySound is 1 because of the click above.
    const std::vector<std::pair<const char*, uint32_t>> repaired = {
        {"NumSeaGull", 5}, {"GammaCycle", 0}, {"SetGamma", 50},
        {"ColorClock", 0}, {"ShowClock", 0},  {"PlaySound", 1}};
    for (const auto& [name, value] : repaired) {
        EXPECT_EQ(StoredValue(name), DwordValue(value)) << name;
    }
}

// A stored file that cannot be read is kept aside, the new values are stored, and the user
// is told where the old file went.
TEST_F(Form2Test, SaveOverAnUnreadableFileKeepsItAsideAndSaysWhere) {
    const std::string folder = ConfigHome.Folder() + "/ostrelle";
    std::filesystem::create_directories(folder);
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // the file closed before the dialog opens it.
    std::ofstream(folder + "/user.reg", std::ios::binary) << "not a registry file";
    OpenDialog();
    Form->Edit1->setText("4");
    Click(Form->ButtonSave);

    // The count covers opening and saving together, so the user sees a single message for the
    // whole sequence.
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_NE(Platform.MessageBoxes[0].Text.find(folder + "/user.reg.bad"), std::string::npos)
        << Platform.MessageBoxes[0].Text;
    EXPECT_EQ(Platform.MessageBoxes[0].Caption, "Screen saver");
    EXPECT_EQ(Platform.MessageBoxes[0].Type, MB_OK);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(StoredValue("NumSeaGull"), DwordValue(4));
    std::ifstream aside(folder + "/user.reg.bad", std::ios::binary);
    std::ostringstream kept;
    kept << aside.rdbuf();
    EXPECT_EQ(kept.str(), "not a registry file");
}

TEST_F(Form2Test, FailedWriteShowsTheErrorAndKeepsTheDialogOpen) {
    PlantDwords(7, 0, 50, 33023, 1, 1);
    OpenDialog();
    // A folder where the writers' lock file belongs: the key opens, its first write fails.
    const std::filesystem::path lock = ConfigHome.Folder() + "/ostrelle/user.reg.lock";
    // Creates just the last path component. The folder above it exists because PlantDwords has
    // already written the store there.
    std::filesystem::create_directory(lock);
    Form->Edit1->setText("3");
    Click(Form->ButtonSave);

    // NumSeaGull is written first, and saving stops at the first failure. That gives one message
    // rather than one for each of the six values.
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].Text, "Failed to set data for 'NumSeaGull'");
    EXPECT_EQ(Platform.MessageBoxes[0].Caption, "Ostrelle Screensaver ");
    EXPECT_EQ(Platform.MessageBoxes[0].Type, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(StoredValue("NumSeaGull"), DwordValue(7));

    // With the obstacle gone the same dialog can save. Edit1 still holds the 3 typed before the
    // failure, so no second edit is needed.
    std::filesystem::remove(lock);
    Click(Form->ButtonSave);
    EXPECT_FALSE(Form->isVisible());
    EXPECT_EQ(StoredValue("NumSeaGull"), DwordValue(3));
}

TEST_F(Form2Test, EmptyKeyFailsAtTheFirstValue) {
    // The key is there but holds nothing, unlike a first run. The dialog must report this rather
    // than fill in defaults, and Edit1 keeps its start value of 1.
    PlantValues({});
    OpenDialog();
    ASSERT_EQ(Platform.MessageBoxes.size(), 1u);
    EXPECT_EQ(Platform.MessageBoxes[0].Text, "Failed to get data for 'NumSeaGull'");
    EXPECT_EQ(Platform.MessageBoxes[0].Caption, "Ostrelle Screensaver ");
    EXPECT_EQ(Form->Edit1->text(), "1");
    EXPECT_EQ(StoredValue("NumSeaGull"), std::nullopt) << "no defaults written over a damaged key";
}

TEST_F(Form2Test, ActivatesOnlyOnce) {
    OpenDialog();
    // A marker that a second activation would overwrite, since the first one stored 7.
    Form->Edit1->setText("3");

    QWidget other;
    other.show();
    other.activateWindow();
    // Activation is asynchronous, so the dialog must be seen to lose the focus first. Otherwise
    // coming back to it might not count as a new activation at all.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));

    EXPECT_EQ(Driver.CreateCalls, 1);
    EXPECT_EQ(Form->Edit1->text(), "3");
}

TEST_F(Form2Test, Edit1HasTheFocusAndTabFollowsTheFormsOrder) {
    PlantDwords(7, 1, 50, 33023, 1, 1); // everything enabled
    OpenDialog();
    EXPECT_EQ(QApplication::focusWidget(), Form->Edit1);

    // Starts at the control after Edit1 and ends back at Edit1, so the whole loop is walked.
    // GammaCycle is planted as 1 because Tab would skip a disabled slider.
    const std::vector<QWidget*> order = {Form->CheckBox1,    Form->TrackBar1, Form->ButtonSave,
                                         Form->ButtonCancel, Form->CheckBox2, Form->Button1,
                                         Form->CheckBox3,    Form->Edit1};
    for (QWidget* expected : order) {
        // The key goes to whichever widget has the focus now, so each step continues from where
        // the last one landed and one wrong stop usually makes the following checks fail too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->metaObject()->className();
    }
}

TEST_F(Form2Test, EnterAndEscPressNoButton) {
    PlantDwords(7, 1, 50, 33023, 1, 1);
    OpenDialog();
    const std::string stored = StoredFileText();
    for (QWidget* control : std::vector<QWidget*>{
             Form->Edit1, Form->CheckBox1, Form->TrackBar1, Form->ButtonSave, Form->ButtonCancel,
             Form->CheckBox2, Form->Button1, Form->CheckBox3}) {
        // A stock QDialog closes on Esc and clicks its default button on Enter, and a focused push
        // button can take that role. Both buttons and the other controls are tried for this
        // reason.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            control->setFocus();
            QTest::keyClick(control, key);
            // ASSERT, because once the dialog is hidden the remaining keys would test nothing.
            ASSERT_TRUE(Form->isVisible()) << control->metaObject()->className() << " key " << key;
        }
    }
    EXPECT_EQ(StoredFileText(), stored);
    EXPECT_TRUE(Platform.ChooserPreselected.empty()) << "Set color was not pressed either";
    EXPECT_FALSE(Form->ButtonSave->isDefault());
    EXPECT_FALSE(Form->ButtonCancel->isDefault());
}

// --- The colour chooser -------------------------------------------------------------------------

TEST_F(Form2Test, ChosenColourShowsAtOnceAndIsStoredOnlyBySave) {
    OpenDialog(); // stores the default orange
    // The answer the fake chooser gives from now on; an empty optional stands for Cancel. The fake
    // also logs the colour preselected at each call.
    Platform.ChooserAnswer = 0x4080FF;
    Click(Form->Button1);

    ASSERT_EQ(Platform.ChooserPreselected.size(), 1u);
    // At this point ClockColor() is already 33023, so black shows that the chooser keeps a colour
    // of its own and does not start from the loaded setting.
    EXPECT_EQ(Platform.ChooserPreselected[0], clBlack) << "its own colour, not the stored one";
    EXPECT_EQ(Platform.ChooserOwners[0], Form.get());
    EXPECT_EQ(Form->Panel1->Color(), 0x4080FF);
    EXPECT_EQ(Form->ClockColor(), 0x4080FF);
    EXPECT_EQ(StoredValue("ColorClock"), DwordValue(33023));

    // The swatch opens the chooser too, preselecting the colour last chosen in it.
    Platform.ChooserAnswer = 0x102030;
    Click(Form->Panel1);
    ASSERT_EQ(Platform.ChooserPreselected.size(), 2u);
    EXPECT_EQ(Platform.ChooserPreselected[1], 0x4080FF);
    EXPECT_EQ(Form->Panel1->Color(), 0x102030);

    Click(Form->ButtonSave);
    EXPECT_EQ(StoredValue("ColorClock"), DwordValue(0x102030));
}

TEST_F(Form2Test, CancelledChooserChangesNothing) {
    PlantDwords(7, 0, 50, 0x00FF00, 1, 1);
    OpenDialog();
    // Red differs from both the chooser's initial black and the stored green, so the checks below
    // can tell which of the three colours is in use.
    Platform.ChooserAnswer = 0x0000FF;
    Click(Form->Button1); // the chooser now remembers red
    Platform.ChooserAnswer = std::nullopt;
    Click(Form->Button1);

    ASSERT_EQ(Platform.ChooserPreselected.size(), 2u);
    EXPECT_EQ(Platform.ChooserPreselected[1], 0x0000FF);
    // Cancel goes back to the colour before this second opening, not to the stored green.
    EXPECT_EQ(Form->Panel1->Color(), 0x0000FF);
    EXPECT_EQ(Form->ClockColor(), 0x0000FF);
    EXPECT_EQ(StoredValue("ColorClock"), DwordValue(0x00FF00));
}

// --- The links ----------------------------------------------------------------------------------

TEST_F(Form2Test, LinksOpenThroughTheShell) {
    OpenDialog();
    for (TLabel* link : {Form->Label7, Form->Label9}) {
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(0, 0, 128));
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(Form->Panel1->cursor().shape(), Qt::PointingHandCursor);

    Click(Form->Label7);
    Click(Form->Label9);
    const HWND handle = HWND(Form->winId());
    // The dialog's own window is the owner of both calls. The mail prefix is added when the label
    // is clicked and is not part of its text.
    const std::vector<TShellCall> expected = {
        {handle, "open", Form->Label7->text().toStdString(), "", "", SW_SHOW},
        {handle, "open", "mailto:" + Form->Label9->text().toStdString(), "", "", SW_SHOW}};
    EXPECT_EQ(Platform.ShellCalls, expected);
    // The expected list above is built from the labels' own texts, so it would still match if a
    // label were wrong. These literals pin down the actual targets.
    EXPECT_EQ(Platform.ShellCalls[0].File, "www.ostrelle.example");
    EXPECT_EQ(Platform.ShellCalls[1].File, "mailto:ostrelle@mail.example");
}

} // namespace
