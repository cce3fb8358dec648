#include "report/replaced_file.h"

#include "report/file_replace.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace report {

namespace {

// The length of the UTF-8 sequence at i, or 0 where the bytes are none (stray or missing
// continuation bytes, overlong forms, surrogates, beyond U+10FFFF).
std::size_t Utf8Length(std::string_view bytes, std::size_t i)
{
    const unsigned char first = static_cast<unsigned char>(bytes[i]);
    if (first < 0x80)
        return 1;
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if ((first & 0xe0) == 0xc0) {
        length = 2, code = first & 0x1f, least = 0x80;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3, code = first & 0x0f, least = 0x800;
    } else if ((first & 0xf8) == 0xf0) {
        length = 4, code = first & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() - i < length)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = code << 6 | (next & 0x3f);
    }
    if (code < least || code > 0x10ffff || (code >= 0xd800 && code < 0xe000))
        return 0;
    return length;
}

QString ErrnoText()
{
    return qt_error_string(errno);
}

// Six letters or digits for a temporary file's name.
std::string RandomSuffix()
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof Letters - 2);
    std::string suffix(6, 'x');
    for (char& letter : suffix)
        letter = Letters[pick(source)];
    return suffix;
}

} // namespace

std::filesystem::path FileSystemPath(const QString& path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

QString ReadablePath(const std::filesystem::path& path)
{
    const std::string_view bytes = path.native();
    QString text;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = Utf8Length(bytes, i);
        const unsigned char first = static_cast<unsigned char>(bytes[i]);
        const bool control = first < 0x20 || first == 0x7f
                          || (first == 0xc2 && length == 2 && static_cast<unsigned char>(bytes[i + 1]) < 0xa0);
        if (length == 0 || control) {
            text += QStringLiteral("\\x%1").arg(first, 2, 16, QLatin1Char('0'));
            ++i;
        } else {
            text += QString::fromUtf8(bytes.data() + i, qsizetype(length));
            i += length;
        }
    }
    return text;
}

ReplacedFile::ReplacedFile(const std::filesystem::path& path) : path_(path), target_(path)
{
    // Renaming a new file over a FIFO or a device node would replace the node itself (as
    // root, /dev/null for everyone), so only a regular file, or nothing yet, may stand at
    // the path. stat follows symbolic links and opens nothing, so a FIFO without a reader
    // cannot block us.
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            FailReplacing(path, "replace", QStringLiteral("it is not a regular file"));
        // Root may write anything, but a file without any write permission is meant to stay
        // as it is: it is refused for everyone, as Windows refuses a read-only file.
        if ((info.st_mode & 0222) == 0 || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0)
            FailReplacing(path, "create", QStringLiteral("Existing file %1 is not writable").arg(ReadablePath(path)));
        replaces_ = true;
        owner_ = info.st_uid;
        group_ = info.st_gid;
        mode_ = info.st_mode & 07777;
        // A link to a regular file is written through: the file it leads to is replaced
        // and the link stays.
        struct stat link {};
        if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
            char* resolved = ::realpath(path.c_str(), nullptr);
            if (!resolved)
                FailReplacing(path, "create", ErrnoText());
            target_ = resolved;
            std::free(resolved);
        }
    }
    // Named after the target's bytes with a random suffix, cut to fit the longest name a
    // folder takes. Private while it is written (the kept mode comes at the end); a new
    // file gets the usual mode, under the umask.
    constexpr std::size_t NameMax = 255;
    const std::string name = target_.filename().native();
    const std::string stem = name.substr(0, std::min(name.size(), NameMax - 7));
    for (int attempt = 0;; ++attempt) {
        temporary_ = target_.parent_path() / (stem + '.' + RandomSuffix());
        descriptor_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, replaces_ ? 0600 : 0666);
        if (descriptor_ >= 0)
            break;
        if (errno != EEXIST || attempt == 100) {
            const QString cause = ErrnoText();
            temporary_.clear(); // nothing of ours to remove
            FailReplacing(path, "create", cause);
        }
    }
}

ReplacedFile::~ReplacedFile()
{
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!committed_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
}

void ReplacedFile::Finish()
{
    if (replaces_) {
        // As root, the file goes back to its owner and group; others keep what they may
        // (a group of theirs), and the file is theirs.
        if (::fchown(descriptor_, owner_, group_) != 0 && ::fchown(descriptor_, uid_t(-1), group_) != 0) {
            // neither: the file is wholly theirs
        }
        // After chown, which clears set-user-ID bits; exactly the old mode, whatever the umask.
        if (::fchmod(descriptor_, mode_) != 0)
            FailReplacing(path_, "write", ErrnoText());
    }
    // The bytes are made durable before the rename, so that a crash just after it cannot
    // leave an empty file under the name. Closing reports what a network file system
    // could only say then.
    if (::fsync(descriptor_) != 0)
        FailReplacing(path_, "write", ErrnoText());
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (::close(descriptor) != 0)
        FailReplacing(path_, "write", ErrnoText());
}

void ReplacedFile::Commit()
{
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        FailReplacing(path_, "write", ErrnoText());
    committed_ = true;
    // The new name reaches the disk with the folder; a folder that cannot be synced (some
    // file systems) changes nothing about the file being there.
    const std::filesystem::path folder = target_.has_parent_path() ? target_.parent_path() : ".";
    const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor >= 0) {
        if (::fsync(descriptor) != 0) {
            // not on this file system
        }
        ::close(descriptor);
    }
}

} // namespace report
