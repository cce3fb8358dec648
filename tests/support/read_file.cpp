/*
 * Reads a file as raw bytes; a failed open gives the same empty result as an empty file.
 */
#include "tests/support/read_file.h"

#include <QFile>

namespace test_support {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace test_support
