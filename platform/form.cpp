#include "platform/form.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>

#include <functional>
#include <utility>

namespace platform {

namespace {

// Runs an action at the first exposure of a window, then goes. It belongs to the window, so
// it goes with it too.
class FirstExposure : public QObject {
public:
    FirstExposure(QWindow* window, std::function<void()> action) : QObject(window), action_(std::move(action))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            deleteLater();
            action_();
        }
        return false;
    }

private:
    std::function<void()> action_;
};

} // namespace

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
    MoveFrameTo(DesktopCentre(desktop, OuterSize()));
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shown_ || event->spontaneous())
        return;
    shown_ = true;
    PlaceOnFirstShow();
    if (isWindow())
        PlaceAgainWhenFramed();
}

void TForm::PlaceAgainWhenFramed()
{
    // A window manager frames the window only once it is asked to map it, so the outer size
    // used above is a guess. A reparenting manager frames the window before mapping it, so
    // at the first exposure the frame is known: place again by it, once. Later changes of
    // the frame (a maximized window losing its border) are no first showing.
    QWindow* handle = windowHandle();
    if (!handle)
        return;
    const QMargins guessed = FrameMargins();
    new FirstExposure(handle, [this, guessed] {
        if (FrameMargins() != guessed)
            PlaceOnFirstShow();
    });
}

QMargins TForm::FrameMargins() const
{
    // The window's own answer, not the widget's copy of it: that copy is refreshed only when
    // the window moves or resizes, and may hold what a half-built frame measured.
    const QWindow* handle = windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

void TForm::MoveFrameTo(const QPoint& topLeft)
{
    // Once the window is on screen, the widget's copy of the frame can lag behind the frame
    // that the window manager has just drawn, and QWidget::move goes by that copy; the
    // window itself goes by the real frame.
    QWindow* handle = windowHandle();
    if (handle && handle->isExposed())
        handle->setFramePosition(topLeft);
    else
        move(topLeft);
}

QSize TForm::OuterSize() const
{
    return size().grownBy(FrameMargins());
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

} // namespace platform
