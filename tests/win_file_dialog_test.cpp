// The shell dialogs without showing them: the file types from our filters, one "*.ext" per
// extension and "*.*" for all, and the folder a save dialog starts in.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/win_file_dialog.hpp"

TEST(WinFileDialog, FilterSpecsListEveryPatternInOrder) {
    const struct {
        platform::FileFilter filter;
        const wchar_t* patterns;
    } cases[] = {
        {{"Obrazy", {"png", "bmp", "jpg", "jpeg"}}, L"*.png;*.bmp;*.jpg;*.jpeg"},
        {{"PNG", {"png"}}, L"*.png"},
        {{"Wszystkie pliki", {"*"}}, L"*.*"},
        {{"Puste", {}}, L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::filter_patterns(c.filter), c.patterns) << c.filter.name;
    }
}

// The save dialog starts in a folder that is there: the shell's Pictures folder, or the profile.
TEST(WinFileDialog, PicturesFolderIsAFolderOnDisk) {
    platform::WinFileDialog dialog(nullptr);
    const std::filesystem::path folder = dialog.pictures_folder();
    EXPECT_TRUE(std::filesystem::is_directory(folder)) << folder.string();
}
