// Allocator for pixel data. Whole images are tens of megabytes; on Linux they are mapped on
// 2 MiB boundaries and marked for transparent huge pages, so filling a fresh buffer takes a
// few dozen page faults instead of thousands (each 4 KiB fault costs microseconds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace base {

namespace pixel_memory {

inline constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
// Below this a buffer comes from the ordinary heap.
inline constexpr std::size_t MAPPED_FROM = std::size_t{4} << 20;

void* allocate(std::size_t bytes);
void deallocate(void* p, std::size_t bytes) noexcept;

}  // namespace pixel_memory

template <class T>
struct PixelAllocator {
    using value_type = T;

    PixelAllocator() = default;
    template <class U>
    PixelAllocator(const PixelAllocator<U>&) noexcept {}

    [[nodiscard]] T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(pixel_memory::allocate(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { pixel_memory::deallocate(p, n * sizeof(T)); }

    template <class U>
    friend bool operator==(const PixelAllocator&, const PixelAllocator<U>&) noexcept {
        return true;
    }
};

using PixelBytes = std::vector<std::uint8_t, PixelAllocator<std::uint8_t>>;

}  // namespace base
