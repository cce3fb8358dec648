/*
 * Lowers the process's file size limit for the object's lifetime, then restores the saved limit
 * and signal handler.
 */
#include "tests/support/file_size_limit.h"

#include <csignal>

namespace test_support {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    if (bytes == 0 || getrlimit(RLIMIT_FSIZE, &saved_) != 0)
        return;
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit lowered = saved_;
    // Only the soft limit drops: without privileges a lowered hard limit could not be raised
    // again.
    lowered.rlim_cur = bytes;
    active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    if (!active_)
        std::signal(SIGXFSZ, previousHandler_);
}

FileSizeLimit::~FileSizeLimit()
{
    if (!active_)
        return;
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previousHandler_);
}

} // namespace test_support
