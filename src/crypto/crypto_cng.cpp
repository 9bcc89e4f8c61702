// Windows' CNG (bcrypt) behind the narrow crypto interface: random bytes and AES-256-GCM
// (PBKDF2 is our own, in pbkdf2.cpp).
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <cstdio>

#include "crypto/crypto.hpp"

namespace crypto {

namespace {

std::string ntstatus_text(const char* what, NTSTATUS status) {
    char buf[32];
    std::snprintf(buf, sizeof buf, ": NTSTATUS 0x%08lX", static_cast<unsigned long>(status));
    return std::string(what) + buf;
}

class Algorithm {
  public:
    Algorithm(LPCWSTR id, ULONG flags) {
        status_ = BCryptOpenAlgorithmProvider(&handle_, id, nullptr, flags);
    }
    ~Algorithm() {
        if (handle_ != nullptr) {
            BCryptCloseAlgorithmProvider(handle_, 0);
        }
    }
    Algorithm(const Algorithm&) = delete;
    Algorithm& operator=(const Algorithm&) = delete;
    [[nodiscard]] BCRYPT_ALG_HANDLE get() const { return handle_; }
    [[nodiscard]] NTSTATUS status() const { return status_; }

  private:
    BCRYPT_ALG_HANDLE handle_ = nullptr;
    NTSTATUS status_ = 0;
};

class SymmetricKey {
  public:
    ~SymmetricKey() {
        if (handle_ != nullptr) {
            BCryptDestroyKey(handle_);
        }
    }
    [[nodiscard]] BCRYPT_KEY_HANDLE* out() { return &handle_; }
    [[nodiscard]] BCRYPT_KEY_HANDLE get() const { return handle_; }

  private:
    BCRYPT_KEY_HANDLE handle_ = nullptr;
};

// AES in GCM mode with the key; status is the first failing call's.
NTSTATUS open_gcm_key(Algorithm& aes, SymmetricKey& key, const Key256& bytes) {
    if (!BCRYPT_SUCCESS(aes.status())) {
        return aes.status();
    }
    NTSTATUS s =
        BCryptSetProperty(aes.get(), BCRYPT_CHAINING_MODE,
                          reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_GCM)),
                          sizeof(BCRYPT_CHAIN_MODE_GCM), 0);
    if (!BCRYPT_SUCCESS(s)) {
        return s;
    }
    return BCryptGenerateSymmetricKey(aes.get(), key.out(), nullptr, 0,
                                      const_cast<PUCHAR>(bytes.data()),
                                      static_cast<ULONG>(bytes.size()), 0);
}

BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO gcm_info(ByteSpan nonce, ByteSpan aad, std::uint8_t* tag) {
    BCRYPT_AUTHENTICATED_CIPHER_MODE_INFO info;
    BCRYPT_INIT_AUTH_MODE_INFO(info);
    info.pbNonce = const_cast<PUCHAR>(nonce.data());
    info.cbNonce = static_cast<ULONG>(nonce.size());
    info.pbAuthData = aad.empty() ? nullptr : const_cast<PUCHAR>(aad.data());
    info.cbAuthData = static_cast<ULONG>(aad.size());
    info.pbTag = tag;
    info.cbTag = static_cast<ULONG>(GCM_TAG_LEN);
    return info;
}

// CNG takes ULONG lengths: the program's messages are far below 4 GiB, but refuse rather
// than truncate.
bool fits_ulong(std::size_t n) {
    return n <= 0xFFFFFFFFU;
}

}  // namespace

RandomResult random_bytes(std::span<std::uint8_t> out) {
    if (detail::library_faults().random) {
        wipe(out);
        return std::string("BCryptGenRandom");
    }
    std::size_t done = 0;
    while (done < out.size()) {
        const auto chunk = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1U << 30));
        const NTSTATUS s =
            BCryptGenRandom(nullptr, out.data() + done, chunk, BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(s)) {
            wipe(out);
            return ntstatus_text("BCryptGenRandom", s);
        }
        done += chunk;
    }
    return {};
}

GcmOutcome aes256gcm_seal(const Key256& key, ByteSpan nonce, ByteSpan aad, ByteSpan plaintext,
                          std::span<std::uint8_t> ciphertext,
                          std::span<std::uint8_t, GCM_TAG_LEN> tag) {
    Algorithm aes(BCRYPT_AES_ALGORITHM, 0);
    SymmetricKey handle;
    if (detail::library_faults().cipher) {
        return {GcmStatus::InitFailed, "AES-GCM"};
    }
    if (const NTSTATUS s = open_gcm_key(aes, handle, key); !BCRYPT_SUCCESS(s)) {
        return {GcmStatus::InitFailed, ntstatus_text("AES-GCM", s)};
    }
    if (!fits_ulong(plaintext.size()) || !fits_ulong(aad.size())) {
        return {GcmStatus::EncryptFailed, "AES-GCM: message too long"};
    }
    auto info = gcm_info(nonce, aad, tag.data());
    ULONG written = 0;
    const NTSTATUS s = BCryptEncrypt(
        handle.get(), plaintext.empty() ? nullptr : const_cast<PUCHAR>(plaintext.data()),
        static_cast<ULONG>(plaintext.size()), &info, nullptr, 0,
        ciphertext.empty() ? nullptr : ciphertext.data(), static_cast<ULONG>(ciphertext.size()),
        &written, 0);
    if (!BCRYPT_SUCCESS(s)) {
        wipe(ciphertext);
        return {GcmStatus::EncryptFailed, ntstatus_text("BCryptEncrypt", s)};
    }
    return {};
}

GcmOutcome aes256gcm_open(const Key256& key, ByteSpan nonce, ByteSpan aad, ByteSpan ciphertext,
                          std::span<const std::uint8_t, GCM_TAG_LEN> tag,
                          std::span<std::uint8_t> plaintext) {
    Algorithm aes(BCRYPT_AES_ALGORITHM, 0);
    SymmetricKey handle;
    if (detail::library_faults().cipher) {
        return {GcmStatus::InitFailed, "AES-GCM"};
    }
    if (const NTSTATUS s = open_gcm_key(aes, handle, key); !BCRYPT_SUCCESS(s)) {
        return {GcmStatus::InitFailed, ntstatus_text("AES-GCM", s)};
    }
    if (!fits_ulong(ciphertext.size()) || !fits_ulong(aad.size())) {
        return {GcmStatus::AuthFailed, {}};
    }
    // With a null input Wine's CNG skips the tag check of an empty message: pass a real address.
    std::uint8_t none = 0;
    std::array<std::uint8_t, GCM_TAG_LEN> expected{};
    std::copy(tag.begin(), tag.end(), expected.begin());
    auto info = gcm_info(nonce, aad, expected.data());
    ULONG written = 0;
    const NTSTATUS s = BCryptDecrypt(
        handle.get(), ciphertext.empty() ? &none : const_cast<PUCHAR>(ciphertext.data()),
        static_cast<ULONG>(ciphertext.size()), &info, nullptr, 0,
        plaintext.empty() ? &none : plaintext.data(), static_cast<ULONG>(plaintext.size()),
        &written, 0);
    if (!BCRYPT_SUCCESS(s)) {
        wipe(plaintext);
        return {GcmStatus::AuthFailed, {}};
    }
    return {};
}

void wipe(std::span<std::uint8_t> bytes) {
    if (!bytes.empty()) {
        SecureZeroMemory(bytes.data(), bytes.size());
    }
}

}  // namespace crypto
