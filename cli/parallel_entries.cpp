#include "cli/parallel_entries.h"

#include "cli/output.h"

#include "engine/generate_terms.h"
#include "report/byte_sink.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace cli {

namespace {

// Terms in a piece: about 800 kB of text, less than the pipe holds (WidenPipe).
constexpr std::uint64_t PieceTerms = std::uint64_t(1) << 16;
constexpr std::size_t LongestEntry = 13; // "-2147483648, "

} // namespace

bool WriteEntriesInParallel(int fd, const engine::ComputeRequest& request, engine::EntryLayout layout,
    std::uint64_t& bytes, const std::atomic<bool>* cancel,
    const std::function<void(std::uint64_t, std::uint64_t)>& progress)
{
    if (request.length < 0)
        return false;
    const std::uint64_t count = std::uint64_t(request.length) + 1;
    const std::uint64_t pieces = (count + PieceTerms - 1) / PieceTerms;
    std::mutex mutex;
    std::condition_variable turnChanged;
    std::uint64_t turn = 0; // the piece to be written next
    bool anyWritten = false;
    bool stop = false;
    std::exception_ptr failure;

    // Makes and writes pieces firstPiece, firstPiece + step, ...
    const auto work = [&](std::uint64_t firstPiece, std::uint64_t step) {
        try {
            std::string text;
            text.reserve(std::size_t(PieceTerms) * LongestEntry + 2);
            for (std::uint64_t piece = firstPiece; piece < pieces; piece += step) {
                const std::uint64_t from = piece * PieceTerms;
                const std::uint64_t size = std::min(PieceTerms, count - from);
                // Room for the ", " that joins the piece to what came before.
                text.assign(2, ' ');
                const engine::TermPair start = engine::TermsAt(request.first, request.second, from);
                const bool any = engine::StreamResultEntries(
                    start.term, start.next, static_cast<std::int32_t>(size - 1), request.displayOption,
                    [&](std::string_view part, std::uint64_t) { text.append(part); }, layout);
                std::unique_lock lock(mutex);
                turnChanged.wait(lock, [&] { return turn == piece || stop; });
                if (stop)
                    return;
                const bool joined = any && anyWritten && layout == engine::EntryLayout::CommaSeparated;
                lock.unlock();
                // The turn is this thread's until it passes it on: nothing else writes now.
                if (cancel && cancel->load())
                    throw report::WriteCancelled();
                if (any) {
                    if (joined)
                        text[0] = ',';
                    const std::string_view out = std::string_view(text).substr(joined ? 0 : 2);
                    WriteToDescriptor(fd, out);
                    bytes += out.size();
                }
                if (progress)
                    progress(from + size, bytes);
                lock.lock();
                anyWritten = anyWritten || any;
                turn = piece + 1;
                turnChanged.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            stop = true;
            turnChanged.notify_all();
        }
    };
    std::jthread other;
    try {
        other = std::jthread(work, 1, 2);
    } catch (const std::system_error&) {
        // No second thread (a limit on threads or on address space): all pieces in this one.
    }
    work(0, other.joinable() ? 2 : 1);
    if (other.joinable())
        other.join();
    if (failure)
        std::rethrow_exception(failure);
    return anyWritten;
}

} // namespace cli
