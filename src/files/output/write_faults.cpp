// The shipped programs' writes: no faults, and nothing read from the environment.
#include "files/output/output_file.hpp"

namespace files::detail {

WriteFaults program_faults() {
    return {};
}

}  // namespace files::detail
