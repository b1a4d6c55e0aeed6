#include "setup/Unit2.h"

#include "scene/Gamma.h"
#include "setup/EditNumber.h"
#include "setup/QtColors.h"
#include "setup/SetupControls.h"
#include "setup/SetupPlatform.h"
#include "vcl/graphics/FormFraming.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSlider>

#include <algorithm>
#include <array>
#include <exception>
#include <iterator>
#include <string>

namespace {

// The classic dialog font is an 8-point sans at 96 pixels per inch: 11 pixels. The families
// are tried in turn, the narrower faces first; DejaVu Sans is on every system we support.
QFont DialogFont(int pixelSize, bool bold) {
    QFont font;
    font.setFamilies({"Liberation Sans", "Nimbus Sans", "Arial", "Helvetica", "DejaVu Sans"});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The form's label widths were made for the classic dialog font, which is narrower than the
// sans fonts found here. The font is condensed just enough for every label's text to fit its
// fixed width (with a synthetic stretch where the family has no narrower face).
QFont FitToLabels(QFont font, std::initializer_list<const TLabel*> labels) {
    for (int stretch = 100; stretch > 70; --stretch) {
        font.setStretch(stretch);
        const QFontMetrics metrics(font);
        if (std::ranges::all_of(labels, [&](const TLabel* label) {
                return metrics.horizontalAdvance(label->text()) <= label->width();
            })) {
            break;
        }
    }
    return font;
}

// The thumbnail comes from the program's resources, framed as a form stores a picture.
QPixmap LoadThumbnail(const TSetupResourceFinder& resources) {
    const auto data = resources ? resources("TForm2.Image1", "FORMPICTURE") : std::nullopt;
    if (!data) {
        return {};
    }
    const auto picture = UnframeFormPicture(*data);
    if (!picture) {
        return {};
    }
    QImage image;
    image.loadFromData(picture->Stream.data(), int(picture->Stream.size()), "JPG");
    return QPixmap::fromImage(image);
}

void SetLinkLook(TLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, ToQColor(clNavy));
    label->setPalette(palette);
    QFont underlined; // only the underline is set: the rest follows the dialog's font
    underlined.setUnderline(true);
    label->setFont(underlined);
    label->setCursor(Qt::PointingHandCursor);
}

} // namespace

TForm2::TForm2(IDisplayDriver& displayDriver, ISetupPlatform& platform,
               const TSetupResourceFinder& resources, QWidget* parent)
    : QDialog(parent), GroupBox1(new QGroupBox("Number of seagull", this)),
      Edit1(new QLineEdit(GroupBox1)), UpDown1(new TUpDown(Edit1, 1, 10, 1, GroupBox1)),
      GroupBox2(new QGroupBox("Gamma setting", this)),
      CheckBox1(new TCheckBox("Enable cycle gamma", GroupBox2)),
      TrackBar1(new QSlider(Qt::Horizontal, GroupBox2)),
      Label1(new TLabel("Lower gamma value:", GroupBox2)),
      ButtonSave(new QPushButton("Save", this)), ButtonCancel(new QPushButton("Cancel", this)),
      Label2(new TLabel("0", GroupBox2)), Label3(new TLabel("256", GroupBox2)),
      GroupBox3(new QGroupBox("Clock", this)), CheckBox2(new TCheckBox("Show clock", GroupBox3)),
      ColorDialog1(new TColorDialog(platform, this)),
      Button1(new QPushButton("Set color", GroupBox3)), Panel1(new TPanel(GroupBox3)),
      Label4(new TLabel("Font color", GroupBox3)), GroupBox4(new QGroupBox("Sound", this)),
      CheckBox3(new TCheckBox("Sound on", GroupBox4)),
      Label5(new TLabel("Ostrelle Screensaver ", this)), Label6(new TLabel("version 1.2", this)),
      Image1(new QLabel(this)), Label7(new TLabel("www.ostrelle.example", this)),
      Label8(new TLabel("e-mail:", this)), Label9(new TLabel("ostrelle@mail.example", this)),
      Label10(new TLabel("(c) 2026 The Ostrelle authors", this)), FDisplayDriver(displayDriver),
      FPlatform(platform) {
    LayOutComponents(resources);
    WireEvents();
    CenterOnDesktop();
}

