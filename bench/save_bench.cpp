// Save of the real main window's pane (offscreen) holding one report block of 10^6 or 10^7
// terms (about 12 and 120 MB of RTF): the streaming Save (the RTF made on a worker thread
// and written into the temporary file a buffer at a time, then synced and renamed) against
// a plain write and fsync of the same bytes from memory, and against the whole RTF built in
// memory first and then written as Save did before. extra_MB is the peak resident size
// during the case above what the process held before it (the peak is reset per case).
// Run with QT_QPA_PLATFORM=offscreen; the files go to the current directory's file system
// (TMPDIR is not used, as it may be a RAM disk).

#include "bench/main_window_bench.h"
#include "bench/process_memory.h"
#include "platform/edit.h"
#include "platform/rich_edit.h"
#include "report/file_replace.h"
#include "report/rtf_writer.h"
#include "ui/main_form.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace {

std::unique_ptr<ui::TForm1> gForm;
int gLength = 0;

// The pane holds one report block of `length` terms.
void FillPane(int length)
{
    if (gLength == length)
        return;
    gForm->RESolution->LinesClear();
    gForm->Edit3->setText(QString::number(length));
    gForm->Button1->click();
    QApplication::processEvents();
    gLength = length;
}

const QString SavePath = QDir::current().filePath(QStringLiteral("tarvolin-save-bench.rtf"));
const QString PlainPath = QDir::current().filePath(QStringLiteral("tarvolin-save-bench-plain.rtf"));

void Finish(benchmark::State& state, double before, qint64 bytes)
{
    state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
    state.counters["extra_MB"] = StatusMegabytes("VmHWM") - before;
    QFile::remove(SavePath);
    QFile::remove(PlainPath);
}

void StreamingSave(benchmark::State& state)
{
    FillPane(int(state.range(0)));
    malloc_trim(0);
    const double before = StatusMegabytes("VmRSS");
    ResetPeak();
    for (auto _ : state)
        gForm->RESolution->SaveToFile(report::FileSystemPath(SavePath));
    Finish(state, before, QFile(SavePath).size());
}

// The whole RTF in memory, then one safe replacement: Save before it streamed.
void WholeRtfThenWrite(benchmark::State& state)
{
    FillPane(int(state.range(0)));
    malloc_trim(0);
    const double before = StatusMegabytes("VmRSS");
    ResetPeak();
    for (auto _ : state)
        report::ReplaceFile(report::FileSystemPath(SavePath), report::DocumentToRtf(gForm->RESolution->Contents()));
    Finish(state, before, QFile(SavePath).size());
}

// The same bytes written from memory with write() and fsync(): the floor.
void PlainWriteAndSync(benchmark::State& state)
{
    FillPane(int(state.range(0)));
    const QByteArray bytes = report::DocumentToRtf(gForm->RESolution->Contents());
    malloc_trim(0);
    const double before = StatusMegabytes("VmRSS");
    ResetPeak();
    for (auto _ : state) {
        const int fd = ::open(PlainPath.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        qint64 done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.constData() + done, std::size_t(bytes.size() - done));
            if (n <= 0)
                break;
            done += n;
        }
        ::fsync(fd);
        ::close(fd);
    }
    Finish(state, before, bytes.size());
}

BENCHMARK(PlainWriteAndSync)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamingSave)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeRtfThenWrite)->Arg(1'000'000)->Arg(10'000'000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Big buffers always from mmap, so that a freed one goes back and each case's peak is its own.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    return RunBenchmarksOnMainWindow(argc, argv, gForm);
}
