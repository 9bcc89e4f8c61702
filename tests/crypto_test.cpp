// The crypto layer on its own: SHA-256 compression (both implementations), PBKDF2 against the
// system library's, AES-256-GCM known answers and tampering, the system's random source. Runs
// on Linux and, under Wine, on Windows.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "crypto/crypto.hpp"
#include "crypto/pbkdf2.hpp"
#include "crypto/sha256_block.hpp"
#include "support/library_pbkdf2.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes hex(std::string_view s) {
    Bytes out;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
        out.push_back(
            static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

Bytes digest(const std::string& message) {
    const auto d = crypto::sha256(bytes_of(message));
    return Bytes(d.begin(), d.end());
}

Bytes random_blocks(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes out(64 * count);
    for (auto& b : out) {
        b = static_cast<std::uint8_t>(rng());
    }
    return out;
}

}  // namespace

TEST(Sha256, KnownDigestsAcrossThePaddingBoundaries) {
    EXPECT_EQ(digest(""), hex("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
    EXPECT_EQ(digest("abc"),
              hex("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    // 56 bytes: the length no longer fits in the first block.
    EXPECT_EQ(digest("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              hex("248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"));
    EXPECT_EQ(digest(std::string(1000000, 'a')),
              hex("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

TEST(Sha256, ProcessorInstructionsMatchThePortableCompression) {
    const Bytes blocks = random_blocks(37, 5);
    crypto::Sha256State portable = crypto::SHA256_INITIAL_STATE;
    crypto::sha256_blocks_portable(portable, blocks.data(), 37);
    crypto::Sha256State fast = crypto::SHA256_INITIAL_STATE;
    if (!crypto::sha256_blocks_sha_ni(fast, blocks.data(), 37)) {
        GTEST_SKIP() << "no SHA extensions on this processor";
    }
    EXPECT_EQ(fast, portable);
}

// The chain feeds one block per call through the dispatching sha256_blocks, as PBKDF2 does.
TEST(Sha256, CompressionChainMatchesOurBlockFunction) {
    const Bytes block = random_blocks(1, 11);
    crypto::Sha256State chained = crypto::SHA256_INITIAL_STATE;
    crypto::sha256_compress_chain(chained, block, 1000);
    crypto::Sha256State ours = crypto::SHA256_INITIAL_STATE;
    for (int i = 0; i < 1000; ++i) {
        crypto::sha256_blocks_portable(ours, block.data(), 1);
    }
    EXPECT_EQ(chained, ours);
}

// Salt lengths around where the salt and block index spill into a second block, and passwords
// around where they are hashed down to the key block.
TEST(Pbkdf2, MatchesTheSystemLibraryAcrossBlockBoundaries) {
    const Bytes bytes = random_blocks(4, 17);
    for (std::size_t password_len : {0, 1, 64, 65, 130}) {
        const std::string password(bytes.begin(), bytes.begin() + password_len);
        for (std::size_t salt_len : {0, 1, 51, 52, 59, 60, 64, 115, 116, 128, 200}) {
            const std::span<const std::uint8_t> salt(bytes.data() + 50, salt_len);
            for (std::uint32_t count : {1U, 2U, 1000U}) {
                EXPECT_EQ(crypto::pbkdf2_hmac_sha256(password, salt, count),
                          test_support::library_pbkdf2_hmac_sha256(password, salt, count))
                    << "password " << password_len << " salt " << salt_len << " count " << count;
            }
        }
    }
}

TEST(Pbkdf2, ProcessorInstructionsChainMatchesTheBlockChain) {
    std::mt19937 rng(23);
    crypto::Sha256State inner{};
    crypto::Sha256State outer{};
    crypto::Sha256State u{};
    crypto::Sha256State acc{};
    for (auto* s : {&inner, &outer, &u, &acc}) {
        for (auto& w : *s) {
            w = static_cast<std::uint32_t>(rng());
        }
    }
    for (std::uint64_t count : {0, 1, 2, 1000}) {
        crypto::Sha256State u_blocks = u;
        crypto::Sha256State acc_blocks = acc;
        crypto::hmac_sha256_chain_blocks(inner, outer, u_blocks, acc_blocks, count);
        crypto::Sha256State u_fast = u;
        crypto::Sha256State acc_fast = acc;
        if (!crypto::hmac_sha256_chain_sha_ni(inner, outer, u_fast, acc_fast, count)) {
            GTEST_SKIP() << "no SHA extensions on this processor";
        }
        EXPECT_EQ(u_fast, u_blocks) << count;
        EXPECT_EQ(acc_fast, acc_blocks) << count;
    }
}

TEST(AesGcm, NistVectorsWithTheZeroKey) {
    const crypto::Key256 key{};
    const Bytes nonce(12, 0);
    const struct {
        Bytes plain;
        Bytes cipher;
        Bytes tag;
    } cases[] = {
        {{}, {}, hex("530f8afbc74536b9a963b4f1c4cb738b")},
        {Bytes(16, 0), hex("cea7403d4d606b6e074ec5d3baf39d18"),
         hex("d0d1c8a799996bf0265b98b5d48ab919")},
    };
    for (const auto& c : cases) {
        Bytes cipher(c.plain.size());
        std::array<std::uint8_t, crypto::GCM_TAG_LEN> tag{};
        ASSERT_EQ(crypto::aes256gcm_seal(key, nonce, {}, c.plain, cipher, tag).status,
                  crypto::GcmStatus::Ok);
        EXPECT_EQ(cipher, c.cipher);
        EXPECT_EQ(Bytes(tag.begin(), tag.end()), c.tag);
        Bytes plain(cipher.size(), 0xAA);
        ASSERT_EQ(crypto::aes256gcm_open(key, nonce, {}, cipher, tag, plain).status,
                  crypto::GcmStatus::Ok);
        EXPECT_EQ(plain, c.plain);
    }
}

TEST(AesGcm, AnyChangedByteFailsAndWipesThePlaintext) {
    crypto::Key256 key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        key[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    const Bytes nonce = hex("cafebabefacedbaddecaf888");
    const Bytes aad = hex("feedfacedeadbeef");
    const std::string text = "Zażółć gęślą jaźń";
    Bytes cipher(text.size());
    std::array<std::uint8_t, crypto::GCM_TAG_LEN> tag{};
    ASSERT_EQ(crypto::aes256gcm_seal(key, nonce, aad, bytes_of(text), cipher, tag).status,
              crypto::GcmStatus::Ok);

    const auto open = [&](Bytes n, Bytes a, Bytes c, std::array<std::uint8_t, 16> t) {
        Bytes plain(c.size(), 0xAA);
        const auto status = crypto::aes256gcm_open(key, n, a, c, t, plain).status;
        return std::pair{status, plain};
    };
    EXPECT_EQ(open(nonce, aad, cipher, tag).second, Bytes(text.begin(), text.end()));
    for (int what = 0; what < 4; ++what) {
        Bytes n = nonce;
        Bytes a = aad;
        Bytes c = cipher;
        auto t = tag;
        (what == 0 ? n[3] : what == 1 ? a[0] : what == 2 ? c[5] : t[15]) ^= 0x01;
        const auto [status, plain] = open(n, a, c, t);
        EXPECT_EQ(status, crypto::GcmStatus::AuthFailed) << what;
        EXPECT_EQ(plain, Bytes(c.size(), 0)) << what;
    }
}

TEST(RandomBytes, FillsAndDiffers) {
    std::array<std::uint8_t, 32> a{};
    std::array<std::uint8_t, 32> b{};
    for (const std::span<std::uint8_t> out :
         {std::span<std::uint8_t>(a), std::span<std::uint8_t>(b)}) {
        const auto filled = crypto::random_bytes(out);
        ASSERT_TRUE(filled.ok()) << filled.error();
    }
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<std::uint8_t, 32>{}));
}
