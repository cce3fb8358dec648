// Safe file replacement on Windows (run under Wine by the Windows build): whole files or
// nothing, the old file kept on every failure, device names refused.

#include "report/file_replace.h"

#include <QFileDevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <windows.h>
// windows.h names its own ReplaceFile (a macro for ReplaceFileW): ours is meant here.
#undef ReplaceFile

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;

// Calls report::ReplaceFile with wide paths in a temporary folder that the fixture makes anew for
// each test. A test writes the earlier file directly, runs the replacement, and compares the
// bytes, the exact error text and the set of names in the folder. That set shows both a leftover
// temporary file and a file made by mistake under a device name. Reading and writing here are
// binary, since text mode on Windows would change line ends and hide a difference.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the file is closed when the statement ends and is not held open
// during the replacement.
void WriteAll(const fs::path& path, const std::string& contents)
{
    std::ofstream(path, std::ios::binary) << contents;
}

// Wide strings hold every Windows name unchanged, and a set makes the comparison independent of
// listing order.
std::set<std::wstring> Names(const fs::path& folder)
{
    std::set<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().wstring());
    return names;
}

class FileReplace : public testing::Test {
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    fs::path Folder() const { return fs::path(dir_.path().toStdWString()); }

    QTemporaryDir dir_;
};

TEST_F(FileReplace, WritesExactBytes)
{
    // Line feeds stay line feeds: nothing is written in text mode.
    const std::string contents = "{\\rtf1\\ansi\n\\par}\n\r\x00\xff";
    // The same name is used without an earlier file, over a longer one and over a shorter one. The
    // fourth name has characters outside the usual code pages, the last of them beyond U+FFFF and
    // so two wchar_t long.
    const struct {
        const wchar_t* name;
        const char* before; // nullptr: no file before
    } cases[] = {
        {L"pane.rtf", nullptr},
        {L"pane.rtf", "a much longer file than the new one, which must not show through at its end"},
        {L"pane.rtf", "old"},
        {L"Sp\u00e9cial \u2603 \U0001f600.txt", "old"},
        {L"no extension", nullptr},
    };
    for (const auto& c : cases) {
        const fs::path path = Folder() / c.name;
        SCOPED_TRACE(path.string());
        if (c.before)
            WriteAll(path, c.before);
        report::ReplaceFile(path, QByteArray(contents.data(), qsizetype(contents.size())));
        EXPECT_EQ(ReadAll(path), contents);
        EXPECT_EQ(Names(Folder()), std::set<std::wstring> {c.name}) << "a temporary file was left";
        // The next case must start in an empty folder: the listing above expects exactly one name.
        fs::remove(path);
    }
}

TEST_F(FileReplace, DevicesAndFoldersAreNoFiles)
{
    fs::create_directory(Folder() / L"folder");
    // Windows reserves device names in any letter case, with an extension, and with a space or dot
    // after the name. The rows cover these forms, a device path outside the folder, and a real
    // folder.
    const struct {
        fs::path path;
        const char* message; // what follows the path in the error
    } cases[] = {
        {Folder() / L"NUL", "it is not a regular file"},
        {Folder() / L"con", "it is not a regular file"},
        {Folder() / L"COM1", "it is not a regular file"},
        {Folder() / L"lpt9.rtf", "it is not a regular file"},
        {Folder() / L"nul .txt", "it is not a regular file"},
        {Folder() / L"Aux.", "it is not a regular file"},
        {L"\\\\.\\NUL", "it is not a regular file"},
        {Folder() / L"folder", "it is not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        try {
            report::ReplaceFile(c.path, QByteArray("text"));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            const std::string expected
                = "Cannot replace \"" + QString::fromStdWString(c.path.wstring()).toStdString() + "\": " + c.message;
            // Compares the whole text, so the path must appear as the caller gave it, letter case
            // and trailing dot included.
            EXPECT_EQ(error.what(), expected);
        }
        // No file may have been created under a device name, and the folder has to survive its own
        // case.
        EXPECT_EQ(Names(Folder()), std::set<std::wstring> {L"folder"});
    }
}

TEST_F(FileReplace, FailuresKeepWhatWasThere)
{
    const fs::path path = Folder() / L"kept.rtf";
    const std::string quoted = "\"" + QString::fromStdWString(path.wstring()).toStdString() + "\"";
    WriteAll(path, "the earlier save");

    // A writer that fails halfway.
    EXPECT_THROW(
        {
            try {
                report::ReplaceFile(path, [](QFileDevice& file) {
                    // Some bytes go out before the throw, so there is a partial new file that must
                    // not end up under the name.
                    file.write("the new start");
                    throw std::runtime_error("the disk went away");
                });
            } catch (const std::runtime_error& error) {
                EXPECT_EQ(error.what(), "Cannot write " + quoted + ": the disk went away");
                // EXPECT_THROW checks only the type. The text is therefore compared in this
                // handler, and the error is thrown on for the macro to see.
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(ReadAll(path), "the earlier save");
    EXPECT_EQ(Names(Folder()), std::set<std::wstring> {L"kept.rtf"});

    // A read-only file is meant to stay as it is.
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    try {
        report::ReplaceFile(path, QByteArray("new"));
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const std::runtime_error& error) {
        // The path occurs twice in this message, first in quotes and then without; substr takes
        // off the first and last character, the quotes.
        EXPECT_EQ(error.what(),
            "Cannot create " + quoted + ": Existing file " + quoted.substr(1, quoted.size() - 2) + " is not writable");
    }
    // Windows does not delete a file marked read-only, so the mark is taken off before the fixture
    // removes its folder.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadAll(path), "the earlier save");
    EXPECT_EQ(Names(Folder()), std::set<std::wstring> {L"kept.rtf"});

    // A folder that is not there.
    EXPECT_THROW(report::ReplaceFile(Folder() / L"missing" / L"new.rtf", QByteArray("new")), std::runtime_error);
    // Neither the missing folder nor a temporary file may have been created beside the kept one.
    EXPECT_EQ(Names(Folder()), std::set<std::wstring> {L"kept.rtf"});
}

} // namespace
