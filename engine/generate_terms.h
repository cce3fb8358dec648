#pragma once

#include "engine/work_progress.h"

#include <cstdint>
#include <vector>

namespace engine {

// The L + 1 terms of the two-seed additive sequence: term 0 is `first`, term 1 is `second`
// and every later term the sum of the two before it, wrapped modulo 2^32.
// A length below 1 gives the terms that exist (one for 0, none when negative).
// Throws std::bad_alloc when the list cannot be allocated. progress, if given, hears the
// number of terms made so far (and may stop the work).
std::vector<std::int32_t> GenerateTerms(
    std::int32_t first, std::int32_t second, std::int32_t length, const WorkProgress& progress = {});

// Terms `index` and `index` + 1 of that sequence, without making the ones before: a step
// (a, b) -> (b, a + b) is linear modulo 2^32, so its index-th power is taken by squaring.
// Lets a long sequence be made in pieces side by side.
struct TermPair {
    std::int32_t term = 0;
    std::int32_t next = 0;
};
TermPair TermsAt(std::int32_t first, std::int32_t second, std::uint64_t index);

} // namespace engine
