#pragma once

#include "engine/work_progress.h"

#include <QPointer>
#include <QString>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <vector>

class QProgressBar;
class QProgressDialog;
class QWidget;

namespace platform {

// A command's work that may run long (Compute, Save, Print at large sizes). While it lives,
// the window takes no input; once the work has run for ShowDelay, a progress dialog over the
// window shows what is being done, a bar and Cancel, and alone takes input. Work that ends
// sooner shows nothing, and the wait cursor is shown until the dialog comes up.
//
// The work runs either on a worker thread (RunInBackground: the window's event loop keeps
// running meanwhile) or on the window's thread in slices, with BetweenSlices between two.
// Cancel sets a flag that Check, the WorkProgress from Progress and BetweenSlices turn into
// WorkCancelled; each piece of work checks it at least every few tens of milliseconds.
//
// The window's input is dropped meanwhile (the wait cursor, then the dialog, say why), but a
// request to close a window still arrives: closing the main window cancels the work.
class LongWork {
public:
    LongWork(QWidget* window, const QString& label);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

    // Whether a LongWork is alive: the window's commands that change the pane wait for none.
    static bool Running() { return !running_.empty(); }
    // Cancels every LongWork alive, as their Cancel would (the main window's close does).
    static void CancelAll();

    // How long work runs before its dialog shows; tests shorten it.
    static std::chrono::milliseconds ShowDelay;

    // What is being done; the window's thread only.
    void SetLabel(const QString& label);
    // The bar's range, from 0 to total (0: a busy bar with no end).
    void SetTotal(std::uint64_t total);
    // How far the work is: from any thread.
    void SetDone(std::uint64_t done) { done_.store(done, std::memory_order_relaxed); }
    std::uint64_t Done() const { return done_.load(std::memory_order_relaxed); }
    // A progress report for the engine: adds offset to what it reports and checks for Cancel.
    engine::WorkProgress Progress(std::uint64_t offset = 0);

    bool Cancelled() const { return cancelled_.load(std::memory_order_relaxed); }
    // The flag Cancel sets, for work that checks it itself (a ByteSink).
    const std::atomic<bool>& CancelFlag() const { return cancelled_; }
    // Throws WorkCancelled once the user pressed Cancel; from any thread.
    void Check() const;
    // Whether the dialog has come up.
    bool DialogShown() const { return dialog_ != nullptr; }
    // Takes Cancel away for a last step that cannot be stopped, and says so on the bar.
    void DisallowCancel();

    // Runs task on a worker thread and waits for it, keeping the window's events flowing;
    // rethrows what the task threw.
    void RunInBackground(const std::function<void()>& task);
    // Lets waiting events through between two slices of work on the window's thread (the
    // window's input only once the dialog shows); then throws WorkCancelled if cancelled.
    void BetweenSlices();
    // A step of work that checks the cancel flag itself: where HoldWhen may hold it.
    void Step();

    // Test hook, set before the work starts and left alone while it runs: asked at each step
    // (each progress report, each pause between slices), on the thread doing the work. While
    // it answers true, the work waits there, the window's events flowing, until cancelled:
    // tests make work as long as they need without relying on the machine's speed.
    static inline std::function<bool(const LongWork& work, bool onWindowThread)> HoldWhen;

private:
    void ShowDialog();
    void UpdateDialog();
    void ProcessEvents(bool wait);
    void Hold();

    static inline std::vector<LongWork*> running_;

    QPointer<QWidget> window_;
    QString label_;
    std::uint64_t total_ = 0;
    std::atomic<std::uint64_t> done_ {0};
    std::atomic<bool> cancelled_ {false};
    QTimer showTimer_;
    QTimer updateTimer_;
    QProgressDialog* dialog_ = nullptr;
    QProgressBar* bar_ = nullptr; // the dialog's
    bool busyCursor_ = false;
    bool cancelAllowed_ = true;
};

} // namespace platform
