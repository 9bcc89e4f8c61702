// The running mark: a named mutex on Windows, which the system lets go with the process.
#include "base/running_mark.hpp"

#ifdef _WIN32
#include <windows.h>
#endif

namespace base {

void hold_running_mark() {
#ifdef _WIN32
    // Kept open on purpose: the handle is the mark, and it goes with the process.
    static_cast<void>(CreateMutexW(nullptr, FALSE, RUNNING_MARK));
#endif
}

}  // namespace base
