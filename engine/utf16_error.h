#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// An error whose message is UTF-16 text, such as a field's text quoted whole. what() gives
// the message as UTF-8 for code that knows only std::exception, but a C string ends at the
// first NUL a pasted text may hold: Utf16Message() keeps every character.
class Utf16Error : public std::runtime_error {
public:
    explicit Utf16Error(std::u16string message);

    std::u16string_view Utf16Message() const noexcept { return *message_; }

private:
    // Shared, since copying an exception must not throw.
    std::shared_ptr<const std::u16string> message_;
};

} // namespace engine
