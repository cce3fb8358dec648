/*
 * Turns the three texts of a Compute click into a ComputeRequest, or into a stop reason with its
 * message. A text that does not convert leaves as an exception instead of a result.
 */
#include "engine/compute_checks.h"

#include "engine/text_to_integer.h"

namespace engine {

namespace {

constexpr std::int32_t MinimumLength = 4;

// The request keeps its defaults here, so its zeros are not converted input.
ComputeCheckResult Stop(ComputeStop stop, std::u16string_view message)
{
    ComputeCheckResult result;
    result.stop = stop;
    result.message = message;
    return result;
}

} // namespace

ComputeCheckResult CheckComputeRequest(
    std::u16string_view firstText, std::u16string_view secondText, std::u16string_view lengthText, int displayItemIndex)
{
    // Empty means no characters at all: blanks-only texts go on to fail the conversion.
    if (firstText.empty())
        return Stop(ComputeStop::FirstNumberEmpty, u"Please, input the first number to calculate the sequence");
    if (secondText.empty())
        return Stop(ComputeStop::SecondNumberEmpty, u"Please, input the second number to calculate the sequence");
    if (lengthText.empty())
        return Stop(ComputeStop::LengthEmpty, u"Please, input a Sequence length with a minimum value of 4");

    ComputeCheckResult result;
    result.request.first = TextToInteger(firstText);
    result.request.second = TextToInteger(secondText);
    result.request.length = TextToInteger(lengthText);
    // An index outside 0 to 2 becomes NoneSelected and does not stop the request.
    result.request.displayOption = DisplayOptionFromItemIndex(displayItemIndex);
    // Unlike the empty-field stops, this one keeps the converted values: "3" gives
    // LengthBelowMinimum with request.length 3.
    if (result.request.length < MinimumLength) {
        result.stop = ComputeStop::LengthBelowMinimum;
        result.message = u"Minimum Sequence Length required is 4";
    }
    return result;
}

} // namespace engine
