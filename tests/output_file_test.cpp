// Output file of a hide: its name, PNG encoding checked through libspng, and a write that never
// replaces a file and leaves nothing behind when it fails.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <spng.h>
#ifndef _WIN32
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "catalogue/outcomes.hpp"
#include "files/disk/long_path.hpp"
#include "files/output/output_file.hpp"
#include "files/read/image_reader.hpp"
#include "files/write/png_writer.hpp"
#include "support/spng_decode.hpp"

namespace {

// A write's failure text, or nothing when it succeeded.
std::optional<std::string> failure(const files::WriteResult& written) {
    return written ? std::nullopt
                   : std::optional<std::string>(catalogue::write_error_text(written.error()));
}

namespace fs = std::filesystem;
using base::PixelBuffer;
using base::PixelBytes;

// ---- Images ----

PixelBuffer noise(std::uint32_t w, std::uint32_t h, std::uint32_t seed, bool opaque = true) {
    PixelBuffer p{w, h, PixelBytes(std::size_t{4} * w * h)};
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < p.data.size(); ++i) {
        p.data[i] = (opaque && i % 4 == 3) ? 255 : static_cast<std::uint8_t>(rng());
    }
    return p;
}

// Smooth colour gradients with a little noise, like a photo.
PixelBuffer photo(std::uint32_t w, std::uint32_t h) {
    PixelBuffer p{w, h, PixelBytes(std::size_t{4} * w * h)};
    std::mt19937 rng(3);
    std::size_t i = 0;
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            const double light = 120 + 80 * std::sin(x / 40.0 + y / 70.0);
            p.data[i++] = static_cast<std::uint8_t>(light + rng() % 3);
            p.data[i++] = static_cast<std::uint8_t>(light * 0.8 + y % 7);
            p.data[i++] = static_cast<std::uint8_t>(255 - light);
            p.data[i++] = 255;
        }
    }
    return p;
}

// Opaque, fully transparent and partly transparent areas, with colour under alpha 0 that must
// survive as written.
PixelBuffer with_transparency(std::uint32_t w, std::uint32_t h) {
    PixelBuffer p = noise(w, h, 11);
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            p.data[4 * (std::size_t{y} * w + x) + 3] =
                x < w / 3 ? 0 : (x < 2 * w / 3 ? static_cast<std::uint8_t>(x * 7 + y) : 255);
        }
    }
    return p;
}

// Rows that repeat or step evenly, so that Up and Sub beat the others on some rows.
PixelBuffer stripes(std::uint32_t w, std::uint32_t h) {
    PixelBuffer p{w, h, PixelBytes(std::size_t{4} * w * h)};
    for (std::uint32_t y = 0; y < h; ++y) {
        for (std::uint32_t x = 0; x < w; ++x) {
            for (std::uint32_t c = 0; c < 4; ++c) {
                p.data[4 * (std::size_t{y} * w + x) + c] =
                    static_cast<std::uint8_t>(y < h / 2 ? (x * 3 + c * 50) : (x * x + y / 4));
            }
        }
    }
    return p;
}

// ---- PNG inspection ----

std::uint32_t crc32_reference(const std::uint8_t* p, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc >> 1) ^ (0xEDB88320U & (0U - (crc & 1U)));
        }
    }
    return ~crc;
}

std::uint32_t be32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

struct Chunk {
    std::string type;
    std::vector<std::uint8_t> data;
};

// Splits a PNG into chunks, failing the test on a bad signature, length or CRC.
std::vector<Chunk> chunks_of(const std::vector<std::uint8_t>& png) {
    static constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> out;
    if (png.size() < 8 || !std::equal(SIGNATURE, SIGNATURE + 8, png.begin())) {
        ADD_FAILURE() << "no PNG signature";
        return out;
    }
    std::size_t pos = 8;
    while (pos < png.size()) {
        if (png.size() - pos < 12 || png.size() - pos - 12 < be32(&png[pos])) {
            ADD_FAILURE() << "chunk runs past the end at " << pos;
            return out;
        }
        const std::uint32_t len = be32(&png[pos]);
        Chunk c{std::string(png.begin() + pos + 4, png.begin() + pos + 8),
                std::vector<std::uint8_t>(png.begin() + pos + 8, png.begin() + pos + 8 + len)};
        EXPECT_EQ(be32(&png[pos + 8 + len]), crc32_reference(&png[pos + 4], 4 + len))
            << "CRC of " << c.type;
        out.push_back(std::move(c));
        pos += 12 + len;
    }
    return out;
}

