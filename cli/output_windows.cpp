// Writing to descriptors on Windows: WriteFile on the descriptor's handle, so that the C
// runtime's text mode never adds a carriage return (the RTF on standard output stays byte for
// byte the file the window saves), and a reader that went away ends the program quietly.

#include "cli/output.h"

#include <QString>

#include <algorithm>
#include <stdexcept>

#include <io.h>
#include <windows.h>

namespace cli {

namespace {

// The status a shell sees on POSIX when a closed pipe ends the program (128 + SIGPIPE):
// scripts that check for it work the same on both systems.
constexpr UINT ClosedPipeStatus = 141;

std::string SystemMessage(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    const QString text = length > 0 ? QString::fromWCharArray(buffer, qsizetype(length)).trimmed()
                                    : QStringLiteral("Windows error %1").arg(code);
    LocalFree(buffer);
    return text.toStdString();
}

} // namespace

void WriteToDescriptor(int fd, std::string_view bytes)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    if (handle == INVALID_HANDLE_VALUE)
        throw std::runtime_error(SystemMessage(ERROR_INVALID_HANDLE));
    while (!bytes.empty()) {
        // WriteFile takes at most 4 GiB - 1 at once; a pipe takes what it can.
        const DWORD part = DWORD(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), part, &written, nullptr)) {
            const DWORD error = GetLastError();
            // The reading end of a pipe was closed: nothing more is wanted. Windows says so
            // with the first two; Wine with the third.
            if (error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED)
                ExitProcess(ClosedPipeStatus);
            throw std::runtime_error(SystemMessage(error));
        }
        bytes.remove_prefix(written);
    }
}

void WidenPipe(int fd)
{
    // A Windows pipe's buffer is set by whoever creates it.
    (void)fd;
}

} // namespace cli
