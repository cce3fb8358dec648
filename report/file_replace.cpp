#include "report/file_replace.h"

#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void Fail(const QString& path, const QString& what, const QString& cause) {
  throw std::runtime_error(
      QStringLiteral("Cannot %1 \"%2\": %3").arg(what, path, cause).toStdString());
}

}  // namespace

void ReplaceFile(const QString& path, const QByteArray& contents) {
  QSaveFile file(path);
  // Never fall back to writing in place: that could leave half a document under the name.
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) Fail(path, QStringLiteral("create"), file.errorString());
  if (file.write(contents) != contents.size()) {
    const QString cause = file.errorString();
    file.cancelWriting();
    Fail(path, QStringLiteral("write"), cause);
  }
  // Flushes, syncs and renames; on failure the temporary file is removed.
  if (!file.commit()) Fail(path, QStringLiteral("write"), file.errorString());
}
