/*
 * Follows progress dialogs in two ways: an application-wide event filter counts each one as it is
 * shown, however briefly, and a poll in the event loop reads the visible one's label, bar and
 * Cancel button. Both pass labels to Record. The poll asks to be run again until it has pressed
 * Cancel, while the filter stays until destruction.
 */
#include "tests/support/progress_watch.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

namespace test_support {

ProgressWatch::ProgressWatch(std::function<bool(const QString& label)> cancelWhen) : cancelWhen_(std::move(cancelWhen))
{
    qApp->installEventFilter(this);
    watch_.Start([this] { return Poll(); });
}

ProgressWatch::~ProgressWatch()
{
    qApp->removeEventFilter(this);
}

bool ProgressWatch::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::Show) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(object)) {
            ++shown;
            parent = dialog->parentWidget();
            Record(dialog);
        }
    }
    return false;
}

void ProgressWatch::Record(QProgressDialog* dialog)
{
    const QString label = dialog->labelText();
    // Only a repeat of the latest label is dropped: A, A, B is kept as A, B, but A, B, A stays as
    // it is.
    if (labels.isEmpty() || labels.last() != label)
        labels << label;
}

namespace {

// Records whether a mouse press reached a widget of window.
class PressSeen : public QObject {
public:
    explicit PressSeen(QWidget* window) : window_(window) { qApp->installEventFilter(this); }
    ~PressSeen() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // A click reaches the QWindow first, which is no QWidget and does not count; only a press
        // that Qt passes on to a widget does.
        auto* widget = qobject_cast<QWidget*>(object);
        if (event->type() == QEvent::MouseButtonPress && widget && widget->window() == window_)
            seen = true;
        return false;
    }

private:
    QWidget* window_;
};

QProgressDialog* ShownProgressDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

} // namespace

void ProgressWatch::ProbeParent(QProgressDialog* dialog)
{
    QWidget* window = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    // Without a native window there is nothing to click, and blocksParent keeps its value.
    if (!window || !window->windowHandle())
        return;
    PressSeen press(window);
    // Through the window system's path, as a user's click comes, on a corner of the window
    // away from the dialog.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(2, window->height() - 2));
    blocksParent = !press.seen;
}

bool ProgressWatch::Poll()
{
    QProgressDialog* dialog = ShownProgressDialog();
    if (!dialog)
        return false;
    if (!probed_) {
        // Set before the probe, since its click may process events and run this poll again.
        probed_ = true;
        ProbeParent(dialog);
    }
    Record(dialog);
    // Stays true once seen, unlike the bar's values, which each poll overwrites.
    busyCursorOverDialog = busyCursorOverDialog || QApplication::overrideCursor() != nullptr;
    value = dialog->value();
    maximum = dialog->maximum();
    auto* cancel = dialog->findChild<QPushButton*>();
    cancelOffered = cancel != nullptr && cancel->isVisible();
    if (!cancelWhen_ || !cancel || !cancelWhen_(dialog->labelText()))
        return false;
    // Cancelling resets the dialog's bar, so its value and maximum had to be read before this
    // click.
    QTest::mouseClick(cancel, Qt::LeftButton);
    cancelled = true;
    return true;
}

} // namespace test_support
