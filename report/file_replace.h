#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string_view>

class QFileDevice;
class QIODevice;

namespace report {

// Puts new contents at `path` as a whole or not at all: the bytes go to a temporary file in
// the same folder, which is synced and renamed over `path` only once everything is written.
// A file already at `path` stays untouched until then, and no part-written file is left
// behind; the new file keeps the old one's owner, group and mode (owner and group as far as
// we may change them). Something that is not a regular file at `path` (a folder, a FIFO, a
// device node, or a symbolic link to one of these) is refused and left as it is; a link to a
// regular file is written through. A file without any write permission is refused as not
// writable, for root too. The path is the system's own (bytes on Linux), used as it is.
// Throws std::runtime_error naming the path (readably, see ReadablePath) and the cause on
// any failure.

// The contents are written by `write` into the temporary file as they are made, so they are
// never held whole. `write` may also write to the file's handle() directly, if it writes
// nothing through the device itself. An exception from `write` drops the temporary file too: WriteCancelled
// comes out as it is, anything else as the failure to write `path`. A `cancel` flag set by
// the time the file is synced (after the last write, during the sync) also drops it, and
// WriteCancelled comes out: until the rename, a cancel keeps what was at `path`.
void ReplaceFile(const std::filesystem::path& path, const std::function<void(QFileDevice& file)>& write,
    const std::atomic<bool>* cancel = nullptr);

// The same with contents already in memory.
void ReplaceFile(const std::filesystem::path& path, const QByteArray& contents);

// A path that Qt gives as text (a dialog's), as the system names the file: on Linux the bytes
// of QFile::encodeName, on Windows its UTF-16. Converted once, where the text comes in.
std::filesystem::path FileSystemPath(const QString& path);

// Writes all of bytes to device, or throws std::runtime_error with the device's error.
void WriteOrThrow(QIODevice& device, const char* data, qint64 size);

// Writes bytes at the end of a file being written (by ReplaceFile) and has the system start
// putting them on disk at once, waiting until what was written more than a few megabytes
// before them is there: the writing and the disk go on side by side, and the final sync
// finds at most those few megabytes to write, so it is short and a cancel during it waits
// for little.
void WriteThrough(QFileDevice& file, std::string_view bytes);

} // namespace report
