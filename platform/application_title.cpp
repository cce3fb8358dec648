/*
 * Keeps one title string for the whole program, empty until set, built at first use.
 */
#include "platform/application_title.h"

namespace platform {

namespace {
QString& TitleStorage()
{
    static QString title;
    return title;
}
} // namespace

QString ApplicationTitle()
{
    return TitleStorage();
}

void SetApplicationTitle(const QString& title)
{
    TitleStorage() = title;
}

} // namespace platform
