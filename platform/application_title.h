#pragma once

#include <QString>

// The application's title: the caption of every information box and error report.
QString ApplicationTitle();
void SetApplicationTitle(const QString& title);
