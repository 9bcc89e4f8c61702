// Extraction: results, the order of checks with their exact messages, and payload decoding.
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "crypto/crypto.hpp"
#include "stego_codec/stego_codec.hpp"
#include "test_images.hpp"
#include "text/text_decode.hpp"

using namespace stego_codec;

// While watched, every block given back to the heap is searched for SECRET: decrypted text must
// be wiped before its memory is freed, whichever way extraction ends.
namespace {
const char SECRET[] = "Tajna wiadomość, która nie może zostać w pamięci.";
std::atomic<bool> watch_freed_memory{false};
std::atomic<bool> secret_freed{false};

std::size_t block_size(void* p) {
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

void inspect_freed(void* p) {
    if (p == nullptr || !watch_freed_memory.load()) {
        return;
    }
    const char* begin = static_cast<const char*>(p);
    const char* end = begin + block_size(p);
    if (std::search(begin, end, SECRET, SECRET + sizeof SECRET - 1) != end) {
        secret_freed = true;
    }
}
}  // namespace

// This file's own operator new hands out malloc'd blocks, so free is the matching release;
// GCC cannot see that across the replacement and warns.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t n) {
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    inspect_freed(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    inspect_freed(p);
    std::free(p);
}

namespace {

const char* const WRONG = "Hasło jest nieprawidłowe lub dane zostały uszkodzone.";
const char* const BAD_LENGTH = "Długość wiadomości z nagłówka jest nieprawidłowa dla tego obrazu.";
const char* const BAD_CRC = "Kontrola integralności CRC-32 nie powiodła się.";
const char* const NOT_TEXT = "Wiadomość nie jest prawidłowym tekstem UTF-8.";

// An opaque image whose stream starts with bytes and holds exactly capacity bytes.
PixelBuffer carrying(const Bytes& bytes, std::uint64_t capacity = 0) {
    capacity = std::max<std::uint64_t>(capacity, bytes.size());
    const auto pixels = static_cast<std::uint32_t>((8 * capacity + 2) / 3);
    auto img = test_images::opaque(pixels, 1, 17);
    return embed_packet(img, bytes).value();
}

Bytes header(std::uint8_t version, std::uint8_t flag, std::uint32_t length, std::uint32_t crc = 0) {
    Bytes h(STEG_HEADER_LEN);
    StegHeader{STEG_MAGIC, version, flag, length, crc}.write_to(
        std::span<std::uint8_t, STEG_HEADER_LEN>(h.data(), STEG_HEADER_LEN));
    return h;
}

crypto::RandomResult system_random(std::span<std::uint8_t> out) {
    return crypto::random_bytes(out);
}

Bytes sealed(std::string_view message, std::string_view password) {
    return detail::build_sealed_packet(text::as_bytes(message), password, MIN_PBKDF2_ITERATIONS,
                                       system_random)
        .value();
}

std::string outcome(const PixelBuffer& img, std::optional<std::string_view> password = {}) {
    const auto r = extract_message(img, password);
    return r.ok() ? "text:" + r.value().text : r.error().text();
}

}  // namespace

TEST(Extract, PlainMessageWithAndWithoutPassword) {
    const auto img = carrying(build_plain_packet(text::as_bytes("abc")));
    const DecodedMessage expected{"abc", 3, false, 1, 0};
    for (std::optional<std::string_view> pw : {std::optional<std::string_view>{}, {""}, {"x"}}) {
        const auto r = extract_message(img, pw);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), expected);
    }
    EXPECT_EQ(outcome(carrying(build_plain_packet({}))), "text:");
}

TEST(Extract, SealedMessageAsksForThePasswordThenOpens) {
    const auto img = carrying(build_sealed_packet(text::as_bytes("sekret"), "pw").value());
    const auto probe = extract_message(img);
    ASSERT_FALSE(probe.ok());
    EXPECT_TRUE(probe.error().is<StegError::PasswordRequired>());
    EXPECT_TRUE(extract_message(img, "").error().is<StegError::PasswordRequired>());
    const auto opened = extract_message(img, "pw");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value(), (DecodedMessage{"sekret", 6, true, 2, 1}));
    EXPECT_EQ(outcome(img, "PW"), WRONG);
}

TEST(Extract, FailuresInTheirOrder) {
    const auto abc = build_plain_packet(text::as_bytes("abc"));
    Bytes damaged = abc;
    damaged[15] ^= 1;
    Bytes sealed_damaged = sealed("abc", "pw");
    sealed_damaged[63] ^= 1;
    Bytes sealed_bad_count = sealed("abc", "pw");
    store_le32(&sealed_bad_count[30], 99999);

    const struct {
        const char* what;
        PixelBuffer img;
        std::optional<std::string_view> password;
        std::string expected;
    } cases[] = {
        {"37 opaque pixels",
         test_images::opaque(37, 1),
         {},
         "Obraz jest za mały, aby zawierać nagłówek STEG."},
        {"transparent",
         test_images::row_with_alpha(std::vector<std::uint8_t>(500, 0)),
         {},
         "Obraz jest za mały, aby zawierać nagłówek STEG."},
        {"no magic", carrying(Bytes(14, 0)), {}, "Nie znaleziono nagłówka STEG."},
        {"1/1", carrying(header(1, 1, 0)), {}, "Nieobsługiwana wersja lub flaga formatu: 1/1."},
        {"2/0", carrying(header(2, 0, 0)), {}, "Nieobsługiwana wersja lub flaga formatu: 2/0."},
        {"3/0", carrying(header(3, 0, 0)), {}, "Nieobsługiwana wersja lub flaga formatu: 3/0."},
        {"255/255",
         carrying(header(255, 255, 0)),
         {"pw"},
         "Nieobsługiwana wersja lub flaga formatu: 255/255."},
        {"sealed, length too big, no password",
         carrying(header(2, 1, 1000)),
         {},
         "Wiadomość wymaga hasła."},
        {"sealed, length too big", carrying(header(2, 1, 1000)), {"pw"}, BAD_LENGTH},
        {"plain, length 2^31", carrying(header(1, 0, 0x80000000U), 100), {}, BAD_LENGTH},
        {"sealed, length 2^31", carrying(header(2, 1, 0x80000000U), 100), {"pw"}, BAD_LENGTH},
        {"plain, length cap - 13", carrying(header(1, 0, 87), 100), {}, BAD_LENGTH},
        {"plain, payload damaged", carrying(damaged), {}, BAD_CRC},
        {"sealed, bad count",
         carrying(sealed_bad_count),
         {"pw"},
         "Nieprawidłowa liczba iteracji PBKDF2 w wiadomości."},
        {"sealed, ciphertext damaged", carrying(sealed_damaged), {"pw"}, WRONG},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(outcome(c.img, c.password), c.expected) << c.what;
    }
}

