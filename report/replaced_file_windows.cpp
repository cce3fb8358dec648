#include "report/replaced_file.h"

#include "report/file_replace.h"

#include <QString>

#include <array>
#include <random>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace report {

namespace {

// The system's own words for the last error ("There is not enough space on the disk.").
QString LastErrorText()
{
    const DWORD code = GetLastError();
    wchar_t* buffer = nullptr;
    const DWORD length
        = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
            nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    QString text = length > 0 ? QString::fromWCharArray(buffer, qsizetype(length)).trimmed()
                              : QStringLiteral("Windows error %1").arg(code);
    LocalFree(buffer);
    return text;
}

HANDLE HandleOf(int descriptor)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
}

// A name Windows gives to a device in every folder (NUL, CON, COM1, "nul.txt", "con  "), or
// a path in the device namespace (\\.\): writing there would reach the device, and renaming
// over it cannot work, so such a path is never taken for a file.
bool NamesADevice(const std::filesystem::path& path)
{
    const std::wstring& text = path.native();
    if (text.size() >= 4 && (text[0] == L'\\' || text[0] == L'/') && (text[1] == L'\\' || text[1] == L'/')
        && text[2] == L'.' && (text[3] == L'\\' || text[3] == L'/'))
        return true;
    std::wstring name = path.filename().native();
    // The device is named by what comes before the first dot, trailing spaces and dots aside.
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && (name.back() == L' ' || name.back() == L'.'))
        name.pop_back();
    for (wchar_t& c : name)
        c = (c >= L'a' && c <= L'z') ? wchar_t(c - L'a' + L'A') : c;
    static constexpr std::array<std::wstring_view, 6> Plain = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const std::wstring_view device : Plain) {
        if (name == device)
            return true;
    }
    // COM1 to COM9 and LPT1 to LPT9, and the superscript digits Windows also takes.
    if (name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT"))) {
        const wchar_t digit = name[3];
        return (digit >= L'1' && digit <= L'9') || digit == L'\u00b9' || digit == L'\u00b2' || digit == L'\u00b3';
    }
    return false;
}

// Six letters or digits for a temporary file's name.
std::wstring RandomSuffix()
{
    static constexpr wchar_t Letters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::uniform_int_distribution<std::size_t> pick(0, std::size(Letters) - 2);
    std::wstring suffix(6, L'x');
    for (wchar_t& letter : suffix)
        letter = Letters[pick(source)];
    return suffix;
}

} // namespace

std::filesystem::path FileSystemPath(const QString& path)
{
    return std::filesystem::path(path.toStdWString());
}

QString ReadablePath(const std::filesystem::path& path)
{
    const std::wstring& units = path.native();
    QString text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = char16_t(units[i]);
        const bool high = unit >= 0xd800 && unit < 0xdc00;
        const bool low = unit >= 0xdc00 && unit < 0xe000;
        if (high && i + 1 < units.size() && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
            text += QChar(unit);
            text += QChar(char16_t(units[++i]));
        } else if (high || low) {
            text += QStringLiteral("\\x%1").arg(unsigned(unit), 4, 16, QLatin1Char('0'));
        } else if (unit < 0x20 || (unit >= 0x7f && unit < 0xa0)) {
            text += QStringLiteral("\\x%1").arg(unsigned(unit), 2, 16, QLatin1Char('0'));
        } else {
            text += QChar(unit);
        }
    }
    return text;
}

ReplacedFile::ReplacedFile(const std::filesystem::path& path) : path_(path), target_(path)
{
    if (NamesADevice(path))
        FailReplacing(path, "replace", QStringLiteral("it is not a regular file"));
    // Opened for attributes only (no data access), so that nothing it leads to is disturbed;
    // symbolic links are followed, as they are when the file is written.
    const HANDLE existing
        = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info {};
        const bool regular = GetFileType(existing) == FILE_TYPE_DISK && GetFileInformationByHandle(existing, &info)
                          && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
        std::wstring finalPath;
        if (regular) {
            // A link to a regular file is written through: the file it leads to is replaced
            // and the link stays.
            const DWORD attributes = GetFileAttributesW(path.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
                finalPath.resize(32768);
                const DWORD length = GetFinalPathNameByHandleW(
                    existing, finalPath.data(), DWORD(finalPath.size()), FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
                finalPath.resize(length > 0 && length < 32768 ? length : 0);
            }
        }
        CloseHandle(existing);
        if (!regular)
            FailReplacing(path, "replace", QStringLiteral("it is not a regular file"));
        // A read-only file is meant to stay as it is, and one that another program holds
        // without sharing it for writing cannot be replaced whole.
        const HANDLE writable = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) || writable == INVALID_HANDLE_VALUE) {
            if (writable != INVALID_HANDLE_VALUE)
                CloseHandle(writable);
            FailReplacing(path, "create", QStringLiteral("Existing file %1 is not writable").arg(ReadablePath(path)));
        }
        CloseHandle(writable);
        replaces_ = true;
        if (!finalPath.empty())
            target_ = finalPath;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        // Nothing at the path is fine; a missing folder or a refused access is not.
        FailReplacing(path, "create", LastErrorText());
    }
    // The rename is given whole paths: ReplaceFileW takes a bare name for a folder (Wine at
    // least), and the temporary file must lie in the target's folder.
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(target_, error);
    if (error)
        FailReplacing(path, "create", QString::fromStdString(error.message()));
    target_ = absolute;
    // Named after the target with a random suffix, cut to fit the longest name a folder takes.
    constexpr std::size_t NameMax = 255;
    const std::wstring name = target_.filename().native();
    const std::wstring stem = name.substr(0, std::min(name.size(), NameMax - 7));
    for (int attempt = 0;; ++attempt) {
        temporary_ = target_.parent_path() / (stem + L'.' + RandomSuffix());
        const HANDLE handle = CreateFileW(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            descriptor_ = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
            if (descriptor_ >= 0)
                break;
            CloseHandle(handle);
            DeleteFileW(temporary_.c_str());
            temporary_.clear();
            FailReplacing(path, "create", QStringLiteral("Too many open files"));
        }
        if (GetLastError() != ERROR_FILE_EXISTS || attempt == 100) {
            const QString cause = LastErrorText();
            temporary_.clear(); // nothing of ours to remove
            FailReplacing(path, "create", cause);
        }
    }
}

ReplacedFile::~ReplacedFile()
{
    if (descriptor_ >= 0)
        _close(descriptor_);
    if (!committed_ && !temporary_.empty())
        DeleteFileW(temporary_.c_str());
}

void ReplacedFile::Finish()
{
    // The bytes are made durable before the rename, so that a crash just after it cannot
    // leave an empty file under the name.
    if (!FlushFileBuffers(HandleOf(descriptor_)))
        FailReplacing(path_, "write", LastErrorText());
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (_close(descriptor) != 0)
        FailReplacing(path_, "write", LastErrorText());
}

void ReplacedFile::Commit()
{
    // Over an existing file, ReplaceFileW keeps that file's attributes and security
    // (its owner and permissions), as the POSIX side keeps owner, group and mode. Every
    // failure it reports with no backup file named leaves the old file under its name.
    // The new name reaches the disk before the call returns (MOVEFILE_WRITE_THROUGH).
    const bool done = replaces_ ? ReplaceFileW(target_.c_str(), temporary_.c_str(), nullptr,
                          REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr, nullptr)
                                : MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!done)
        FailReplacing(path_, "write", LastErrorText());
    committed_ = true;
}

} // namespace report
