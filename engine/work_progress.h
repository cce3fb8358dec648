#pragma once

#include <cstdint>
#include <exception>
#include <functional>

namespace engine {

// Long work reports how far it is through a WorkProgress: called every few million items
// with the items done so far. The caller's function may throw WorkCancelled to stop the
// work; whatever the work allocated is then released as the exception passes.
using WorkProgress = std::function<void(std::uint64_t done)>;

// Thrown when the user cancelled a piece of work: not a failure, so nothing reports it.
class WorkCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// Items between two progress reports: a few milliseconds of the engine's work.
inline constexpr std::uint64_t ProgressInterval = std::uint64_t(1) << 20;

} // namespace engine
