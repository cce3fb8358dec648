// What Windows reads from our two executables themselves (run under Wine by the Windows build):
// the icon MAINICON, a version record with the project's version, and the manifest asking for
// common controls 6.0.0.0 and no elevation, each with the committed file's bytes.

#include <gtest/gtest.h>

#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Resource(HMODULE module, const wchar_t* name, const wchar_t* type)
{
    const HRSRC found = FindResourceW(module, name, type);
    if (!found)
        return {};
    const HGLOBAL loaded = LoadResource(module, found);
    const char* bytes = static_cast<const char*>(LockResource(loaded));
    return bytes ? std::string(bytes, SizeofResource(module, found)) : std::string();
}

TEST(ExecutableResources, IconVersionAndManifest)
{
    const std::string manifest = ReadAll(WINDOWS_RESOURCES_DIR "/tarvolin.manifest");
    ASSERT_NE(manifest.find("asInvoker"), std::string::npos);
    for (const char* program : {TARVOLIN_EXE, TARVOLIN_CLI_EXE}) {
        SCOPED_TRACE(program);
        const HMODULE module
            = LoadLibraryExA(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(module, nullptr);
        // The icon group and as many images as the .ico holds (its header's count).
        const std::string group = Resource(module, L"MAINICON", MAKEINTRESOURCEW(14)); // RT_GROUP_ICON
        const std::string ico = ReadAll(WINDOWS_RESOURCES_DIR "/mainicon.ico");
        ASSERT_GE(group.size(), 6u);
        ASSERT_GE(ico.size(), 6u);
        EXPECT_EQ(group.substr(0, 6), ico.substr(0, 6)) << "reserved, type and image count";
        EXPECT_EQ(Resource(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), manifest); // RT_MANIFEST
        FreeLibrary(module);

        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(program, &ignored);
        ASSERT_GT(size, 0u);
        std::vector<char> info(size);
        ASSERT_TRUE(GetFileVersionInfoA(program, 0, size, info.data()));
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT fixedSize = 0;
        ASSERT_TRUE(VerQueryValueA(info.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize));
        const std::string version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "."
                                  + std::to_string(LOWORD(fixed->dwFileVersionMS)) + "."
                                  + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "."
                                  + std::to_string(LOWORD(fixed->dwFileVersionLS));
        EXPECT_EQ(version, PROJECT_VERSION);
        char* product = nullptr;
        UINT productSize = 0;
        ASSERT_TRUE(VerQueryValueA(
            info.data(), "\\StringFileInfo\\040904E4\\ProductName", reinterpret_cast<void**>(&product), &productSize));
        EXPECT_STREQ(product, "Tarvolin");
    }
}

} // namespace
