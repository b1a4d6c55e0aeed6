#pragma once
// The Setup dialog: the about area, the four setting groups and Save / Cancel. When it first
// takes the focus it probes the display driver for gamma support, greys out the gamma
// controls without it and shows the stored settings; Save stores what the controls show.

#include "ddraw/ComPtr.h"
#include "ddraw/DDraw.h"
#include "settings/SaverSettings.h"
#include "setup/SetupResources.h"
#include "vcl/core/Colors.h"

#include <QDialog>

class ISetupPlatform;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class TCheckBox;
class TColorDialog;
class TLabel;
class TPanel;
class TUpDown;

class TForm2 : public QDialog {
public:
    // The dialog makes its DirectDraw object through displayDriver, and its message boxes,
    // colour chooser and links through platform; both outlive it. Its thumbnail is read
    // through resources while it is built; without one, Image1 stays empty.
    TForm2(IDisplayDriver& displayDriver, ISetupPlatform& platform,
           const TSetupResourceFinder& resources, QWidget* parent = nullptr);

    // The components, in the order of the class declaration; each is owned by its parent.
    QGroupBox* const GroupBox1;
    QLineEdit* const Edit1;
    TUpDown* const UpDown1;
    QGroupBox* const GroupBox2;
    TCheckBox* const CheckBox1;
    QSlider* const TrackBar1;
    TLabel* const Label1;
    QPushButton* const ButtonSave;
    QPushButton* const ButtonCancel;
    TLabel* const Label2;
    TLabel* const Label3;
    QGroupBox* const GroupBox3;
    TCheckBox* const CheckBox2;
    TColorDialog* const ColorDialog1;
    QPushButton* const Button1;
    TPanel* const Panel1;
    TLabel* const Label4;
    QGroupBox* const GroupBox4;
    TCheckBox* const CheckBox3;
    TLabel* const Label5;
    TLabel* const Label6;
    QLabel* const Image1;
    TLabel* const Label7;
    TLabel* const Label8;
    TLabel* const Label9;
    TLabel* const Label10;

    // The event handlers. They raise the class library's exceptions; the events that run them
    // show such an exception in the error box and end the handler there.
    void FormActivate();
    void CheckBox1Click();
    void ButtonSaveClick();
    void ButtonCancelClick();
    void Button1Click();
    void Label7Click();
    void Label9Click();

    bool GammaSupported() const { return FGammaSupported; }
    TColor ClockColor() const { return FClockColor; }

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void LayOutComponents(const TSetupResourceFinder& resources);
    void WireEvents();
    void CenterOnDesktop();
    void SetGammaLevelControlsEnabled(bool enabled);
    void ShowSetting(const SaverSettings& settings, TSettingField field);
    // What the class library's top-level handler does for an event handler: run it, and show
    // an exception that leaves it in an error box captioned with the application's title.
    void RunHandler(void (TForm2::*handler)());
    HWND WindowHandle();

    IDisplayDriver& FDisplayDriver;
    ISetupPlatform& FPlatform;
    bool FActivated = false;

    bool FGammaSupported = false;
    TColor FClockColor = clBlack;
    TComPtr<IDirectDraw> FDirectDraw;
};