// RGBA8 as libspng decodes it, without gamma correction; empty on a decoding error.
using test_support::spng_decode;

// The filter type byte of every row, read from the inflated IDAT stream.
std::vector<std::uint8_t> row_filters(const std::vector<Chunk>& chunks, const PixelBuffer& p) {
    std::vector<std::uint8_t> zlib;
    for (const auto& c : chunks) {
        if (c.type == "IDAT") {
            zlib.insert(zlib.end(), c.data.begin(), c.data.end());
        }
    }
    const std::size_t stride = std::size_t{4} * p.width + 1;
    std::vector<std::uint8_t> raw(stride * p.height);
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    const auto rc =
        libdeflate_zlib_decompress(d, zlib.data(), zlib.size(), raw.data(), raw.size(), nullptr);
    libdeflate_free_decompressor(d);
    EXPECT_EQ(rc, LIBDEFLATE_SUCCESS);
    std::vector<std::uint8_t> filters;
    for (std::size_t y = 0; y < p.height; ++y) {
        filters.push_back(raw[y * stride]);
    }
    return filters;
}

std::vector<std::uint8_t> pixels_of(const PixelBuffer& p) {
    return {p.data.begin(), p.data.end()};
}

// ---- Output name and display texts ----

// A path as UTF-8, whatever the system's native encoding.
std::string utf8(const fs::path& p) {
    const std::u8string text = p.u8string();
    return {text.begin(), text.end()};
}

