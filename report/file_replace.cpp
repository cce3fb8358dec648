#include "report/file_replace.h"

#include "report/byte_sink.h"
#include "report/replaced_file.h"

#include <QFile>

#include <stdexcept>

#ifdef Q_OS_LINUX
#include <fcntl.h>
#endif

namespace report {

void FailReplacing(const std::filesystem::path& path, const char* what, const QString& cause)
{
    throw std::runtime_error(
        QStringLiteral("Cannot %1 \"%2\": %3").arg(QString::fromLatin1(what), ReadablePath(path), cause).toStdString());
}

void WriteOrThrow(QIODevice& device, const char* data, qint64 size)
{
    if (device.write(data, size) != size)
        throw std::runtime_error(device.errorString().toStdString());
}

void WriteThrough(QFileDevice& file, std::string_view bytes)
{
    WriteOrThrow(file, bytes.data(), qint64(bytes.size()));
#ifdef Q_OS_LINUX
    if (!file.flush())
        throw std::runtime_error(file.errorString().toStdString());
    const int fd = file.handle();
    const off64_t end = file.pos();
    const off64_t start = end - off64_t(bytes.size());
    // Only a head start for the final fsync, which stays the one that counts: failures here
    // (a file system that does not support it) change nothing.
    ::sync_file_range(fd, start, off64_t(bytes.size()), SYNC_FILE_RANGE_WRITE);
    // Waiting for each piece in turn would pay the disk's latency per piece: only what lies
    // further back than a few pieces is waited for.
    constexpr off64_t InFlight = off64_t(8) << 20;
    if (start > InFlight)
        ::sync_file_range(
            fd, 0, start - InFlight, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
#endif
}

void ReplaceFile(const std::filesystem::path& path, const std::function<void(QFileDevice& file)>& write,
    const std::atomic<bool>* cancel)
{
    ReplacedFile replaced(path);
    // Declared after `replaced`, so that it lets go of the descriptor first.
    QFile file;
    if (!file.open(replaced.Descriptor(), QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
        FailReplacing(path, "create", file.errorString());
    // The temporary file goes with `replaced`, whatever stops the writing.
    try {
        write(file);
    } catch (const WriteCancelled&) {
        throw;
    } catch (const std::exception& error) {
        // The device's own error names the cause best (a full disk); other failures of the
        // writer speak for themselves.
        FailReplacing(
            path, "write", file.error() != QFileDevice::NoError ? file.errorString() : QString::fromUtf8(error.what()));
    }
    if (!file.flush())
        FailReplacing(path, "write", file.errorString());
    file.close();
    replaced.Finish();
    // A cancel that came while the last bytes were synced still keeps the old file.
    if (cancel && cancel->load())
        throw WriteCancelled();
    // Renames over the target; on failure the temporary file goes and the target stays.
    replaced.Commit();
}

void ReplaceFile(const std::filesystem::path& path, const QByteArray& contents)
{
    ReplaceFile(path, [&](QFileDevice& file) { WriteOrThrow(file, contents.constData(), contents.size()); });
}

} // namespace report
