#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;
class QIODevice;

// Puts new contents at `path` as a whole or not at all: the bytes go to a temporary file in
// the same folder, which is synced and renamed over `path` only once everything is written.
// A file already at `path` stays untouched until then, and no part-written file is left
// behind. Something that is not a regular file at `path` (a folder, a FIFO, a device node,
// or a symbolic link to one of these) is refused and left as it is; a link to a regular file
// is written through. Throws std::runtime_error naming the path and the cause on any failure.

// The contents are written by `write` into the temporary file as they are made, so they are
// never held whole. `write` may also write to the file's handle() directly, if it writes
// nothing through the device itself. An exception from `write` drops the temporary file too: WriteCancelled
// comes out as it is, anything else as the failure to write `path`.
void ReplaceFile(const QString& path, const std::function<void(QFileDevice& file)>& write);

// The same with contents already in memory.
void ReplaceFile(const QString& path, const QByteArray& contents);

// Writes all of bytes to device, or throws std::runtime_error with the device's error.
void WriteOrThrow(QIODevice& device, const char* data, qint64 size);
