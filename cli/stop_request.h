#pragma once

#include <atomic>

namespace cli {

// Ctrl+C or a termination while a file is written: the writing stops at the next buffer, the
// temporary file goes and the old file stays; then the program ends as a stopped program
// does on its system. One implementation per system (stop_request_posix.cpp,
// stop_request_windows.cpp).

// From now on, a request to stop sets `flag` instead of ending the program: SIGINT, SIGTERM
// and SIGHUP on POSIX; Ctrl+C, Ctrl+Break and the console window's closing on Windows.
void CatchStopRequests(std::atomic<bool>& flag);

// After the writing stopped for such a request: ends the program the way the request would
// have (by the same signal on POSIX; with STATUS_CONTROL_C_EXIT on Windows), or returns the
// status to end with where that cannot be done.
int EndAfterStop();

} // namespace cli
