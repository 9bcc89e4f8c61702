// Reading a file that is meant to hold text: only a regular file is read, it is opened without
// blocking (a FIFO or a device never holds the caller up), and its size is checked before its
// bytes are.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.hpp"

namespace files {

struct FileRefusal {
    enum class Kind : std::uint8_t {
        NotRegular,   // a FIFO, socket or device
        TooLarge,     // larger than the caller's limit; size says how large
        OutOfMemory,  // its bytes do not fit in memory
        System,       // the system refused to open or read it (a folder too); system says why
    };
    Kind kind = Kind::System;
    std::uint64_t size = 0;
    std::error_code system{};
};

// The whole file, when it is a regular file of at most max_bytes.
[[nodiscard]] base::Result<std::vector<std::uint8_t>, FileRefusal> read_plain_file(
    const std::filesystem::path& path, std::uint64_t max_bytes);

}  // namespace files
