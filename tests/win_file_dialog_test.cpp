// The shell dialog's file types from our filters: one "*.ext" per extension, "*.*" for all.
#include <gtest/gtest.h>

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
