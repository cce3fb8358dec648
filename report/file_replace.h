#pragma once

#include <QByteArray>
#include <QString>

// Puts `contents` at `path` as a whole or not at all: the bytes go to a temporary file in the
// same folder, which is renamed over `path` only once everything is written. A file already
// at `path` stays untouched until then, and no part-written file is left behind.
// Throws std::runtime_error naming the path and the cause on any failure.
void ReplaceFile(const QString& path, const QByteArray& contents);
