/*
 * The base converts message to UTF-8 before the member moves it into shared storage.
 */
#include "engine/utf16_error.h"

#include "engine/utf8_from_utf16.h"

namespace engine {

Utf16Error::Utf16Error(std::u16string message)
    : std::runtime_error(Utf8FromUtf16(message)), message_(std::make_shared<const std::u16string>(std::move(message)))
{
}

} // namespace engine