void TForm2::LayOutComponents(const TSetupResourceFinder& resources) {
    setWindowTitle("Setup");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(391, 296);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(clBtnFace));
    // The disabled group keeps the style's greyed text, so switched-off labels look it.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, ToQColor(clBlack));
    setPalette(palette);

    Label5->setGeometry(111, 6, 197, 16);
    Label6->setGeometry(111, 25, 52, 13);
    Image1->setGeometry(9, 7, 94, 71);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(LoadThumbnail(resources));
    Label7->setGeometry(110, 42, 113, 13);
    SetLinkLook(Label7);
    Label8->setGeometry(239, 42, 30, 13);
    Label9->setGeometry(271, 42, 99, 13);
    SetLinkLook(Label9);
    Label10->setGeometry(111, 61, 169, 13);

    GroupBox1->setGeometry(8, 83, 185, 57);
    Edit1->setGeometry(48, 24, 41, 21);
    UpDown1->setGeometry(89, 24, 15, 21);

    GroupBox2->setGeometry(8, 139, 185, 121);
    Label1->setGeometry(16, 56, 98, 13);
    Label2->setGeometry(16, 104, 6, 13);
    Label3->setGeometry(136, 104, 18, 13);
    CheckBox1->setGeometry(17, 23, 137, 17);
    TrackBar1->setGeometry(8, 72, 150, 30);
    TrackBar1->setRange(0, 256);
    TrackBar1->setValue(50);
    TrackBar1->setSingleStep(1);
    TrackBar1->setPageStep(2);
    TrackBar1->setTickPosition(QSlider::TicksBelow);
    TrackBar1->setTickInterval(256); // manual ticks: only the two ends are marked
    TrackBar1->setFocusPolicy(Qt::StrongFocus);

    ButtonSave->setGeometry(8, 267, 75, 25);
    ButtonCancel->setGeometry(88, 267, 75, 25);

    GroupBox3->setGeometry(198, 139, 185, 121);
    Label4->setGeometry(8, 48, 47, 13);
    CheckBox2->setGeometry(16, 24, 97, 17);
    Button1->setGeometry(56, 72, 75, 25);
    Panel1->setGeometry(24, 72, 25, 25);
    Panel1->setCursor(Qt::PointingHandCursor);

    GroupBox4->setGeometry(198, 83, 185, 57);
    CheckBox3->setGeometry(16, 24, 97, 17);

    setFont(FitToLabels(DialogFont(11, false),
                        {Label1, Label2, Label3, Label4, Label6, Label7, Label8, Label9, Label10}));
    Label5->setFont(FitToLabels(DialogFont(13, true), {Label5}));

    // No button answers Enter: a QDialog would otherwise make the focused one the default.
    for (QPushButton* button : {ButtonSave, ButtonCancel, Button1}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }

    setTabOrder(Edit1, CheckBox1);
    setTabOrder(CheckBox1, TrackBar1);
    setTabOrder(TrackBar1, ButtonSave);
    setTabOrder(ButtonSave, ButtonCancel);
    setTabOrder(ButtonCancel, CheckBox2);
    setTabOrder(CheckBox2, Button1);
    setTabOrder(Button1, CheckBox3);
    Edit1->setFocus();
}

void TForm2::WireEvents() {
    CheckBox1->OnClick = [this] { RunHandler(&TForm2::CheckBox1Click); };
    connect(ButtonSave, &QPushButton::clicked, this,
            [this] { RunHandler(&TForm2::ButtonSaveClick); });
    connect(ButtonCancel, &QPushButton::clicked, this,
            [this] { RunHandler(&TForm2::ButtonCancelClick); });
    connect(Button1, &QPushButton::clicked, this, [this] { RunHandler(&TForm2::Button1Click); });
    Panel1->OnClick = [this] { RunHandler(&TForm2::Button1Click); };
    Label7->OnClick = [this] { RunHandler(&TForm2::Label7Click); };
    Label9->OnClick = [this] { RunHandler(&TForm2::Label9Click); };
}

void TForm2::CenterOnDesktop() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect desktop = screen->virtualGeometry();
        move(desktop.x() + (desktop.width() - width()) / 2,
             desktop.y() + (desktop.height() - height()) / 2);
    }
}

bool TForm2::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Show && !FActivated) {
        // Without a window manager nobody else hands a new window the focus.
        activateWindow();
    }
    // Only the first activation shows the settings: the dialog is the only form, and coming
    // back from the colour chooser, a message box or another program must not reload them.
    if (event->type() == QEvent::WindowActivate && !FActivated) {
        FActivated = true;
        RunHandler(&TForm2::FormActivate);
    }
    return handled;
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    // Neither Save nor Cancel is a default or cancel button: Enter and Esc do nothing here.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Enter:
    case Qt::Key_Return: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void TForm2::RunHandler(void (TForm2::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        FPlatform.MessageBoxA(this, error.what(), QCoreApplication::applicationName().toStdString(),
                              MB_OK | MB_ICONERROR);
    }
}

