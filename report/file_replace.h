#pragma once

#include <QByteArray>
#include <QString>

// Puts `contents` at `path` as a whole or not at all: the bytes go to a temporary file in the
// same folder, which is renamed over `path` only once everything is written. A file already
// at `path` stays untouched until then, and no part-written file is left behind. Something
// that is not a regular file at `path` (a folder, a FIFO, a device node, or a symbolic link
// to one of these) is refused and left as it is; a link to a regular file is written through.
// Throws std::runtime_error naming the path and the cause on any failure.
void ReplaceFile(const QString& path, const QByteArray& contents);
