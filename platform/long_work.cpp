#include "platform/long_work.h"

#include "platform/application_title.h"

#include <QApplication>
#include <QCursor>
#include <QProgressBar>
#include <QProgressDialog>
#include <QWidget>
#include <QWindow>

#include <QThread>

#include <algorithm>
#include <exception>
#include <thread>

namespace platform {

namespace {
// The bar's steps; the work's own counts are scaled to them.
constexpr int BarSteps = 1000;
// How often the dialog shows the work's progress: a cancel also waits at most this long to be
// seen by a worker that is waiting for nothing else.
constexpr int UpdateIntervalMs = 50;

// Drops the user's input to every window but the progress dialog's while work runs: input held
// back until the end would replay clicks and keys into a window that moved on. The window
// system's input reaches a window (QWindow) before its widgets, and is dropped there. A request
// to close a window is no input event and goes through: the dialog is not modal, since Qt drops
// the window system's close of a window that a modal one blocks.
class InputBlocker : public QObject {
public:
    InputBlocker() { qApp->installEventFilter(this); }
    ~InputBlocker() override { qApp->removeEventFilter(this); }
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

    // The windows that take input meanwhile: the progress dialogs.
    QList<QObject*> allowed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWindowType() || allowed.contains(watched))
            return false;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
        }
    }
};

// One blocker for all the works alive.
int blockingWorks = 0;
InputBlocker* blocker = nullptr;

void BlockInput()
{
    if (blockingWorks++ == 0)
        blocker = new InputBlocker;
}

void UnblockInput()
{
    if (--blockingWorks == 0) {
        delete blocker;
        blocker = nullptr;
    }
}

} // namespace

std::chrono::milliseconds LongWork::ShowDelay {500};

LongWork::LongWork(QWidget* window, const QString& label) : window_(window), label_(label)
{
    running_.push_back(this);
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    busyCursor_ = true;
    BlockInput();
    showTimer_.setSingleShot(true);
    QObject::connect(&showTimer_, &QTimer::timeout, [this] { ShowDialog(); });
    showTimer_.start(ShowDelay);
    QObject::connect(&updateTimer_, &QTimer::timeout, [this] { UpdateDialog(); });
    updateTimer_.start(UpdateIntervalMs);
}

LongWork::~LongWork()
{
    showTimer_.stop();
    updateTimer_.stop();
    if (dialog_ && blocker)
        blocker->allowed.removeAll(dialog_->windowHandle());
    delete dialog_;
    if (busyCursor_)
        QApplication::restoreOverrideCursor();
    UnblockInput();
    running_.erase(std::find(running_.begin(), running_.end(), this));
}

void LongWork::CancelAll()
{
    for (LongWork* work : running_)
        work->cancelled_.store(true);
}

void LongWork::SetLabel(const QString& label)
{
    label_ = label;
    if (dialog_)
        dialog_->setLabelText(label);
}

void LongWork::SetTotal(std::uint64_t total)
{
    total_ = total;
    UpdateDialog();
}

engine::WorkProgress LongWork::Progress(std::uint64_t offset)
{
    return [this, offset](std::uint64_t done) {
        SetDone(offset + done);
        Step();
        Check();
    };
}

void LongWork::Check() const
{
    if (Cancelled())
        throw engine::WorkCancelled();
}

void LongWork::DisallowCancel()
{
    cancelAllowed_ = false;
    if (dialog_) {
        dialog_->setCancelButton(nullptr);
        // Shown before the step that keeps the window's thread busy.
        ProcessEvents(false);
    }
}

void LongWork::ShowDialog()
{
    if (dialog_ || !window_)
        return;
    // The dialog takes the pointer's clicks: no wait cursor over its Cancel.
    if (busyCursor_) {
        QApplication::restoreOverrideCursor();
        busyCursor_ = false;
    }
    dialog_ = new QProgressDialog(window_);
    dialog_->setWindowTitle(ApplicationTitle());
    dialog_->setAutoClose(false);
    dialog_->setAutoReset(false);
    bar_ = new QProgressBar(dialog_);
    dialog_->setBar(bar_); // set directly: QProgressDialog::setValue would process events itself
    dialog_->setLabelText(label_);
    if (cancelAllowed_)
        dialog_->setCancelButtonText(QStringLiteral("Cancel"));
    else
        dialog_->setCancelButton(nullptr);
    QObject::connect(dialog_, &QProgressDialog::canceled, [this] { cancelled_.store(true); });
    UpdateDialog();
    dialog_->show();
    // The dialog alone takes input; the window keeps none meanwhile.
    if (blocker)
        blocker->allowed.append(dialog_->windowHandle());
}

void LongWork::UpdateDialog()
{
    if (!bar_)
        return;
    if (total_ == 0) {
        bar_->setRange(0, 0);
        return;
    }
    const std::uint64_t done = std::min(done_.load(std::memory_order_relaxed), total_);
    bar_->setRange(0, BarSteps);
    bar_->setValue(int(done * BarSteps / total_));
}

void LongWork::ProcessEvents(bool wait)
{
    // Every event goes through, a close of the window too; the InputBlocker drops the window's
    // input.
    QCoreApplication::processEvents(wait ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
}

void LongWork::RunInBackground(const std::function<void()>& task)
{
    std::atomic<bool> finished {false};
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            task();
        } catch (...) {
            error = std::current_exception();
        }
        finished.store(true);
        // Wakes the window's thread if it waits for events.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    while (!finished.load())
        ProcessEvents(true);
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

void LongWork::BetweenSlices()
{
    ProcessEvents(false);
    Step();
    Check();
}

void LongWork::Step()
{
    if (HoldWhen)
        Hold();
}

void LongWork::Hold()
{
    const bool onWindowThread = QThread::currentThread() == qApp->thread();
    while (!Cancelled() && HoldWhen(*this, onWindowThread)) {
        if (onWindowThread)
            ProcessEvents(true); // the update timer wakes it
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace platform
