#pragma once

#include <sys/resource.h>

namespace test_support {

// Makes writes beyond `bytes` fail in this process with EFBIG while it lives (0 leaves the
// limit alone): a real write error, as on a full disk, that root is subject to as well,
// unlike permission bits. The signal the kernel would send instead is ignored meanwhile.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    // Whether the limit was set.
    bool Active() const { return active_; }

private:
    rlimit saved_ {};
    void (*previousHandler_)(int) = nullptr;
    bool active_ = false;
};

} // namespace test_support
