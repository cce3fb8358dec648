#pragma once

#include <QString>

#include <filesystem>

namespace report {

// What replacing a file asks of the system, for ReplaceFile: one implementation per system
// (replaced_file_posix.cpp, replaced_file_windows.cpp). Paths are the system's own (bytes on
// POSIX, UTF-16 on Windows), never re-encoded. Every failure throws std::runtime_error through
// FailReplacing.

// Throws std::runtime_error: Cannot <what> "<path, readably>": <cause>.
[[noreturn]] void FailReplacing(const std::filesystem::path& path, const char* what, const QString& cause);

// The path as text for a message: what is UTF-8 (UTF-16 on Windows) as it is, any other
// byte and any control character as \xHH (a lone surrogate on Windows as \xHHHH).
QString ReadablePath(const std::filesystem::path& path);

// The file that takes the place of the one at a path: a temporary file beside its target,
// renamed over the target only by Commit; until then the target is untouched, and the
// temporary file goes when this does.
class ReplacedFile {
public:
    // Checks what stands at path and creates the temporary file. A symbolic link to a
    // regular file is followed; anything else that is not a regular file is refused (on
    // Windows also a device name such as NUL or COM1), and so is a file that we may not write
    // or that has no write permission for anyone (read-only on Windows).
    explicit ReplacedFile(const std::filesystem::path& path);
    ~ReplacedFile();
    ReplacedFile(const ReplacedFile&) = delete;
    ReplacedFile& operator=(const ReplacedFile&) = delete;

    // The temporary file's descriptor, open for writing.
    int Descriptor() const { return descriptor_; }
    // Gives the temporary file the owner, group and mode of the file it replaces, as far as
    // we may, and puts its contents on disk. (Windows keeps the replaced file's attributes and
    // security at Commit, through ReplaceFileW.)
    void Finish();
    // Renames the temporary file over the target.
    void Commit();

private:
    std::filesystem::path path_; // as the caller gave it, for messages
    std::filesystem::path target_; // the file renamed over: links followed
    std::filesystem::path temporary_;
    int descriptor_ = -1;
    bool replaces_ = false; // a file stands at the target, whose attributes are kept
    unsigned owner_ = 0;
    unsigned group_ = 0;
    unsigned mode_ = 0;
    bool committed_ = false;
};

} // namespace report
