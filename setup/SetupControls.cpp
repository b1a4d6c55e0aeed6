#include "setup/SetupControls.h"

#include "setup/QtColors.h"
#include "setup/SetupPlatform.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

// A press of the left button and its release over the same widget make one click, as the
// class library counts them.
bool IsLeftButton(const QMouseEvent* event) { return event->button() == Qt::LeftButton; }

bool IsLeftReleaseInside(const QWidget* widget, const QMouseEvent* event) {
    return event->button() == Qt::LeftButton &&
           widget->rect().contains(event->position().toPoint());
}

} // namespace

TLabel::TLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    setTextFormat(Qt::PlainText);
}

void TLabel::paintEvent(QPaintEvent*) {
    // The classic 8-point dialog font fills a 13-pixel line exactly, and the form's label
    // heights are made for it; our fonts report a taller cell, mostly unused leading above
    // the glyphs. So the baseline goes as low as the glyphs' own descent allows, at most to
    // the font's ascent, and descenders are not cut off.
    const QFontMetrics metrics(font());
    const int glyphDescent = metrics.tightBoundingRect("gjpqy").bottom() + 1;
    const int baseline = std::min(metrics.ascent(), height() - glyphDescent);
    QPainter painter(this);
    const QRect textRect = rect().adjusted(0, baseline - metrics.ascent(), 0, 0);
    style()->drawItemText(&painter, textRect, int(Qt::AlignLeft | Qt::AlignTop), palette(),
                          isEnabled(), text(), QPalette::WindowText);
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    FPressed = IsLeftButton(event);
    QLabel::mousePressEvent(event);
}

void TLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = FPressed && IsLeftReleaseInside(this, event);
    FPressed = false;
    QLabel::mouseReleaseEvent(event);
    if (clicked && OnClick) {
        OnClick();
    }
}

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // toggled comes for every change of state, by the user or by setChecked, and never for a
    // setChecked that keeps the state: the class library's OnClick rule.
    connect(this, &QAbstractButton::toggled, this, [this] {
        if (OnClick) {
            OnClick();
        }
    });
}

TUpDown::TUpDown(QLineEdit* associate, int min, int max, int position, QWidget* parent)
    : QWidget(parent), FAssociate(associate), FUp(new QToolButton(this)),
      FDown(new QToolButton(this)), FMin(min), FMax(max), FPosition(position) {
    for (QToolButton* arrow : {FUp, FDown}) {
        arrow->setArrowType(arrow == FUp ? Qt::UpArrow : Qt::DownArrow);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setAutoRepeat(true);
        arrow->setIconSize(QSize(7, 4));
    }
    connect(FUp, &QToolButton::clicked, this, [this] { Step(+1); });
    connect(FDown, &QToolButton::clicked, this, [this] { Step(-1); });
    setFocusPolicy(Qt::NoFocus);
    FAssociate->installEventFilter(this);
    FAssociate->setText(QString::number(FPosition));
}

void TUpDown::Step(int delta) {
    bool isNumber = false;
    const int shown = FAssociate->text().toInt(&isNumber);
    if (isNumber && shown >= FMin && shown <= FMax) {
        FPosition = shown;
    }
    FPosition = std::clamp(FPosition + delta, FMin, FMax);
    FAssociate->setText(QString::number(FPosition));
}

bool TUpDown::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FAssociate && event->type() == QEvent::KeyPress && isEnabled()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? +1 : -1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TUpDown::resizeEvent(QResizeEvent* event) {
    const int upHeight = height() / 2;
    FUp->setGeometry(0, 0, width(), upHeight);
    FDown->setGeometry(0, upHeight, width(), height() - upHeight);
    QWidget::resizeEvent(event);
}

TPanel::TPanel(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::NoFocus); }

void TPanel::SetColor(TColor color) {
    FColor = color;
    update();
}

void TPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor shadow = ToQColor(clBtnShadow);
    const QColor highlight = ToQColor(clBtnHighlight);
    painter.fillRect(rect(), ToQColor(FColor));
    // One bevel: topLeft colour along the top and left edges, bottomRight along the others.
    auto bevel = [&](QRect r, const QColor& topLeft, const QColor& bottomRight) {
        painter.fillRect(r.left(), r.top(), r.width(), 1, topLeft);
        painter.fillRect(r.left(), r.top(), 1, r.height(), topLeft);
        painter.fillRect(r.left(), r.bottom(), r.width(), 1, bottomRight);
        painter.fillRect(r.right(), r.top(), 1, r.height(), bottomRight);
    };
    bevel(rect(), shadow, highlight);                        // outer, lowered
    bevel(rect().adjusted(1, 1, -1, -1), highlight, shadow); // inner, raised
}

void TPanel::mousePressEvent(QMouseEvent* event) {
    FPressed = IsLeftButton(event);
    QWidget::mousePressEvent(event);
}

void TPanel::mouseReleaseEvent(QMouseEvent* event) {
    const bool clicked = FPressed && IsLeftReleaseInside(this, event);
    FPressed = false;
    QWidget::mouseReleaseEvent(event);
    if (clicked && OnClick) {
        OnClick();
    }
}

TColorDialog::TColorDialog(ISetupPlatform& platform, QObject* owner)
    : QObject(owner), FPlatform(platform) {}

bool TColorDialog::Execute(QWidget* window) {
    TColor chosen = Color;
    if (!FPlatform.ChooseColorA(window, chosen)) {
        return false;
    }
    Color = chosen;
    return true;
}
