// tarvolin-cli: one Compute of the window, from the command line, written as it is generated.

#include "cli/command_line.h"
#include "cli/output.h"
#include "cli/stop_request.h"

#include "engine/compute_checks.h"
#include "engine/result_text.h"
#include "engine/text_to_integer.h"
#include "report/byte_sink.h"
#include "report/file_replace.h"
#include "report/report_block.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace {

const char* const ProgramName = "tarvolin-cli";

// Exit statuses.
constexpr int Failure = 1;
constexpr int UsageFailure = 2;

void PrintError(const QString& message)
{
    std::fprintf(stderr, "%s: %s\n", ProgramName, message.toUtf8().constData());
}

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

// Ctrl+C or a termination while a file is written (see stop_request.h).
std::atomic<bool> stopRequested = false;

// Writes the output the request asks for into sink, generating the terms as it goes.
void WriteOutput(ByteSink& sink, const CliRequest& request, const ComputeRequest& compute, std::uint64_t& termsDone)
{
    const ResultEntryWriter writeEntries = [&](const std::function<void(std::string_view)>& put) {
        return StreamResultEntries(compute.first, compute.second, compute.length, compute.displayOption,
            [&](std::string_view piece, std::uint64_t done) {
                termsDone = done;
                put(piece);
            });
    };
    switch (request.output) {
    case OutputKind::Result:
        // The result text as it is defined: "." alone when no term is selected.
        writeEntries([&](std::string_view piece) { sink.Put(piece); });
        sink.Put(".\n");
        sink.Flush();
        break;
    case OutputKind::TextBlock:
    case OutputKind::RtfBlock: {
        const QList<ReportLine> lines
            = ReportBlockLines(request.firstText, request.secondText, request.lengthText, compute.displayOption);
        if (request.output == OutputKind::TextBlock)
            WriteReportBlockText(sink, lines, writeEntries);
        else
            WriteReportBlockRtf(sink, lines, writeEntries);
        break;
    }
    }
}

int WriteToStandardOutput(const CliRequest& request, const ComputeRequest& compute)
{
    WidenPipe(STDOUT_FILENO);
    std::uint64_t termsDone = 0;
    ByteSink sink([](std::string_view bytes) { WriteToDescriptor(STDOUT_FILENO, bytes); });
    try {
        WriteOutput(sink, request, compute, termsDone);
    } catch (const std::runtime_error& error) {
        PrintError(QStringLiteral("write error on standard output: ") + QString::fromUtf8(error.what()));
        return Failure;
    }
    return 0;
}

int WriteToFile(const CliRequest& request, const ComputeRequest& compute)
{
    CatchStopRequests(stopRequested);
    std::uint64_t termsDone = 0;
    std::optional<ProgressLine> progress;
    if (::isatty(STDERR_FILENO))
        progress.emplace(compute.length < 0 ? 0 : std::uint64_t(compute.length) + 1);
    std::uint64_t bytes = 0;
    try {
        ReplaceFile(FileSystemPath(request.outputFile), [&](QFileDevice& file) {
            // Straight to the temporary file's descriptor (nothing goes through Qt's buffer),
            // so that a failure says why: Qt's message for a full disk is "Unknown error".
            const int fd = file.handle();
            ByteSink sink([fd](std::string_view part) { WriteToDescriptor(fd, part); });
            sink.SetCancelFlag(&stopRequested);
            if (progress)
                sink.SetProgress([&](std::uint64_t handedOn) { progress->Update(termsDone, handedOn); });
            WriteOutput(sink, request, compute, termsDone);
            bytes = sink.BytesTaken();
        });
    } catch (const WriteCancelled&) {
        progress.reset();
        return EndAfterStop();
    } catch (const std::runtime_error& error) {
        progress.reset();
        PrintError(QString::fromUtf8(error.what()));
        return Failure;
    }
    if (progress)
        progress->Finish(termsDone, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVOLIN_VERSION));

    const ParsedCommandLine parsed = ParseCommandLine(QCoreApplication::arguments());
    switch (parsed.action) {
    case ParsedCommandLine::Action::ShowHelp:
        std::fputs(parsed.text.toUtf8().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : Failure;
    case ParsedCommandLine::Action::ShowVersion:
        std::printf("%s %s\n", ProgramName, TARVOLIN_VERSION);
        return std::fflush(stdout) == 0 ? 0 : Failure;
    case ParsedCommandLine::Action::UsageError:
        std::fprintf(
            stderr, "%s: %s; %s\n", ProgramName, parsed.text.toUtf8().constData(), UsageHint().toUtf8().constData());
        return UsageFailure;
    case ParsedCommandLine::Action::Run:
        break;
    }

    const CliRequest& request = parsed.request;
    ComputeCheckResult check;
    try {
        // The window's checks, in its order and with its messages. No memory check: the
        // output streams, so any length runs in the same small memory.
        check = CheckComputeRequest(
            View(request.firstText), View(request.secondText), View(request.lengthText), request.displayItemIndex);
    } catch (const ConversionError& error) {
        PrintError(QString::fromUtf8(error.what()));
        return Failure;
    }
    if (check.stop != ComputeStop::None) {
        PrintError(QString::fromStdU16String(check.message));
        return Failure;
    }
    try {
        return request.outputFile.isEmpty() ? WriteToStandardOutput(request, check.request)
                                            : WriteToFile(request, check.request);
    } catch (const std::bad_alloc&) {
        PrintError(QStringLiteral("out of memory"));
        return Failure;
    }
}
