#pragma once

#include <QString>

#include <exception>
#include <utility>

namespace platform {

// Qt does not let an exception pass through its event loop, so every event handler runs
// its body through RunGuarded: an error that escapes the body ends the handler and is
// shown by the general error report, after which the program goes on.

// The message of the innermost error of a chain built with std::throw_with_nested.
QString InnermostErrorMessage(const std::exception& error);

// Shows the general error report for the exception currently being handled.
void ReportCurrentException();

template <typename Body>
void RunGuarded(Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        ReportCurrentException();
    }
}

} // namespace platform
