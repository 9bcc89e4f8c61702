// Huge-page friendly mappings for pixel buffers.
#include "base/pixel_memory.hpp"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace base::pixel_memory {

namespace {

[[maybe_unused]] constexpr std::size_t round_up(std::size_t n, std::size_t to) {
    return (n + to - 1) / to * to;
}

}  // namespace

void* allocate(std::size_t bytes) {
#if defined(__linux__)
    if (bytes >= MAPPED_FROM) {
        // Map one huge page more than needed, then trim head and tail to a 2 MiB boundary.
        const std::size_t size = round_up(bytes, HUGE_PAGE);
        const std::size_t span = size + HUGE_PAGE;
        void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = round_up(start, HUGE_PAGE);
        if (aligned > start) {
            munmap(raw, aligned - start);
        }
        const std::uintptr_t end = start + span;
        if (end > aligned + size) {
            munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
        }
        // Only advice: without huge pages the mapping still works with ordinary pages.
        madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
        return reinterpret_cast<void*>(aligned);
    }
#endif
    return ::operator new(bytes);
}

void deallocate(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
#if defined(__linux__)
    if (bytes >= MAPPED_FROM) {
        munmap(p, round_up(bytes, HUGE_PAGE));
        return;
    }
#endif
    ::operator delete(p);
}

}  // namespace base::pixel_memory
