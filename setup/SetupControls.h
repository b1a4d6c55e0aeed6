#pragma once
// The class-library controls the Setup dialog is built of, as small Qt widgets with exactly
// the behaviours the dialog relies on. Events are plain callbacks named as in the class
// library, so the form wires them up the way its form resource would.

#include "vcl/core/Colors.h"

#include <QCheckBox>
#include <QLabel>
#include <QObject>
#include <QWidget>

#include <functional>

class ISetupPlatform;
class QLineEdit;
class QToolButton;

// A label drawn from its top-left corner. OnClick runs when the left button is pressed and
// released over it (a disabled label gets no clicks).
class TLabel : public QLabel {
public:
    TLabel(const QString& caption, QWidget* parent);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool FPressed = false;
};

// A check box whose OnClick runs on every change of its state: a click by the user, and
// SetChecked from code when, and only when, the state actually changes.
class TCheckBox : public QCheckBox {
public:
    TCheckBox(const QString& caption, QWidget* parent);
    bool Checked() const { return isChecked(); }
    void SetChecked(bool checked) { setChecked(checked); }
    std::function<void()> OnClick;
};

// The up/down arrows beside an edit box. An arrow (or the Up/Down key in the edit box) takes
// the edit box's number when it is a whole number from Min to Max, otherwise the arrows' own
// position, steps it by one without wrapping and writes the result back as text.
class TUpDown : public QWidget {
public:
    TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent);
    int Position() const { return FPosition; }
    void Step(int delta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QLineEdit* FAssociate;
    QToolButton* FUp;
    QToolButton* FDown;
    int FMin;
    int FMax;
    int FPosition;
};

// A colour swatch framed by a lowered outer and a raised inner bevel, one pixel each.
// OnClick runs on a left click.
class TPanel : public QWidget {
public:
    explicit TPanel(QWidget* parent);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);
    std::function<void()> OnClick;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TColor FColor = clBtnFace;
    bool FPressed = false;
};

// The colour chooser component: it remembers its own Color (black at first, then the last
// colour chosen in it) and preselects that, never anything the caller holds.
class TColorDialog : public QObject {
public:
    TColorDialog(ISetupPlatform& platform, QObject* owner);
    TColor Color = clBlack;
    // Opens the chooser owned by window; true on OK with Color holding the choice.
    bool Execute(QWidget* window);

private:
    ISetupPlatform& FPlatform;
};
