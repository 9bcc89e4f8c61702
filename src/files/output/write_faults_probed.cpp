// The test builds' writes: the end-to-end tests hold a hide back at its slowest point to
// interrupt it, and make it go through a named temporary file as on a file system without
// unnamed files. The pause delays the write and changes nothing else.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "files/output/output_file.hpp"

namespace files::detail {

WriteFaults program_faults() {
    WriteFaults faults;
    if (std::getenv("LUMENQUILL_TEST_PAUSE_BEFORE_COMMIT") != nullptr) {
        faults.before_commit = [] { std::this_thread::sleep_for(std::chrono::seconds(10)); };
    }
    faults.without_unnamed = std::getenv("LUMENQUILL_TEST_NAMED_TEMPORARY") != nullptr;
    return faults;
}

}  // namespace files::detail
