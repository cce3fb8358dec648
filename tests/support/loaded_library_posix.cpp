/*
 * Searches the process's memory map for the library's file name.
 */
#include "tests/support/loaded_library.h"

#include <QFile>
#include <QRegularExpression>

namespace test_support {

bool LibraryLoaded(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    // [^/]* stays within one file name: for qjpeg, /libqjpeg.so.1 matches but /libqjpeg/other.so
    // does not.
    const QRegularExpression file(QStringLiteral("/lib%1[^/]*\\.so").arg(QRegularExpression::escape(name)));
    return file.match(QString::fromLocal8Bit(maps.readAll())).hasMatch();
}

} // namespace test_support
