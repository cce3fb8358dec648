#pragma once

#include <QString>

namespace platform {

// The application's title: the caption of every information box and error report.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);

} // namespace platform
