// tarvolin-cli: one Compute of the window, from the command line, written as it is generated.

#include "cli/command_line.h"
#include "cli/messages.h"
#include "cli/output.h"
#include "cli/overlapped_writer.h"
#include "cli/parallel_entries.h"
#include "cli/stop_request.h"
#include "cli/system_state.h"

#include "engine/compute_checks.h"
#include "engine/result_text.h"
#include "engine/text_to_integer.h"
#include "report/byte_sink.h"
#include "report/file_replace.h"
#include "report/report_block.h"

#include <QCoreApplication>
#include <QFileDevice>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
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

// Descriptors 0 to 2 that were closed at the start and now hold /dev/null.
cli::ClosedStandardStreams closedStreams;

// Writes text to standard output, or says why it could not: status 0 or 1.
int WriteTextToStandardOutput(std::string_view text)
{
    try {
        if (closedStreams.output)
            throw std::runtime_error(std::strerror(EBADF));
        cli::WriteToDescriptor(STDOUT_FILENO, text);
    } catch (const std::runtime_error& error) {
        cli::PrintError(QStringLiteral("write error on standard output: ") + QString::fromUtf8(error.what()));
        return Failure;
    }
    return 0;
}

std::u16string_view View(const QString& text)
{
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

// Ctrl+C or a termination while a file is written (see stop_request.h).
std::atomic<bool> stopRequested = false;

// Where the output goes: the report block's lines through sink; the entries of a result line
// or of --lines straight to the descriptor behind it, by WriteEntriesInParallel.
struct OutputTarget {
    report::ByteSink& sink;
    int fd;
    const std::atomic<bool>* cancel = nullptr;
    std::function<void(std::uint64_t termsDone, std::uint64_t bytes)> progress;
};

// Writes the output the request asks for, generating the terms as it goes; returns the bytes
// written.
std::uint64_t WriteOutput(const OutputTarget& target, const cli::CliRequest& request,
    const engine::ComputeRequest& compute, std::uint64_t& termsDone)
{
    std::uint64_t bytes = 0;
    const auto progress = [&](std::uint64_t done, std::uint64_t written) {
        termsDone = done;
        if (target.progress)
            target.progress(done, written);
    };
    switch (request.output) {
    case cli::OutputKind::Result:
        // The result text as it is defined: "." alone when no term is selected.
        cli::WriteEntriesInParallel(
            target.fd, compute, engine::EntryLayout::CommaSeparated, bytes, target.cancel, progress);
        cli::WriteToDescriptor(target.fd, ".\n");
        return bytes + 2;
    case cli::OutputKind::Lines:
        cli::WriteEntriesInParallel(
            target.fd, compute, engine::EntryLayout::OnePerLine, bytes, target.cancel, progress);
        return bytes;
    case cli::OutputKind::TextBlock:
    case cli::OutputKind::RtfBlock:
        break;
    }
    const report::ResultEntryWriter writeEntries = [&](const std::function<void(std::string_view)>& put) {
        return engine::StreamResultEntries(compute.first, compute.second, compute.length, compute.displayOption,
            [&](std::string_view piece, std::uint64_t done) {
                termsDone = done;
                put(piece);
            });
    };
    const QList<report::ReportLine> lines
        = report::ReportBlockLines(request.firstText, request.secondText, request.lengthText, compute.displayOption);
    if (request.output == cli::OutputKind::TextBlock)
        report::WriteReportBlockText(target.sink, lines, writeEntries);
    else
        report::WriteReportBlockRtf(target.sink, lines, writeEntries);
    return target.sink.BytesTaken();
}

// A sink whose full buffers writer writes while the next is filled.
report::ByteSink OverlappedSink(cli::OverlappedWriter& writer)
{
    return report::ByteSink(
        [&writer](std::unique_ptr<char[]> full, std::size_t used) { return writer.Swap(std::move(full), used); },
        report::ByteSink::DefaultCapacity);
}

int WriteToStandardOutput(const cli::CliRequest& request, const engine::ComputeRequest& compute)
{
    if (closedStreams.output)
        return WriteTextToStandardOutput({});
    cli::WidenPipe(STDOUT_FILENO);
    std::uint64_t termsDone = 0;
    try {
        cli::OverlappedWriter writer([](std::string_view bytes) { cli::WriteToDescriptor(STDOUT_FILENO, bytes); },
            report::ByteSink::DefaultCapacity);
        report::ByteSink sink = OverlappedSink(writer);
        WriteOutput({sink, STDOUT_FILENO, nullptr, {}}, request, compute, termsDone);
        writer.Finish();
    } catch (const std::runtime_error& error) {
        cli::PrintError(QStringLiteral("write error on standard output: ") + QString::fromUtf8(error.what()));
        return Failure;
    }
    return 0;
}

int WriteToFile(const cli::CliRequest& request, const engine::ComputeRequest& compute)
{
    // Such a folder takes no new file, and the plain cause ("No such file") would mislead.
    if (const std::string kernel = cli::KernelFileSystemOf(request.outputFile); !kernel.empty()) {
        cli::PrintError(QStringLiteral("Cannot replace \"%1\": it is in the kernel's %2 file system")
                            .arg(cli::ArgumentFromBytes(request.outputFile), QString::fromStdString(kernel)));
        return Failure;
    }
    cli::CatchStopRequests(stopRequested);
    std::uint64_t termsDone = 0;
    std::optional<cli::ProgressLine> progress;
    if (::isatty(STDERR_FILENO))
        progress.emplace(compute.length < 0 ? 0 : std::uint64_t(compute.length) + 1);
    std::uint64_t bytes = 0;
    try {
        // The name's bytes as given: a path holds them as they are.
        report::ReplaceFile(cli::OutputPath(request.outputFile), [&](QFileDevice& file) {
            // Straight to the temporary file's descriptor (nothing goes through Qt's buffer),
            // so that a failure says why: Qt's message for a full disk is "Unknown error".
            const int fd = file.handle();
            cli::OverlappedWriter writer(
                [fd](std::string_view part) { cli::WriteToDescriptor(fd, part); }, report::ByteSink::DefaultCapacity);
            report::ByteSink sink = OverlappedSink(writer);
            sink.SetCancelFlag(&stopRequested);
            OutputTarget target {sink, fd, &stopRequested, {}};
            if (progress) {
                sink.SetProgress([&](std::uint64_t handedOn) { progress->Update(termsDone, handedOn); });
                target.progress = [&](std::uint64_t done, std::uint64_t written) { progress->Update(done, written); };
            }
            bytes = WriteOutput(target, request, compute, termsDone);
            writer.Finish();
        });
    } catch (const report::WriteCancelled&) {
        progress.reset();
        return cli::EndAfterStop();
    } catch (const std::runtime_error& error) {
        progress.reset();
        cli::PrintError(QString::fromUtf8(error.what()));
        return Failure;
    }
    if (progress)
        progress->Finish(termsDone, bytes);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    closedStreams = cli::OpenClosedStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(ProgramName));
    QCoreApplication::setApplicationVersion(QStringLiteral(TARVOLIN_VERSION));

    const cli::ParsedCommandLine parsed = cli::ParseCommandLine(cli::ProgramArguments(argc, argv));
    switch (parsed.action) {
    case cli::ParsedCommandLine::Action::ShowHelp:
        return WriteTextToStandardOutput(parsed.text.toStdString());
    case cli::ParsedCommandLine::Action::ShowVersion:
        return WriteTextToStandardOutput(std::string(ProgramName) + " " + TARVOLIN_VERSION + "\n");
    case cli::ParsedCommandLine::Action::UsageError:
        std::fprintf(stderr, "%s: %s; %s\n", ProgramName, cli::OneLine(parsed.text).toUtf8().constData(),
            cli::UsageHint().toUtf8().constData());
        return UsageFailure;
    case cli::ParsedCommandLine::Action::Run:
        break;
    }

    const cli::CliRequest& request = parsed.request;
    engine::ComputeCheckResult check;
    try {
        // The window's checks, in its order and with its messages. No memory check: the
        // output streams, so any length runs in the same small memory.
        check = engine::CheckComputeRequest(
            View(request.firstText), View(request.secondText), View(request.lengthText), request.displayItemIndex);
    } catch (const engine::ConversionError& error) {
        const std::u16string_view message = error.Utf16Message();
        cli::PrintError(
            cli::WithFullStop(QString(reinterpret_cast<const QChar*>(message.data()), qsizetype(message.size()))));
        return Failure;
    }
    if (check.stop != engine::ComputeStop::None) {
        // As the window's information box shows it: the text as it is.
        cli::PrintError(QString::fromStdU16String(check.message));
        return Failure;
    }
    try {
        return request.outputFile.empty() ? WriteToStandardOutput(request, check.request)
                                          : WriteToFile(request, check.request);
    } catch (const std::bad_alloc&) {
        cli::PrintError(QStringLiteral("out of memory"));
        return Failure;
    }
}
