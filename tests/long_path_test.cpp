// Long paths on Windows: the "\\?\" form is handed to the system only where a path is too long
// for its plain calls, and files past 260 characters are created, asked about and removed.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/disk/long_path.hpp"

namespace fs = std::filesystem;

namespace {

std::wstring long_name(wchar_t c) {
    return std::wstring(100, c);
}

}  // namespace

TEST(LongPath, OnlyPathsTooLongForThePlainCallsGetTheLongForm) {
    const std::wstring tail = long_name(L'a') + L"\\" + long_name(L'b') + L"\\" + long_name(L'c');
    const struct {
        std::wstring given;
        std::wstring handed;
    } cases[] = {
        {L"okładka.png", L"okładka.png"},
        {LR"(C:\Users\ola\okładka.png)", LR"(C:\Users\ola\okładka.png)"},
        {L"C:\\" + tail + L"\\x.png", L"\\\\?\\C:\\" + tail + L"\\x.png"},
        // Separators and dots are resolved first: the long form is taken literally.
        {L"C:/" + long_name(L'a') + L"/./" + long_name(L'b') + L"/zz/../" + long_name(L'c') +
             L"/x.png",
         L"\\\\?\\C:\\" + tail + L"\\x.png"},
        {L"\\\\serwer\\udział\\" + tail, L"\\\\?\\UNC\\serwer\\udział\\" + tail},
        {L"\\\\?\\C:\\" + tail, L"\\\\?\\C:\\" + tail},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::system_path(fs::path(c.given)).native(), c.handed)
            << fs::path(c.given).string();
    }
    // A relative path is too long once the current folder is put before it.
    const fs::path relative(long_name(L'd') + L"\\" + long_name(L'e') + L"\\" + long_name(L'f'));
    EXPECT_EQ(files::system_path(relative).native(),
              L"\\\\?\\" + (fs::current_path() / relative).make_preferred().native());
}

TEST(LongPath, AFileDeepPast260CharactersIsMadeAndAskedAbout) {
    const fs::path root = fs::temp_directory_path() / L"lq_long_path_test";
    std::vector<fs::path> folders{root};
    for (const wchar_t c : {L'f', L'g', L'h'}) {
        folders.push_back(folders.back() / long_name(c));
    }
    const fs::path file = folders.back() / L"żółw.png";
    // By hand, deepest first: the library's remove_all does not reach that deep.
    const auto remove = [&] {
        DeleteFileW(files::system_path(file).c_str());
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            RemoveDirectoryW(files::system_path(*it).c_str());
        }
    };
    remove();
    for (const fs::path& folder : folders) {
        ASSERT_TRUE(CreateDirectoryW(files::system_path(folder).c_str(), nullptr))
            << GetLastError();
    }
    ASSERT_GT(file.native().size(), 300U);
    std::error_code ec;
    EXPECT_EQ(files::path_status(file, ec).type(), fs::file_type::not_found);
    EXPECT_FALSE(ec);
    const HANDLE h = CreateFileW(files::system_path(file).c_str(), GENERIC_WRITE, 0, nullptr,
                                 CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << GetLastError();
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "12345", 5, &written, nullptr));
    CloseHandle(h);
    EXPECT_EQ(files::path_status(file, ec).type(), fs::file_type::regular);
    EXPECT_EQ(files::path_symlink_status(folders.back(), ec).type(), fs::file_type::directory);
    EXPECT_EQ(files::path_file_size(file, ec), 5U);
    EXPECT_FALSE(ec);
    EXPECT_TRUE(files::path_remove(file, ec)) << ec.message();
    EXPECT_EQ(files::path_status(file, ec).type(), fs::file_type::not_found);
    // A file already gone is no error, as for std::filesystem::remove.
    EXPECT_FALSE(files::path_remove(file, ec));
    EXPECT_FALSE(ec) << ec.message();
    remove();
    EXPECT_EQ(files::path_status(root, ec).type(), fs::file_type::not_found);
}
