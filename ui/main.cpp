#include "ui/start_up.h"

#include "platform/application.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr char Help[] = "Usage: %s [OPTION]\n"
                        "Open Tarvolin's window, which generates two-seed additive integer sequences of the\n"
                        "Fibonacci kind. The window needs a graphical display; tarvolin-cli computes the\n"
                        "same sequences without one.\n"
                        "\n"
                        "  -h, --help     display this help and exit\n"
                        "  -v, --version  output version information and exit\n"
                        "\n"
                        "Qt's own options (such as -platform and -style) are passed to Qt.\n";

constexpr char ProgramName[] = "tarvolin";

// A failed write to standard output (a closed pipe, a full disk) is an error.
int Flushed(int written)
{
    return written >= 0 && std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    // --help and --version are answered before the window system is touched, so they work
    // without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return Flushed(std::printf(Help, ProgramName));
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0)
            return Flushed(std::printf("%s %s\n", ProgramName, TARVOLIN_VERSION));
    }
    return platform::RunApplication(argc, argv, ui::StartUp);
}
