#include "form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>

TForm::TForm(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Button));
    setPalette(p);
    setAutoFillBackground(true);
}

QPoint TForm::DesktopCentre(const QRect& desktop, const QSize& outerSize)
{
    const int left = desktop.left() + desktop.width() / 2 - outerSize.width() / 2;
    const int top = desktop.top() + desktop.height() / 2 - outerSize.height() / 2;
    return {qMax(left, desktop.left()), qMax(top, desktop.top())};
}

void TForm::PlaceOnFirstShow()
{
    QRect desktop;
    for (const QScreen* screen : QGuiApplication::screens())
        desktop = desktop.united(screen->geometry());
    move(DesktopCentre(desktop, frameGeometry().size()));
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    PlaceOnFirstShow();
    // A window manager adds its frame only once the window is mapped: place again by the
    // real outer size as soon as it is known.
    if (isWindow()) {
        const QSize guessed = frameGeometry().size();
        QTimer::singleShot(0, this, [this, guessed] {
            if (frameGeometry().size() != guessed)
                PlaceOnFirstShow();
        });
    }
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    AlignChildren();
}

void TForm::AlignChildren()
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->property("align").toString() == QLatin1String("bottom"))
            child->setGeometry(0, height() - child->height(), width(), child->height());
    }
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    if (PressFocusedButton(*event)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm::PressFocusedButton(const QKeyEvent& event)
{
    // A push button that is no default button leaves Enter unhandled, so it arrives here.
    const bool enter = event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter;
    if (!enter || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* button = qobject_cast<QPushButton*>(focusWidget());
    if (button == nullptr || !button->isEnabled() || !button->isVisible())
        return false;
    button->click();
    return true;
}