HWND TForm2::WindowHandle() { return HWND(winId()); }

void TForm2::SetGammaLevelControlsEnabled(bool enabled) {
    TrackBar1->setEnabled(enabled);
    Label1->setEnabled(enabled);
    Label2->setEnabled(enabled);
    Label3->setEnabled(enabled);
}

void TForm2::FormActivate() {
    // 1. Ask the primary display driver whether it can set the gamma ramp.
    if (FDisplayDriver.DirectDrawCreate(nullptr, &FDirectDraw, nullptr) != DD_OK ||
        FDirectDraw == nullptr) {
        (void)FDirectDraw.Detach(); // a failed create hands back no reference
        FPlatform.MessageBoxA(this, "DirectDraw Init FAILED", "Screen saver", MB_OK);
        FGammaSupported = false;
    } else {
        FGammaSupported = ProbeGammaSupport(FDirectDraw.Get());
        FDirectDraw.Reset(); // held only while the probe runs
    }

    // 2.
    if (!FGammaSupported) {
        CheckBox1->setEnabled(false);
        CheckBox1->SetChecked(false);
        SetGammaLevelControlsEnabled(false);
    }

    // 3. Each value goes into its control as soon as it is taken over, so a damaged value
    // leaves the ones before it shown. A store that gives its defaults without reporting each
    // one still gets them all shown once the load has returned.
    SaverSettings settings;
    std::array<bool, std::size(SettingTable)> shown{};
    LoadSettings(settings, [&](TSettingField field) {
        ShowSetting(settings, field);
        shown[size_t(field)] = true;
    });
    for (const TSettingRow& row : SettingTable) {
        if (!shown[size_t(row.Field)]) {
            ShowSetting(settings, row.Field);
        }
    }

    // 4.
    if (!CheckBox1->Checked()) {
        SetGammaLevelControlsEnabled(false);
    }
}

void TForm2::ShowSetting(const SaverSettings& settings, TSettingField field) {
    switch (field) {
    case TSettingField::GullCount: Edit1->setText(QString::number(settings.GullCount)); break;
    case TSettingField::GammaCycleEnabled: CheckBox1->SetChecked(settings.GammaCycleEnabled); break;
    case TSettingField::LowerGamma:
        TrackBar1->setValue(settings.LowerGamma); // clamps into 0 to 256
        break;
    case TSettingField::ClockColor:
        FClockColor = settings.ClockColor;
        Panel1->SetColor(FClockColor);
        break;
    case TSettingField::ClockVisible: CheckBox2->SetChecked(settings.ClockVisible); break;
    case TSettingField::SoundEnabled: CheckBox3->SetChecked(settings.SoundEnabled); break;
    }
}

void TForm2::CheckBox1Click() { SetGammaLevelControlsEnabled(CheckBox1->Checked()); }

void TForm2::ButtonSaveClick() {
    SaverSettings settings;
    settings.GullCount = EditTextToInt(Edit1->text().toStdString());
    settings.GammaCycleEnabled = CheckBox1->Checked(); // also while the box is greyed
    settings.LowerGamma = TrackBar1->value();
    settings.ClockColor = FClockColor;
    settings.ClockVisible = CheckBox2->Checked();
    settings.SoundEnabled = CheckBox3->Checked();
    const TSaveReport report = SaveSettings(settings);
    if (!report.SetAsidePath.empty()) {
        const std::string message = "The stored settings could not be read. They were kept as " +
                                    report.SetAsidePath + " and the new settings were saved.";
        FPlatform.MessageBoxA(this, message, "Screen saver", MB_OK);
    }
    close();
}

void TForm2::ButtonCancelClick() { close(); }

void TForm2::Button1Click() {
    if (ColorDialog1->Execute(this)) {
        FClockColor = ColorDialog1->Color;
        Panel1->SetColor(FClockColor);
    }
}

void TForm2::Label7Click() {
    const std::string address = Label7->text().toStdString();
    FPlatform.ShellExecuteA(WindowHandle(), "open", address.c_str(), "", "", SW_SHOW);
}

void TForm2::Label9Click() {
    const std::string address = "mailto:" + Label9->text().toStdString();
    FPlatform.ShellExecuteA(WindowHandle(), "open", address.c_str(), "", "", SW_SHOW);
}
