// The shipped programs' crypto library: no faults, and nothing read from the environment.
#include "crypto/crypto.hpp"

namespace crypto::detail {

LibraryFaults library_faults() {
    return {};
}

}  // namespace crypto::detail
