// The shape of a compiled-in catalogue, as the build generates one from each po/*.po: messages
// sorted by their Polish key (byte order), so a lookup is a binary search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace base::catalogue {

struct Message {
    std::string_view key;
    const char* text;
};

// A text with a count, keyed by Polish's forms for 1 and for 5; its forms in the language are
// forms[first] onwards, as many as the language has.
struct Plural {
    std::string_view one;
    std::string_view many;
    std::size_t first;
};

struct Catalogue {
    std::string_view code;
    std::span<const Message> messages;
    std::span<const Plural> plurals;
    std::span<const char* const> forms;
    std::size_t (*form_of)(std::uint64_t n);
};

}  // namespace base::catalogue
