// What the temporary file does alike on every system: its writes, its generated names and the
// registration through which a signal handler finds it.
#include "files/output/temp_file.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string_view>

#include "files/disk/long_path.hpp"
#include "files/output/output_file.hpp"

namespace files {

namespace fs = std::filesystem;

namespace {

// The temporary file of the write in progress, for remove_unfinished_output: its name as the
// system takes it, the "\\?\" form of a long path on Windows.
constinit std::atomic<const fs::path::value_type*> unfinished_output{nullptr};
static_assert(std::atomic<const fs::path::value_type*>::is_always_lock_free);
// Threads creating and registering such a file right now. Blocking signals holds them back
// only from the writing thread; a handler on another thread (the window has several, and
// Windows runs console handlers on a thread of their own) waits for the registration instead.
constinit std::atomic<int> registering{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

namespace detail {

Registering::Registering() {
    ++registering;
}

Registering::~Registering() {
    --registering;
}

std::error_code TempFile::create_named(const fs::path& target) {
    TemporaryNames names(target);
    signal_guard_.emplace();
    for (int attempt = 0; attempt < TemporaryNames::ATTEMPTS; ++attempt) {
        fs::path candidate = names.next();
        int error = 0;
        with_signals_held([&] {
            [[maybe_unused]] const Registering registration;
            fd_ = create_exclusive(candidate);
            if (fd_ >= 0) {
                adopt(std::move(candidate));
            } else {
                error = errno;
            }
        });
        if (fd_ >= 0) {
            return {};
        }
        if (error != EEXIST) {
            return {error, std::generic_category()};
        }
    }
    return std::make_error_code(std::errc::file_exists);
}

TemporaryNames::TemporaryNames(const fs::path& target) : folder_(target.parent_path()) {
    // Keeps the temporary name within the usual 255-byte limit for long output names.
    constexpr std::size_t MAX_NAME_PART = 200;
    base_ = target.filename().native().substr(0, MAX_NAME_PART);
    auto seed =
        static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        seed ^= std::random_device{}();
    } catch (...) {
        // The exclusive create keeps the name safe; randomness only avoids retries.
    }
    rng_.seed(seed);
}

fs::path TemporaryNames::next() {
    static constexpr char ALPHABET[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    fs::path::string_type name(1, '.');
    name += base_;
    for (const char c : std::string_view(".tmp-")) {
        name += static_cast<fs::path::value_type>(c);
    }
    for (int i = 0; i < 6; ++i) {
        name += static_cast<fs::path::value_type>(ALPHABET[rng_() % 62]);
    }
    // The form the system takes, made now: the signal-time removal may not allocate.
    return system_path(folder_ / name);
}

std::error_code TempFile::write_all(std::span<const std::uint8_t> bytes, std::uint64_t byte_limit) {
    std::uint64_t written = 0;
    while (written < bytes.size()) {
        const std::uint64_t allowed = byte_limit > written ? byte_limit - written : 0;
        if (allowed == 0) {
            return std::make_error_code(std::errc::no_space_on_device);
        }
        const auto want =
            static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size() - written, allowed));
        const long long n = write_some(fd_, bytes.data() + written, want);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return {errno, std::generic_category()};
        }
        if (n == 0) {
            return std::make_error_code(std::errc::io_error);
        }
        written += static_cast<std::uint64_t>(n);
    }
    return {};
}

void TempFile::adopt(fs::path name) {
    path_ = std::move(name);
    const fs::path::value_type* none = nullptr;
    registered_ = unfinished_output.compare_exchange_strong(none, path_.c_str());
}

void TempFile::forget() {
    if (registered_) {
        unfinished_output.store(nullptr);
        registered_ = false;
    }
}

const fs::path::value_type* unfinished_output_name() noexcept {
    return unfinished_output.load();
}

}  // namespace detail

void remove_unfinished_output() noexcept {
    while (registering.load() > 0) {
        // Only another thread can be registering: the writing one holds signals back meanwhile.
    }
    if (const fs::path::value_type* const name = unfinished_output.load()) {
        detail::remove_now(name);
    }
}

}  // namespace files
