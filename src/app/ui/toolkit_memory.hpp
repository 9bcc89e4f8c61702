// The toolkit's heap: every block it frees is overwritten first. Its text fields copy what is
// typed (passwords among it) into buffers that grow and are freed as the text changes.
#pragma once

namespace app {

// Before the toolkit context is created.
void use_wiping_toolkit_allocator();

// At the end of a frame: typed characters wait in the toolkit's queue, one frame's worth.
void wipe_typed_characters();

}  // namespace app
