#include "engine/generate_terms.h"

#include <cstddef>

namespace engine {

static_assert(sizeof(std::size_t) >= 8, "2^31 terms need a 64-bit size type");

std::vector<std::int32_t> GenerateTerms(
    std::int32_t first, std::int32_t second, std::int32_t length, const WorkProgress& progress)
{
    std::vector<std::int32_t> terms;
    if (length < 0)
        return terms;
    // Up to 2^31 terms: the count does not fit a signed 32-bit integer.
    const std::uint64_t count = static_cast<std::uint64_t>(length) + 1;
    terms.reserve(count);

    terms.push_back(first);
    if (count == 1)
        return terms;
    terms.push_back(second);
    // Unsigned sums wrap modulo 2^32 without undefined behaviour; the conversion back to
    // int32 is the two's complement reduction.
    std::uint32_t previous = static_cast<std::uint32_t>(first);
    std::uint32_t current = static_cast<std::uint32_t>(second);
    // In stretches between progress reports; the loop inside stays as tight as one without.
    for (std::uint64_t from = 2; from < count; from += ProgressInterval) {
        const std::uint64_t to = count - from > ProgressInterval ? from + ProgressInterval : count;
        for (std::uint64_t i = from; i < to; ++i) {
            const std::uint32_t next = previous + current;
            terms.push_back(static_cast<std::int32_t>(next));
            previous = current;
            current = next;
        }
        if (progress)
            progress(to);
    }
    return terms;
}

TermPair TermsAt(std::int32_t first, std::int32_t second, std::uint64_t index)
{
    // The step as the matrix [[0, 1], [1, 1]] on (a, b); unsigned arithmetic wraps as the
    // terms do.
    struct Matrix {
        std::uint32_t a, b, c, d;
    };
    const auto times = [](const Matrix& x, const Matrix& y) {
        return Matrix {x.a * y.a + x.b * y.c, x.a * y.b + x.b * y.d, x.c * y.a + x.d * y.c, x.c * y.b + x.d * y.d};
    };
    Matrix power {1, 0, 0, 1};
    for (Matrix step {0, 1, 1, 1}; index != 0; index >>= 1, step = times(step, step))
        if (index & 1)
            power = times(power, step);
    const auto a = static_cast<std::uint32_t>(first);
    const auto b = static_cast<std::uint32_t>(second);
    return {static_cast<std::int32_t>(power.a * a + power.b * b), static_cast<std::int32_t>(power.c * a + power.d * b)};
}

} // namespace engine
