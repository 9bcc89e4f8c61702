// Allocation functions for the toolkit that wipe what they free.
#include "app/ui/toolkit_memory.hpp"

#include <imgui.h>
#include <malloc.h>

#include <cstdlib>

#include "app/state/wiped_text.hpp"

namespace app {

namespace {

void* allocate(std::size_t size, void*) {
    return std::malloc(size);
}

void release(void* p, void*) {
    if (p == nullptr) {
        return;
    }
#ifdef _WIN32
    wipe_bytes(p, _msize(p));
#else
    wipe_bytes(p, malloc_usable_size(p));
#endif
    std::free(p);
}

}  // namespace

// Installs both functions for the whole toolkit; the header asks for this before the toolkit
// context exists, so every block the context allocates is later released through release.
void use_wiping_toolkit_allocator() {
    ImGui::SetAllocatorFunctions(allocate, release, nullptr);
}

void wipe_typed_characters() {
    ImVector<ImWchar>& queue = ImGui::GetIO().InputQueueCharacters;
    // The whole capacity is wiped, not just the current size, so characters from earlier frames
    // left past the end are cleared too; resize(0) only resets the size and keeps the buffer.
    wipe_bytes(queue.Data, static_cast<std::size_t>(queue.Capacity) * sizeof(ImWchar));
    queue.resize(0);
}

}  // namespace app
