// The dialog's extension filters, without a display: what the list shows under each filter.
#include "platform/gtk_file_filter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GtkFileFilter, ExtensionIgnoresCaseAndNeedsTheDot) {
    struct Case {
        const char* name;
        const char* extension;
        bool matches;
    };
    // A match needs a dot right before the extension, in any letter case. kot.apng fails because
    // the character before png is not a dot, while .png matches with an empty stem. A non-UTF-8
    // byte before the dot does not prevent the match.
    const Case cases[] = {
        {"kot.png", "png", true},   {"KOT.PNG", "png", true},      {"zdjęcie.JpEg", "jpeg", true},
        {"b\xff.png", "png", true}, {"kot.png.txt", "png", false}, {"kotpng", "png", false},
        {".png", "png", true},      {"png", "png", false},         {"kot.apng", "png", false},
        {"", "png", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::has_extension(c.name, c.extension), c.matches) << c.name;
    }
}

// Fills in only the fields the filter reports it needs, as a listing would, and then asks the
// filter directly.
bool shown(GtkFileFilter* filter, const char* path, const char* display_name) {
    GtkFileFilterInfo info{};
    info.contains = gtk_file_filter_get_needed(filter);
    info.filename = path;
    info.display_name = display_name;
    return gtk_file_filter_filter(filter, &info) != FALSE;
}

TEST(GtkFileFilter, ImageFilterJudgesTheFileNameNotTheDisplayName) {
    GtkFileFilter* images = platform::make_gtk_filter({"Pliki obrazów", {"png", "bmp", "jpg"}});
    // A new filter is floating; ref_sink takes ownership, so the unref below frees it.
    g_object_ref_sink(images);
    EXPECT_STREQ(gtk_file_filter_get_name(images), "Pliki obrazów");
    EXPECT_TRUE(shown(images, "/tmp/KOT.BMP", "KOT.BMP"));
    EXPECT_TRUE(shown(images, "/tmp/x.jpg", "x.jpg"));
    // GTK's display name for a name that is not UTF-8 no longer ends in the extension.
    EXPECT_TRUE(shown(images, "/tmp/b\xff.png", "b\xef\xbf\xbd.png (invalid encoding)"));
    EXPECT_FALSE(shown(images, "/tmp/notatki.txt", "notatki.txt"));
    EXPECT_FALSE(shown(images, "/tmp/png/kot.jpeg", "kot.jpeg"));  // the folder does not count
    g_object_unref(images);

    // A single star as the pattern accepts every file, with or without an extension.
    GtkFileFilter* all = platform::make_gtk_filter({"Wszystkie pliki", {"*"}});
    g_object_ref_sink(all);
    EXPECT_TRUE(shown(all, "/tmp/notatki.txt", "notatki.txt"));
    EXPECT_TRUE(shown(all, "/tmp/bez_rozszerzenia", "bez_rozszerzenia"));
    g_object_unref(all);
}

}  // namespace
