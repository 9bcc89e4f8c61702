// Key derivation and the sealed packet: layout, round trips, tampering, failing randomness.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "crypto/crypto.hpp"
#include "stego_codec/envelope.hpp"
#include "support/library_pbkdf2.hpp"
#include "text/text_decode.hpp"

using namespace stego_codec;

namespace {

Bytes hex(std::string_view s) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < s.size();) {
        if (s[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

Bytes key_bytes(const crypto::Key256& k) {
    return Bytes(k.begin(), k.end());
}

const char* const WRONG = "Hasło jest nieprawidłowe lub dane zostały uszkodzone.";
const char* const BAD_COUNT = "Nieprawidłowa liczba iteracji PBKDF2 w wiadomości.";

// A sealed packet at the lowest accepted count keeps the tamper table quick.
Bytes sealed_at(std::uint32_t count, std::string_view message, std::string_view password) {
    return detail::build_sealed_packet(
               text::as_bytes(message), password, count,
               [](std::span<std::uint8_t> out) { return crypto::random_bytes(out); })
        .value();
}

std::string open_error(const Bytes& packet, std::string_view password) {
    const auto r = open_sealed_packet(packet, password);
    return r.ok() ? "opened" : r.error().text();
}

}  // namespace

TEST(DeriveKey, Rfc7914Vectors) {
    using crypto::pbkdf2_hmac_sha256;
    EXPECT_EQ(key_bytes(pbkdf2_hmac_sha256("passwd", text::as_bytes("salt"), 1)),
              hex("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    EXPECT_EQ(key_bytes(pbkdf2_hmac_sha256("Password", text::as_bytes("NaCl"), 80000)),
              hex("4ddcd8f60b98be21830cee5ef22701f9641a4418d04c0414aeff08876b34ab56"));
}

TEST(DeriveKey, MatchesGenericPbkdf2ForRandomInputs) {
    std::mt19937 rng(9);
    for (std::size_t password_len : {0, 1, 31, 63, 64, 65, 200}) {
        std::string password(password_len, '\0');
        for (auto& c : password) {
            c = static_cast<char>(rng());
        }
        std::array<std::uint8_t, SALT_LEN> salt{};
        for (auto& b : salt) {
            b = static_cast<std::uint8_t>(rng());
        }
        const std::uint32_t count = 1 + rng() % 3000;
        EXPECT_EQ(derive_key(password, salt, count),
                  test_support::library_pbkdf2_hmac_sha256(password, salt, count))
            << "password length " << password_len << " count " << count;
    }
}

TEST(SealedPacket, LayoutAndRoundTripAtTheProgramsCount) {
    const std::string message = "Zażółć gęślą jaźń";
    const auto sealed = build_sealed_packet(text::as_bytes(message), "hasło");
    ASSERT_TRUE(sealed.ok());
    const Bytes& p = sealed.value();
    ASSERT_EQ(p.size(), message.size() + 62);
    EXPECT_EQ(Bytes(p.begin(), p.begin() + 6), (Bytes{'S', 'T', 'E', 'G', 2, 1}));
    EXPECT_EQ(load_le32(&p[6]), message.size());
    EXPECT_EQ(load_le32(&p[10]), crc32(text::as_bytes(message)));
    EXPECT_EQ(Bytes(p.begin() + 30, p.begin() + 34), (Bytes{0xC0, 0x27, 0x09, 0x00}));

    const auto opened = open_sealed_packet(p, "hasło");
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened.value(), Bytes(message.begin(), message.end()));

    const auto again = build_sealed_packet(text::as_bytes(message), "hasło");
    EXPECT_NE(Bytes(p.begin() + 14, p.begin() + 30),
              Bytes(again.value().begin() + 14, again.value().begin() + 30));
    EXPECT_NE(Bytes(p.begin() + 34, p.end()),
              Bytes(again.value().begin() + 34, again.value().end()));
}

TEST(SealedPacket, OtherPasswordsFail) {
    const Bytes p = sealed_at(MIN_PBKDF2_ITERATIONS, "tajne", "Hasło");
    EXPECT_EQ(open_error(p, "Hasło"), "opened");
    for (const char* other : {"hasło", "HASŁO", "Hasło ", " Hasło", "Hasl"}) {
        EXPECT_EQ(open_error(p, other), WRONG) << other;
    }
}

TEST(SealedPacket, TamperingIsReportedAsWrongPasswordOrBadCount) {
    const Bytes good = sealed_at(MIN_PBKDF2_ITERATIONS, "wiadomość", "pw");
    const struct {
        const char* what;
        std::size_t offset;
    } flips[] = {
        {"crc", 11}, {"salt", 14},    {"salt end", 29},   {"nonce", 34},
        {"tag", 46}, {"tag end", 61}, {"ciphertext", 62}, {"ciphertext end", good.size() - 1}};
    for (const auto& f : flips) {
        Bytes p = good;
        p[f.offset] ^= 0x01;
        EXPECT_EQ(open_error(p, "pw"), WRONG) << f.what;
    }
    const struct {
        std::uint32_t count;
        const char* expected;
    } counts[] = {{99999, BAD_COUNT},      {2000001, BAD_COUNT}, {0, BAD_COUNT},
                  {0xFFFFFFFF, BAD_COUNT}, {600000, WRONG},      {2000000, WRONG}};
    for (const auto& c : counts) {
        Bytes p = good;
        store_le32(&p[30], c.count);
        EXPECT_EQ(open_error(p, "pw"), c.expected) << c.count;
    }
}

TEST(SealedPacket, EmptyMessageStillAuthenticatesTheHeader) {
    Bytes p = sealed_at(MIN_PBKDF2_ITERATIONS, "", "pw");
    ASSERT_EQ(p.size(), 62U);
    EXPECT_EQ(open_error(p, "pw"), "opened");
    p[4] = 3;  // version byte is part of the associated data
    EXPECT_EQ(open_error(p, "pw"), WRONG);
}

TEST(SealedPacket, FailingRandomSourceProducesNoPacket) {
    const auto always_fails = [](std::span<std::uint8_t>) {
        return crypto::RandomResult(std::string("brak entropii"));
    };
    const auto r = detail::build_sealed_packet(text::as_bytes("x"), "pw", 1000, always_fails);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.error().is<StegError::Failure>());
    EXPECT_EQ(r.error().text(), "Błąd generatora liczb losowych: brak entropii");
    EXPECT_TRUE(r.error().crypto_library());

    static int calls = 0;
    calls = 0;
    const auto nonce_fails = [](std::span<std::uint8_t> out) {
        if (++calls == 2) {
            return crypto::RandomResult(std::string("przerwano"));
        }
        std::fill(out.begin(), out.end(), 0x11);
        return crypto::RandomResult();
    };
    EXPECT_FALSE(detail::build_sealed_packet(text::as_bytes("x"), "pw", 1000, nonce_fails).ok());
}
