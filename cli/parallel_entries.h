#pragma once

#include "engine/compute_checks.h"
#include "engine/result_text.h"

#include <atomic>
#include <cstdint>
#include <functional>

namespace cli {

// The entries of the result text (StreamResultEntries' layout, from the first term to the
// last) written to descriptor fd by two threads: each makes every other piece of the
// sequence, starting from the piece's first terms (TermsAt), and writes it when its turn
// comes. So the making is shared by two cores and goes on while the other thread writes, in
// two pieces' memory. Returns whether any entry was selected and adds the bytes written to
// `bytes`. A set `cancel` is seen between pieces (WriteCancelled); progress, if given, hears
// the terms done and the bytes written after each piece, from the thread that wrote it but
// never from two at once. Throws what writing threw (see WriteToDescriptor).
bool WriteEntriesInParallel(int fd, const engine::ComputeRequest& request, engine::EntryLayout layout,
    std::uint64_t& bytes, const std::atomic<bool>* cancel = nullptr,
    const std::function<void(std::uint64_t termsDone, std::uint64_t bytes)>& progress = {});

} // namespace cli
