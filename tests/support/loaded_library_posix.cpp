#include "loaded_library.h"

#include <QFile>
#include <QRegularExpression>

bool LibraryLoaded(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("cannot read /proc/self/maps");
    const QRegularExpression file(QStringLiteral("/lib%1[^/]*\\.so").arg(QRegularExpression::escape(name)));
    return file.match(QString::fromLocal8Bit(maps.readAll())).hasMatch();
}
