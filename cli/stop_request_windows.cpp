#include "cli/stop_request.h"

#include <windows.h>

namespace cli {

namespace {

std::atomic<bool>* stopFlag = nullptr;
// Set once the program has cleaned up after a stop: Windows ends the process as soon as the
// handler returns from a console's closing, so the handler waits for this first.
HANDLE cleanedUp = nullptr;

BOOL WINAPI RequestStop(DWORD event)
{
    stopFlag->store(true);
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        return TRUE; // the program ends by itself once the temporary file is gone
    default:
        // The console is closing, or the user logging off: Windows gives a few seconds.
        WaitForSingleObject(cleanedUp, 4000);
        return TRUE;
    }
}

} // namespace

void CatchStopRequests(std::atomic<bool>& flag)
{
    stopFlag = &flag;
    cleanedUp = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(RequestStop, TRUE);
}

int EndAfterStop()
{
    if (cleanedUp)
        SetEvent(cleanedUp);
    // What Windows reports for a console program that Ctrl+C ended.
    return int(STATUS_CONTROL_C_EXIT);
}

} // namespace cli
