#pragma once

#include <QByteArray>
#include <QString>

namespace test_support {

// A file's whole contents; empty when it cannot be opened.
QByteArray ReadFile(const QString& path);

} // namespace test_support
