#include "report/file_replace.h"

#include <QSaveFile>

#include <cerrno>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

[[noreturn]] void Fail(const QString& path, const QString& what, const QString& cause)
{
    throw std::runtime_error(QStringLiteral("Cannot %1 \"%2\": %3").arg(what, path, cause).toStdString());
}

} // namespace

void ReplaceFile(const QString& path, const QByteArray& contents)
{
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
    if (file.write(contents) != contents.size())
        failWriting(file.errorString());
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
