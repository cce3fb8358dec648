/*
 * A timer repeats a step until it returns true. Detached watches are children of the application
 * object, marked by a property so that StopEventLoopWatches finds them and leaves other watches
 * alone.
 */
#include "tests/support/event_loop_watch.h"

#include <QCoreApplication>
#include <QVariant>

#include <utility>

namespace test_support {

EventLoopWatch::EventLoopWatch(QObject* parent) : QObject(parent)
{
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, &EventLoopWatch::Poll);
}

void EventLoopWatch::Start(Step step)
{
    step_ = std::move(step);
    timer_.start();
}

void EventLoopWatch::Stop()
{
    timer_.stop();
}

void EventLoopWatch::Poll()
{
    timer_.stop();
    if (!step_())
        timer_.start();
}

namespace {

// Marks the watches that WhenInEventLoop owns, apart from those a test holds itself.
const char* const Detached = "tarvolinDetachedWatch";

} // namespace

void WhenInEventLoop(EventLoopWatch::Step step)
{
    auto* watch = new EventLoopWatch(QCoreApplication::instance());
    watch->setProperty(Detached, true);
    watch->Start([watch, step = std::move(step)] {
        if (!step())
            return false;
        // Deferred, because this lambda is stored in the watch's own step_ and is still running
        // here.
        watch->deleteLater();
        return true;
    });
}

void StopEventLoopWatches()
{
    // findChildren returns a separate list, so deleting a watch inside the loop does not disturb
    // the iteration.
    for (EventLoopWatch* watch :
        QCoreApplication::instance()->findChildren<EventLoopWatch*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (watch->property(Detached).toBool()) {
            watch->Stop();
            delete watch;
        }
    }
}

} // namespace test_support
