#pragma once

#include <QByteArray>
#include <QString>

// A file's whole contents; empty when it cannot be opened.
QByteArray ReadFile(const QString& path);
