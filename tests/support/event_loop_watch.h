#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace test_support {

// "When this happens in the event loop, do that": runs a step every few milliseconds from
// inside the event loop until the step reports that it is done. Polling, not a fixed delay,
// so it never races a window's appearance. The watch pauses while its step runs (a step may
// open a nested event loop, a modal dialog's), and stops when the step returns true, when
// stopped, or when destroyed.
class EventLoopWatch : public QObject {
    Q_OBJECT

public:
    using Step = std::function<bool()>;

    explicit EventLoopWatch(QObject* parent = nullptr);

    void Start(Step step);
    void Stop();

private:
    void Poll();

    QTimer timer_;
    Step step_;
};

// Starts a watch that belongs to the application and deletes itself once its step is done.
void WhenInEventLoop(EventLoopWatch::Step step);

// Stops and deletes every watch started with WhenInEventLoop that is still waiting, so that
// none outlives the test that started it.
void StopEventLoopWatches();

} // namespace test_support