TEST(Extract, LengthThatExactlyFillsTheImageIsAccepted) {
    const std::string message(86, 'x');
    const auto img = carrying(build_plain_packet(text::as_bytes(message)), 100);
    ASSERT_EQ(capacity_bytes(img), 100U);
    EXPECT_EQ(outcome(img), "text:" + message);
}

TEST(Extract, CrcIsCheckedOnTheDecryptedPlaintextWhichIsWipedAnyway) {
    // A packet sealed correctly around a header whose crc does not match the plaintext.
    const std::string message = SECRET;
    Bytes p(SEALED_PREFIX_LEN + message.size(), 0);
    StegHeader{STEG_MAGIC, 2, 1, static_cast<std::uint32_t>(message.size()),
               crc32(text::as_bytes(message)) ^ 1U}
        .write_to(std::span<std::uint8_t, STEG_HEADER_LEN>(p.data(), STEG_HEADER_LEN));
    store_le32(&p[30], MIN_PBKDF2_ITERATIONS);
    const auto key = derive_key("pw", std::span<const std::uint8_t, SALT_LEN>(&p[14], SALT_LEN),
                                MIN_PBKDF2_ITERATIONS);
    const auto sealed_ok = crypto::aes256gcm_seal(
        key, ByteSpan(&p[34], 12), ByteSpan(p.data(), 34), text::as_bytes(message),
        std::span<std::uint8_t>(&p[62], message.size()), std::span<std::uint8_t, 16>(&p[46], 16));
    ASSERT_EQ(sealed_ok.status, crypto::GcmStatus::Ok);
    const PixelBuffer img = carrying(p);
    watch_freed_memory = true;
    const std::string result = outcome(img, "pw");
    watch_freed_memory = false;
    EXPECT_EQ(result, BAD_CRC);
    EXPECT_FALSE(secret_freed) << "the decrypted text went back to the heap unwiped";
}

TEST(DecodeMessageText, PayloadTable) {
    const struct {
        Bytes payload;
        std::string text;  // empty with fails = true means the NOT_TEXT failure
        bool fails = false;
    } cases[] = {
        {{}, ""},
        {{0xEF, 0xBB, 0xBF, 0x61}, "a"},
        {{0xFF, 0xFE, 0x61, 0x00}, "a"},
        {{0xFE, 0xFF, 0x00, 0x61}, "a"},
        {{0x61, 0x00, 0x62, 0x00}, std::string("a\0b\0", 4)},
        {{0xF3, 0x00, 0x61, 0x00}, "óa"},
        {{0xB3}, "ł"},
        {{0x5A, 0x61, 0xBF, 0xF3, 0xB3, 0xE6}, "Zażółć"},
        {{0xEF, 0xBB, 0xBF, 0xFF, 0xFE, 0x61, 0x00}, "a"},  // second mark chooses UTF-16LE
        {{0xFF, 0xFE, 0xEF, 0xBB, 0xBF, 0x61}, "a"},        // second mark chooses UTF-8
        {{0xEF, 0xBB, 0xBF, 0xFF}, "", true},
        {{0xFF, 0xFE, 0x61}, "", true},
        {{0xFE, 0xFF, 0xD8, 0x00}, "", true},  // unpaired surrogate after a mark
        {{0xF0, 0x9F, 0x98, 0x80}, "😀"},
        {{0x3D, 0xD8, 0x00, 0xDE, 0x61, 0x00, 0x62, 0x00, 0x63, 0x00},
         "😀abc"},  // UTF-16LE, no mark
        {{0x00, 0xD8, 0x61, 0x00, 0x00, 0x00},
         std::string("\x00\xC5\x98"
                     "a\x00\x00\x00",
                     7)},  // lone surrogate: windows-1250
    };
    for (const auto& c : cases) {
        const auto r = decode_message_text(c.payload, 1, 0, false);
        if (c.fails) {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error().text(), NOT_TEXT);
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.error().text();
        EXPECT_EQ(r.value().text, c.text);
        EXPECT_EQ(r.value().byte_len, c.payload.size());
    }
}

TEST(Extract, NonUtf8PayloadThroughTheWholePath) {
    const Bytes cp1250 = {0x5A, 0x61, 0xBF, 0xF3, 0xB3, 0xE6};
    const auto r = extract_message(carrying(build_plain_packet(cp1250)));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.value().text, "Zażółć");
    EXPECT_EQ(r.value().byte_len, 6U);
}