#ifdef _WIN32
// Windows names are UTF-16: Polish letters and lone surrogates keep their units.
TEST(OutputPath, BesideTheCoverWithStemAndSuffix) {
    const struct {
        const wchar_t* cover;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\Obrazy\\kot.png", L"C:\\Obrazy\\kot_lumenquill.png"},
        {L"C:\\Zdjęcia\\żółw.JPG", L"C:\\Zdjęcia\\żółw_lumenquill.png"},
        {L"C:\\Obrazy\\", L"C:\\Obrazy\\obraz_lumenquill.png"},
        {L"kot.png", L".\\kot_lumenquill.png"},
        {L"C:\\d\\k\xD800t.png", L"C:\\d\\k\xD800t_lumenquill.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::output_path_for(c.cover).native(), c.expected) << utf8(c.cover);
    }
}

TEST(DisplayText, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(files::file_display_name(L"C:\\zdjęcia\\k\xDC00t.png", "obraz"),
              "k\xEF\xBF\xBDt.png");
    EXPECT_EQ(files::file_display_name(L"C:\\zdjęcia\\żółw.png", "obraz"), "żółw.png");
    EXPECT_EQ(files::file_display_name(L"C:\\zdjęcia\\", "obraz"), "obraz");
    EXPECT_EQ(files::path_display_text(L"C:\\\xD83D\xDE00\\kot.png"), "C:\\😀\\kot.png");
}
#else
TEST(OutputPath, BesideTheCoverWithStemAndSuffix) {
    const struct {
        const char* cover;
        const char* expected;
    } cases[] = {
        {"/Obrazy/kot.png", "/Obrazy/kot_lumenquill.png"},
        {"/Obrazy/kot.jpeg", "/Obrazy/kot_lumenquill.png"},
        {"/Obrazy/kot.BMP", "/Obrazy/kot_lumenquill.png"},
        {"/Obrazy/a.b.png", "/Obrazy/a.b_lumenquill.png"},
        {"/Obrazy/kot_lumenquill.png", "/Obrazy/kot_lumenquill_lumenquill.png"},
        {"/Obrazy/kot", "/Obrazy/kot_lumenquill.png"},
        {"/Obrazy/kot.", "/Obrazy/kot_lumenquill.png"},
        {"/Obrazy/.kot", "/Obrazy/.kot_lumenquill.png"},
        {"/Obrazy/..", "/Obrazy/.._lumenquill.png"},
        {"/Obrazy/", "/Obrazy/obraz_lumenquill.png"},
        {"kot.png", "./kot_lumenquill.png"},
        {"", "./obraz_lumenquill.png"},
        // Names that are not valid UTF-8 keep their bytes, in the folder and in the stem.
        {"/Obrazy/k\xF3t.png", "/Obrazy/k\xF3t_lumenquill.png"},
        {"/d\xFF/kot.png", "/d\xFF/kot_lumenquill.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::output_path_for(c.cover).native(), c.expected) << c.cover;
    }
}

TEST(DisplayText, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(files::file_display_name("/zdjęcia/k\xF3t.png", "obraz"), "k\xEF\xBF\xBDt.png");
    EXPECT_EQ(files::file_display_name("/zdjęcia/kot.png", "obraz"), "kot.png");
    EXPECT_EQ(files::file_display_name("/zdjęcia/", "obraz"), "obraz");
    EXPECT_EQ(files::file_display_name("", "plik.txt"), "plik.txt");
    EXPECT_EQ(files::path_display_text("/d\xFF\xFE/kot.png"), "/d\xEF\xBF\xBD\xEF\xBF\xBD/kot.png");
}
#endif

// The readers know an image by its extension: a name typed without ".png" would give a PNG
// that neither program opens again.
TEST(OutputPath, SavedNamesEndInPng) {
    const struct {
        const char* chosen;
        const char* expected;
    } cases[] = {
        {"/Obrazy/tajne", "/Obrazy/tajne.png"},
        {"/Obrazy/tajne.png", "/Obrazy/tajne.png"},
        {"/Obrazy/TAJNE.PNG", "/Obrazy/TAJNE.PNG"},
        {"/Obrazy/tajne.Png", "/Obrazy/tajne.Png"},
        {"/Obrazy/tajne.jpg", "/Obrazy/tajne.jpg.png"},
        {"/Obrazy/tajne.png.txt", "/Obrazy/tajne.png.txt.png"},
        {"/Obrazy/.png", "/Obrazy/.png.png"},  // a hidden file's name, with no extension
        {"/Obrazy.png/tajne", "/Obrazy.png/tajne.png"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::with_png_extension(c.chosen), fs::path(c.expected)) << c.chosen;
        EXPECT_EQ(files::format_for_path(files::with_png_extension(c.chosen)),
                  files::ImageFormat::Png)
            << c.chosen;
    }
}

// ---- PNG encoding ----

TEST(EncodePng, DecodesToTheSamePixelsWithOnlyCoreChunks) {
    const struct {
        const char* name;
        PixelBuffer pixels;
        std::size_t idat_count_at_least;
    } images[] = {
        {"1x1", noise(1, 1, 1, false), 1},
        {"odd 7x5", noise(7, 5, 2), 1},
        {"one row", noise(13, 1, 3), 1},
        {"one column", noise(1, 9, 4), 1},
        {"photo 257x64", photo(257, 64), 1},
        {"noise 64x64 with alpha", noise(64, 64, 5, false), 1},
        {"transparency 31x29", with_transparency(31, 29), 1},
        {"stripes 45x40", stripes(45, 40), 1},
        // Incompressible 1.4 MB: more than one IDAT chunk.
        {"noise 700x500", noise(700, 500, 6), 2},
    };
    std::set<std::uint8_t> filters_seen;
    for (const auto& [name, pixels, idat_count_at_least] : images) {
        SCOPED_TRACE(name);
        const std::vector<std::uint8_t> png = files::encode_png(pixels);
        const auto chunks = chunks_of(png);
        ASSERT_GE(chunks.size(), 2 + idat_count_at_least);
        EXPECT_EQ(chunks.front().type, "IHDR");
        EXPECT_EQ(chunks.back().type, "IEND");
        EXPECT_TRUE(chunks.back().data.empty());
        for (std::size_t i = 1; i + 1 < chunks.size(); ++i) {
            EXPECT_EQ(chunks[i].type, "IDAT") << "chunk " << i;
        }
        const auto& ihdr = chunks.front().data;
        ASSERT_EQ(ihdr.size(), 13U);
        EXPECT_EQ(be32(&ihdr[0]), pixels.width);
        EXPECT_EQ(be32(&ihdr[4]), pixels.height);
        // Bit depth 8, RGBA, deflate, adaptive filters, not interlaced.
        EXPECT_EQ(std::vector<std::uint8_t>(ihdr.begin() + 8, ihdr.end()),
                  (std::vector<std::uint8_t>{8, 6, 0, 0, 0}));

        std::uint32_t w = 0;
        std::uint32_t h = 0;
        const auto decoded = spng_decode(png, w, h);
        EXPECT_EQ(w, pixels.width);
        EXPECT_EQ(h, pixels.height);
        EXPECT_TRUE(decoded == pixels_of(pixels));

        for (const auto f : row_filters(chunks, pixels)) {
            filters_seen.insert(f);
        }
    }
    // Every filter took part, so each one's round trip is covered.
    EXPECT_EQ(filters_seen, (std::set<std::uint8_t>{0, 1, 2, 3, 4}));
}

TEST(EncodePng, UsesOnlyTheFirstWidthTimesHeightPixels) {
    PixelBuffer pixels = noise(5, 4, 8);
    const auto expected = pixels_of(pixels);
    pixels.data.resize(pixels.data.size() + 7, 0xAB);
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    EXPECT_TRUE(spng_decode(files::encode_png(pixels), w, h) == expected);
}

// ---- Writing the file ----

std::vector<std::string> listing(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        names.push_back(utf8(e.path().filename()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class WriteOutput : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        std::random_device random;
        root_ = fs::temp_directory_path() / ("lq_output_" + std::to_string(random()));
        ASSERT_TRUE(fs::create_directory(root_));
#else
        std::string templ = (fs::temp_directory_path() / "lq_output_XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        root_ = templ;
#endif
    }
    void TearDown() override {
#ifndef _WIN32
        if (!mounted_.empty()) {
            ::umount(mounted_.c_str());
        }
#endif
        std::error_code ec;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (const auto& e : fs::directory_iterator(root_, ec)) {
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
        fs::remove_all(root_, ec);
    }

#ifndef _WIN32
    // A small tmpfs at root_/name; false when this process may not mount.
    bool mount_tmpfs(const std::string& name, unsigned long flags, const char* size) {
        const fs::path dir = root_ / name;
        fs::create_directory(dir);
        const std::string options = std::string("size=") + size;
        if (::mount("tmpfs", dir.c_str(), "tmpfs", flags, options.c_str()) != 0) {
            return false;
        }
        mounted_ = dir;
        return true;
    }
#endif

    fs::path root_;
    fs::path mounted_;
};

// The rows of p, as the hide gives them; none past the end of its data.
files::RowSource rows_of(const PixelBuffer& p) {
    return [&p](std::uint32_t first, std::uint32_t count) {
        const std::size_t row = std::size_t{4} * p.width;
        if ((std::size_t{first} + count) * row > p.data.size()) {
            return std::span<const std::uint8_t>();
        }
        return std::span<const std::uint8_t>(p.data.data() + first * row, count * row);
    };
}

files::WriteResult write_whole(const PixelBuffer& p, const fs::path& path) {
    return files::write_output_png_rows(p.width, p.height, rows_of(p), path);
}

TEST_F(WriteOutput, WritesANewFileWithOrdinaryPermissions) {
    const PixelBuffer pixels = with_transparency(40, 30);
    const fs::path out = root_ / "kot_lumenquill.png";
    ASSERT_EQ(failure(write_whole(pixels, out)), std::nullopt);

    EXPECT_EQ(listing(root_), std::vector<std::string>{"kot_lumenquill.png"});
    std::uint32_t w = 0;
    std::uint32_t h = 0;
    EXPECT_TRUE(spng_decode(read_file(out), w, h) == pixels_of(pixels));
}

#ifndef _WIN32
// 0666 less the umask, as other programs create files, through either kind of temporary file.
TEST_F(WriteOutput, ModeIsWhatTheUmaskLeavesOfReadAndWriteForAll) {
    const std::vector<std::uint8_t> png = files::encode_png(photo(4, 4));
    const mode_t saved = ::umask(0);
    for (const mode_t mask : {mode_t{002}, mode_t{022}, mode_t{077}}) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::to_string(mask) + (named ? ", named temporary" : ""));
            ::umask(mask);
            const fs::path out = root_ / "kot_lumenquill.png";
            files::detail::WriteFaults faults;
            faults.without_unnamed = named;
            ASSERT_EQ(failure(files::detail::write_new_file(png, out, faults)), std::nullopt);
            struct stat st {};
            ASSERT_EQ(::stat(out.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
            fs::remove(out);
        }
    }
    ::umask(saved);
}
#endif

// Every way of taking the final name: linkat of the unnamed file, and for a named one renameat2
// and the hard-link fallback.
enum class Commit { Unnamed, Renameat2, Link };

class CommitMethod : public WriteOutput, public ::testing::WithParamInterface<Commit> {
  protected:
    files::detail::WriteFaults faults() const {
        files::detail::WriteFaults f;
        f.without_unnamed = GetParam() != Commit::Unnamed;
        f.without_renameat2 = GetParam() == Commit::Link;
        return f;
    }
};

TEST_P(CommitMethod, WritesAFreeNameAndRefusesATakenOne) {
    const std::vector<std::uint8_t> png = files::encode_png(photo(20, 10));
    const fs::path fresh = root_ / "nowy.png";
    ASSERT_EQ(failure(files::detail::write_new_file(png, fresh, faults())), std::nullopt);
    EXPECT_EQ(read_file(fresh), png);

    // The name taken after any check the caller made: still never replaced.
    const fs::path taken = root_ / u8"zajęty.png";
    std::ofstream(taken, std::ios::binary) << "keep me";
    EXPECT_EQ(failure(files::detail::write_new_file(png, taken, faults())),
              "Plik wynikowy już istnieje: " + utf8(taken));
    EXPECT_EQ(read_file(taken), (std::vector<std::uint8_t>{'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_EQ(listing(root_), (std::vector<std::string>{"nowy.png", "zajęty.png"}));
}

INSTANTIATE_TEST_SUITE_P(All, CommitMethod,
                         ::testing::Values(Commit::Unnamed, Commit::Renameat2, Commit::Link),
                         [](const auto& info) {
                             return info.param == Commit::Unnamed     ? "unnamed"
                                    : info.param == Commit::Renameat2 ? "renameat2"
                                                                      : "link";
                         });

TEST_F(WriteOutput, RefusesAnExistingFileAndLeavesItUntouched) {
    const fs::path out = root_ / "kot_lumenquill.png";
    const std::vector<std::uint8_t> original = files::encode_png(noise(3, 3, 9));
    std::ofstream(out, std::ios::binary)
        .write(reinterpret_cast<const char*>(original.data()),
               static_cast<std::streamsize>(original.size()));

    EXPECT_EQ(failure(write_whole(photo(16, 16), out)), "Plik wynikowy już istnieje: " + utf8(out));
    EXPECT_EQ(read_file(out), original);
    EXPECT_EQ(listing(root_), std::vector<std::string>{"kot_lumenquill.png"});
}

// Read-only folders and small file systems are made with Linux's tmpfs.
#ifndef _WIN32
TEST_F(WriteOutput, ReadOnlyFolderIsReportedAndLeftEmpty) {
    fs::path folder;
    std::string why;
    if (::geteuid() == 0) {
        // Root ignores permission bits but not a read-only file system.
        if (!mount_tmpfs("ro", MS_RDONLY, "64k")) {
            GTEST_SKIP() << "running as root without the right to mount a read-only tmpfs";
        }
        folder = mounted_;
        why = "system plików jest tylko do odczytu";
    } else {
        folder = root_ / "ro";
        fs::create_directory(folder);
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        why = "brak dostępu";
    }
    const auto error = failure(write_whole(photo(8, 8), folder / "kot_lumenquill.png"));
    EXPECT_EQ(error, "Nie można utworzyć pliku w folderze " + folder.string() + ": " + why);
    EXPECT_TRUE(listing(folder).empty());
    // The window offers another folder for this one.
    const auto again = write_whole(photo(8, 8), folder / "kot_lumenquill.png");
    EXPECT_TRUE(!again.ok() && again.error().folder_not_writable);
}

TEST_F(WriteOutput, FullDiskIsReportedAndLeavesNothing) {
    if (!mount_tmpfs("full", 0, "64k")) {
        GTEST_SKIP() << "cannot mount a 64 KiB tmpfs here (needs root or CAP_SYS_ADMIN)";
    }
    // Noise does not compress, so the PNG is about 256 KiB.
    const auto error = failure(write_whole(noise(256, 256, 10), mounted_ / "kot_lumenquill.png"));
    EXPECT_EQ(error, "Zapis pliku nie powiódł się: brak miejsca na dysku");
    EXPECT_TRUE(listing(mounted_).empty());
}
#endif

TEST_F(WriteOutput, WriteFailingPartWayLeavesNothing) {
    const std::vector<std::uint8_t> png = files::encode_png(noise(100, 100, 12));
    files::detail::WriteFaults faults;
    faults.byte_limit = png.size() / 2;
    EXPECT_EQ(failure(files::detail::write_new_file(png, root_ / "kot_lumenquill.png", faults)),
              "Zapis pliku nie powiódł się: brak miejsca na dysku");
    EXPECT_TRUE(listing(root_).empty());
}

// Only a folder that refuses the new file is worth asking for another one; the refusals are
// injected, so the case holds whoever runs it.
TEST_F(WriteOutput, TellsWhetherTheFolderRefusedTheFile) {
    const std::vector<std::uint8_t> png = files::encode_png(photo(4, 4));
    const fs::path out = root_ / "kot_lumenquill.png";
    const struct {
        int create_errno;
        bool refused;
    } cases[] = {{EACCES, true}, {EPERM, true}, {EROFS, true}, {ENOENT, false}, {ENOSPC, false}};
    for (const auto& c : cases) {
        files::detail::WriteFaults faults;
        faults.create_errno = c.create_errno;
        const auto written = files::detail::write_new_file(png, out, faults);
        ASSERT_FALSE(written.ok()) << c.create_errno;
        EXPECT_EQ(written.error().folder_not_writable, c.refused) << c.create_errno;
    }
    // Failures after the file was created are the file's, not the folder's.
    files::detail::WriteFaults full;
    full.byte_limit = 10;
    const auto cut_short = files::detail::write_new_file(png, out, full);
    EXPECT_TRUE(!cut_short.ok() && !cut_short.error().folder_not_writable);
    std::ofstream(out, std::ios::binary) << "keep me";
    const auto taken = files::detail::write_new_file(png, out);
    EXPECT_TRUE(!taken.ok() && !taken.error().folder_not_writable);
    EXPECT_EQ(listing(root_), std::vector<std::string>{"kot_lumenquill.png"});
}

TEST_F(WriteOutput, MissingFolderIsReported) {
    const fs::path folder = root_ / "brak";
    EXPECT_EQ(failure(write_whole(photo(4, 4), folder / "kot_lumenquill.png")),
              "Nie można utworzyć pliku w folderze " + utf8(folder) +
                  ": nie ma takiego pliku ani folderu");
    EXPECT_TRUE(listing(root_).empty());
}

TEST_F(WriteOutput, ImageThatCannotBeEncodedCreatesNothing) {
    PixelBuffer too_short = noise(4, 4, 13);
    too_short.data.resize(too_short.data.size() - 1);
    const PixelBuffer cases[] = {PixelBuffer{}, PixelBuffer{0, 5, PixelBytes(0)},
                                 std::move(too_short)};
    for (const auto& pixels : cases) {
        EXPECT_TRUE(files::encode_png(pixels).empty());
        EXPECT_EQ(failure(write_whole(pixels, root_ / "kot_lumenquill.png")),
                  "Nie udało się zakodować obrazu PNG.");
    }
    EXPECT_TRUE(listing(root_).empty());
}

// ---- The streamed write ----

TEST_F(WriteOutput, StreamedRowsBecomeTheSamePixelsAndNeverReplaceAFile) {
    // Tall enough for several bands of rows.
    const PixelBuffer pixels = with_transparency(700, 230);
    const fs::path out = root_ / "kot_lumenquill.png";
    for (const bool without_renameat2 : {false, true}) {
        files::detail::WriteFaults faults;
        faults.without_renameat2 = without_renameat2;
        ASSERT_EQ(
            failure(files::detail::write_output_png_rows(700, 230, rows_of(pixels), out, faults)),
            std::nullopt);
        std::uint32_t w = 0;
        std::uint32_t h = 0;
        EXPECT_TRUE(spng_decode(read_file(out), w, h) == pixels_of(pixels));
        EXPECT_EQ(w, 700U);
        EXPECT_EQ(h, 230U);

        const auto before = read_file(out);
        EXPECT_EQ(
            failure(files::detail::write_output_png_rows(700, 230, rows_of(pixels), out, faults)),
            "Plik wynikowy już istnieje: " + utf8(out));
        EXPECT_EQ(read_file(out), before);
        EXPECT_EQ(listing(root_), std::vector<std::string>{"kot_lumenquill.png"});
        fs::remove(out);
    }
}

// A signal during a write through a named temporary file removes it by the name registered for
// it, made before any signal: a handler may not allocate. On Windows a path past 260 characters is
// registered in the "\\?\" form that the system's plain calls take.
TEST_F(WriteOutput, TheUnfinishedFileIsRegisteredByTheNameTheSystemTakes) {
    ASSERT_LT(root_.native().size(), 200U);
    const fs::path folder = root_ / fs::path::string_type(230 - root_.native().size(), 'f');
    ASSERT_TRUE(fs::create_directory(folder));
    const fs::path out = folder / (fs::path::string_type(40, 'w') + fs::path(".png").native());
    static fs::path::string_type registered;
    static bool was_there = false;
    registered.clear();
    files::detail::WriteFaults faults;
    faults.without_unnamed = true;
    faults.before_commit = [] {
        registered = files::detail::unfinished_output_name();
        std::error_code ec;
        was_there = files::path_status(registered, ec).type() == fs::file_type::regular;
    };
    ASSERT_EQ(failure(files::detail::write_new_file(files::encode_png(photo(8, 8)), out, faults)),
              std::nullopt);
    EXPECT_EQ(files::detail::unfinished_output_name(), nullptr);
    EXPECT_TRUE(was_there) << utf8(registered);
    const fs::path name = fs::path(registered).filename();
    EXPECT_TRUE(name.native().starts_with(fs::path("." + utf8(out.filename()) + ".tmp-").native()))
        << utf8(name);
    EXPECT_EQ(registered, files::system_path(folder / name).native());
#ifdef _WIN32
    EXPECT_TRUE(registered.starts_with(LR"(\\?\)")) << utf8(registered);
#endif
    std::error_code ec;
    EXPECT_TRUE(files::path_remove(out, ec)) << ec.message();
}

#ifndef _WIN32
// Until the commit the file has no name: a crash, SIGKILL or a power cut, which no handler
// sees, has nothing to leave behind, and the handlers have nothing to remove.
TEST_F(WriteOutput, TheUnfinishedFileHasNoNameUntilItIsCommitted) {
    static const fs::path* folder = nullptr;
    static std::vector<std::string> during;
    static bool registered = true;
    folder = &root_;
    files::detail::WriteFaults faults;
    faults.before_commit = [] {
        during = listing(*folder);
        registered = files::detail::unfinished_output_name() != nullptr;
    };
    const fs::path out = root_ / "kot_lumenquill.png";
    ASSERT_EQ(failure(files::detail::write_new_file(files::encode_png(photo(8, 8)), out, faults)),
              std::nullopt);
    EXPECT_TRUE(during.empty()) << during.front();
    EXPECT_FALSE(registered);
    EXPECT_EQ(listing(root_), std::vector<std::string>{"kot_lumenquill.png"});
}

// A signal that ends a child process part way through a write into folder. The signal is
// raised when the finished file would take its name, or sent by the kernel: SIGXFSZ when the
// file outgrows a size limit of 4 KiB.
class InterruptedWrite : public WriteOutput {
  protected:
    struct Ending {
        int signal = 0;      // the signal that ended the child, or 0 when it exited
        bool wrote = false;  // the write succeeded (only seen when the child exited)
    };

    Ending write_in_child(const fs::path& folder, bool named, int raised, bool size_limit,
                          bool ignored = false) const {
        static int to_raise = 0;
        to_raise = raised;
        const std::vector<std::uint8_t> png = files::encode_png(noise(100, 100, 15));
        const fs::path out = folder / "kot_lumenquill.png";
        const pid_t pid = ::fork();
        if (pid == 0) {
            const rlimit no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            // Whatever the test runner's caller left ignored: the default, or ignored on purpose.
            for (const int signal : {raised, SIGXFSZ}) {
                std::signal(signal, ignored ? SIG_IGN : SIG_DFL);
            }
            if (size_limit) {
                const rlimit small{4096, 4096};
                ::setrlimit(RLIMIT_FSIZE, &small);
            }
            files::detail::WriteFaults faults;
            faults.without_unnamed = named;
            if (raised != 0) {
                faults.before_commit = [] { std::raise(to_raise); };
            }
            ::_exit(files::detail::write_new_file(png, out, faults) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {WIFSIGNALED(status) ? WTERMSIG(status) : 0,
                WIFEXITED(status) && WEXITSTATUS(status) == 0};
    }
};

TEST_F(InterruptedWrite, EverySignalThatEndsTheProcessLeavesNothing) {
    const struct {
        bool named;
        int signal;
    } cases[] = {
        // No handler can see SIGKILL: only a file without a name is safe from it.
        {false, SIGKILL},
        {false, SIGUSR1},
        {false, SIGQUIT},
        // Where the folder takes no unnamed file, the named one goes with every signal that
        // can be caught and would end the process.
        {true, SIGHUP},
        {true, SIGINT},
        {true, SIGQUIT},
        {true, SIGTRAP},
        {true, SIGABRT},
        {true, SIGUSR1},
        {true, SIGUSR2},
        {true, SIGPIPE},
        {true, SIGALRM},
        {true, SIGTERM},
        {true, SIGXCPU},
        {true, SIGXFSZ},
        {true, SIGVTALRM},
        {true, SIGPROF},
        {true, SIGSYS},
        {true, SIGPOLL},
        {true, SIGPWR},
        {true, SIGRTMIN},
        {true, SIGRTMAX},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.named ? ", named" : ", unnamed"));
        const fs::path folder = root_ / (std::to_string(c.signal) + (c.named ? "n" : "u"));
        fs::create_directory(folder);
        EXPECT_EQ(write_in_child(folder, c.named, c.signal, false).signal, c.signal);
        EXPECT_TRUE(listing(folder).empty()) << listing(folder).front();
    }
}

TEST_F(InterruptedWrite, AFileSizeLimitLeavesNothing) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "named" : "unnamed");
        const fs::path folder = root_ / (named ? "named" : "unnamed");
        fs::create_directory(folder);
        EXPECT_EQ(write_in_child(folder, named, 0, true).signal, SIGXFSZ);
        EXPECT_TRUE(listing(folder).empty()) << listing(folder).front();
    }
}

// nohup: an ignored signal stays ignored, and the write goes on to its end.
TEST_F(InterruptedWrite, AnIgnoredSignalLetsTheWriteFinish) {
    const Ending ending = write_in_child(root_, true, SIGHUP, false, true);
    EXPECT_EQ(ending.signal, 0);
    EXPECT_TRUE(ending.wrote);
    EXPECT_EQ(listing(root_), std::vector<std::string>{"kot_lumenquill.png"});
}

// Without /proc, linkat cannot reach the unnamed file: the named one takes its place before
// anything is written. /proc is hidden in a mount namespace of the child's own.
TEST_F(WriteOutput, WithoutProcTheNamedTemporaryFileIsUsed) {
    const std::vector<std::uint8_t> png = files::encode_png(photo(30, 20));
    const fs::path out = root_ / "kot_lumenquill.png";
    static const fs::path* folder = nullptr;
    folder = &root_;
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0) {
            ::_exit(2);
        }
        static bool named = false;
        files::detail::WriteFaults faults;
        faults.before_commit = [] {
            const auto names = listing(*folder);
            named = names.size() == 1 && names[0].starts_with(".kot_lumenquill.png.tmp-");
        };
        const bool wrote = files::detail::write_new_file(png, out, faults).ok();
        ::_exit(wrote && named ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) {
        GTEST_SKIP() << "cannot hide /proc in a mount namespace here (needs CAP_SYS_ADMIN)";
    }
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_file(out), png);
    EXPECT_EQ(listing(root_), std::vector<std::string>{"kot_lumenquill.png"});
}
#endif

TEST_F(WriteOutput, StreamedWriteThatFailsLeavesNothing) {
    const PixelBuffer pixels = noise(300, 300, 14);
    const fs::path out = root_ / "kot_lumenquill.png";
    files::detail::WriteFaults full;
    full.byte_limit = 100000;  // part way through the IDAT chunks
    const auto cut_short =
        files::detail::write_output_png_rows(300, 300, rows_of(pixels), out, full);
    ASSERT_FALSE(cut_short.ok());
    EXPECT_EQ(catalogue::write_error_text(cut_short.error()),
              "Zapis pliku nie powiódł się: brak miejsca na dysku");
    EXPECT_FALSE(cut_short.error().folder_not_writable);

    const files::RowSource none = [](std::uint32_t, std::uint32_t) {
        return std::span<const std::uint8_t>();
    };
    EXPECT_EQ(failure(files::write_output_png_rows(300, 300, none, out)),
              "Nie udało się zakodować obrazu PNG.");
    EXPECT_EQ(failure(files::write_output_png_rows(0, 5, rows_of(pixels), out)),
              "Nie udało się zakodować obrazu PNG.");
    EXPECT_TRUE(listing(root_).empty());

    files::detail::WriteFaults refused;
    refused.create_errno = EACCES;
    const auto denied =
        files::detail::write_output_png_rows(300, 300, rows_of(pixels), out, refused);
    EXPECT_TRUE(!denied.ok() && denied.error().folder_not_writable);
    EXPECT_TRUE(listing(root_).empty());
}

}  // namespace
