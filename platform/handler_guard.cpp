#include "platform/handler_guard.h"

#include "platform/message_boxes.h"

#include "engine/utf16_error.h"

#include <new>

namespace platform {

namespace {
QString OutOfMemoryMessage()
{
    return QStringLiteral("Out of memory");
}
} // namespace

QString InnermostErrorMessage(const std::exception& error)
{
    try {
        std::rethrow_if_nested(error);
    } catch (const std::exception& inner) {
        return InnermostErrorMessage(inner);
    } catch (...) {
        // A nested error of no known kind: the outer message is the best there is.
    }
    if (dynamic_cast<const std::bad_alloc*>(&error))
        return OutOfMemoryMessage();
    // Preferred to what(), which ends at the first NUL of a quoted text.
    if (const auto* utf16 = dynamic_cast<const engine::Utf16Error*>(&error)) {
        const std::u16string_view message = utf16->Utf16Message();
        return QString(reinterpret_cast<const QChar*>(message.data()), qsizetype(message.size()));
    }
    return QString::fromUtf8(error.what());
}

void ReportCurrentException()
{
    QString message;
    try {
        throw;
    } catch (const std::exception& error) {
        message = InnermostErrorMessage(error);
    } catch (...) {
        message = QStringLiteral("An unexpected error occurred");
    }
    try {
        ShowGeneralError(message);
    } catch (...) {
        // The report itself failed (memory, most likely): nothing more can be shown.
    }
}

} // namespace platform
