/*
 * Turns SIGINT, SIGTERM and SIGHUP into a flag, then lets the program end by the signal last
 * caught.
 */
#include "cli/stop_request.h"

#include <csignal>

namespace cli {

namespace {

std::atomic<bool>* stopFlag = nullptr;
volatile std::sig_atomic_t stopSignal = 0;
static_assert(std::atomic<bool>::is_always_lock_free);

void RequestStop(int signal)
{
    stopSignal = signal;
    stopFlag->store(true);
}

} // namespace

void CatchStopRequests(std::atomic<bool>& flag)
{
    // Set before the handlers are installed, because RequestStop stores through it.
    stopFlag = &flag;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        std::signal(signal, RequestStop);
}

int EndAfterStop()
{
    std::signal(stopSignal, SIG_DFL);
    std::raise(stopSignal);
    return 128 + stopSignal;
}

} // namespace cli
