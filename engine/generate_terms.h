#pragma once

#include "work_progress.h"

#include <cstdint>
#include <vector>

// The L + 1 terms of the two-seed additive sequence: term 0 is `first`, term 1 is `second`
// and every later term the sum of the two before it, wrapped modulo 2^32.
// A length below 1 gives the terms that exist (one for 0, none when negative).
// Throws std::bad_alloc when the list cannot be allocated. progress, if given, hears the
// number of terms made so far (and may stop the work).
std::vector<std::int32_t> GenerateTerms(
    std::int32_t first, std::int32_t second, std::int32_t length, const WorkProgress& progress = {});
