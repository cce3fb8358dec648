#include "report/file_replace.h"

#include "report/byte_sink.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

[[noreturn]] void Fail(const QString& path, const QString& what, const QString& cause)
{
    throw std::runtime_error(QStringLiteral("Cannot %1 \"%2\": %3").arg(what, path, cause).toStdString());
}

#ifdef Q_OS_UNIX
// Renaming a new file over a FIFO or a device node would replace the node itself (as root,
// /dev/null for everyone), so only a regular file, or nothing yet, may stand at the path.
// stat follows symbolic links: a link to a regular file is written through as before, one
// to a node is refused. Only the node's metadata is read: nothing opens it, so a FIFO
// without a reader cannot block us.
void RequireRegularFileOrNothing(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return; // nothing there yet (or unreachable, which creating the file will report)
    if (!S_ISREG(info.st_mode))
        Fail(path, QStringLiteral("replace"), QStringLiteral("it is not a regular file"));
}
#endif

} // namespace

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

void ReplaceFile(
    const QString& path, const std::function<void(QFileDevice& file)>& write, const std::atomic<bool>* cancel)
{
#ifdef Q_OS_UNIX
    RequireRegularFileOrNothing(path);
#endif
    QSaveFile file(path);
    // Never fall back to writing in place: that could leave half a document under the name.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        Fail(path, QStringLiteral("create"), file.errorString());
    // Drops the temporary file and reports why the write failed.
    const auto failWriting = [&](const QString& cause) {
        file.cancelWriting();
        Fail(path, QStringLiteral("write"), cause);
    };
    try {
        write(file);
    } catch (const WriteCancelled&) {
        file.cancelWriting();
        throw;
    } catch (const std::exception& error) {
        // The device's own error names the cause best (a full disk); other failures of the
        // writer speak for themselves.
        failWriting(file.error() != QFileDevice::NoError ? file.errorString() : QString::fromUtf8(error.what()));
    } catch (...) {
        file.cancelWriting();
        throw;
    }
    if (!file.flush())
        failWriting(file.errorString());
#ifdef Q_OS_UNIX
    // QSaveFile renames without syncing: make the bytes durable first, so that a crash just
    // after the rename cannot leave an empty file under the name.
    if (::fsync(file.handle()) != 0)
        failWriting(qt_error_string(errno));
#endif
    // A cancel that came while the last bytes were synced still keeps the old file.
    if (cancel && cancel->load()) {
        file.cancelWriting();
        throw WriteCancelled();
    }
    // Renames over the target; on failure the temporary file goes and the target stays.
    if (!file.commit())
        Fail(path, QStringLiteral("write"), file.errorString());
}

void ReplaceFile(const QString& path, const QByteArray& contents)
{
    ReplaceFile(path, [&](QFileDevice& file) { WriteOrThrow(file, contents.constData(), contents.size()); });
}
