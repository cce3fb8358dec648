#pragma once

#include "engine/display_option.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

// Why a Compute ends early with an information box; None when it may go on.
enum class ComputeStop { None, FirstNumberEmpty, SecondNumberEmpty, LengthEmpty, LengthBelowMinimum };

struct ComputeRequest {
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t length = 0;
    DisplayOption displayOption = DisplayOption::All;
};

struct ComputeCheckResult {
    ComputeStop stop = ComputeStop::None;
    std::u16string message; // the information box text; empty for None
    ComputeRequest request; // converted values, once all three texts have converted
};

// The checks of a Compute click in their order: the three empty-field checks, then the
// conversions (the first text that does not convert throws ConversionError and the later
// ones are not looked at), then the minimum length of 4.
ComputeCheckResult CheckComputeRequest(std::u16string_view firstText, std::u16string_view secondText,
    std::u16string_view lengthText, int displayItemIndex);

} // namespace engine
