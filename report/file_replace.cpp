#include "report/file_replace.h"

#include "report/byte_sink.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <stdexcept>

#ifdef Q_OS_UNIX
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

void ReplaceFile(const QString& path, const std::function<void(QFileDevice& file)>& write)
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
    // Renames over the target; on failure the temporary file goes and the target stays.
    if (!file.commit())
        Fail(path, QStringLiteral("write"), file.errorString());
}

void ReplaceFile(const QString& path, const QByteArray& contents)
{
    ReplaceFile(path, [&](QFileDevice& file) { WriteOrThrow(file, contents.constData(), contents.size()); });
}
