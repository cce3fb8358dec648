#include "cli/system_state.h"

#include "cli/command_line.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <io.h>

namespace cli {

ClosedStandardStreams OpenClosedStandardStreams()
{
    ClosedStandardStreams closed;
    bool* const flags[] = {&closed.input, &closed.output, &closed.error};
    // A descriptor without a handle behind it (a program started with a stream closed, or with
    // no console) gets NUL, so that writing to it is never writing into something else.
    for (int fd = 0; fd < 3; ++fd) {
        if (::_get_osfhandle(fd) != -1 && ::_get_osfhandle(fd) != -2)
            continue;
        *flags[fd] = true;
        const int opened = ::_open("NUL", (fd == 0 ? _O_RDONLY : _O_WRONLY) | _O_BINARY);
        if (opened >= 0 && opened != fd) {
            ::_dup2(opened, fd);
            ::_close(opened);
        }
    }
    return closed;
}

std::string KernelFileSystemOf(const std::string&)
{
    return {}; // Windows has no file systems of the kernel's own in the paths a user names
}

QStringList ProgramArguments(int, char**)
{
    return QCoreApplication::arguments();
}

std::filesystem::path OutputPath(const std::string& argumentBytes)
{
    return ArgumentFromBytes(argumentBytes).toStdWString();
}

} // namespace cli
