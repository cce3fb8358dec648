#pragma once

#include <cstddef>

namespace engine_internal {

// Asks the kernel to back the 2 MiB-aligned interior of a fresh buffer with huge pages.
// First touch of 4 KiB pages costs seconds per GiB here; huge pages cut that about tenfold.
// Only a hint: does nothing for small buffers or where the system has no such call.
void AdviseHugePages(void* begin, std::size_t bytes) noexcept;

}  // namespace engine_internal
