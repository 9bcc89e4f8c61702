// The test builds' crypto library: a test makes the library itself fail, to see the failure
// reported as the library's and not as a wrong password or a missing message.
#include <cstdlib>
#include <string_view>

#include "crypto/crypto.hpp"

namespace crypto::detail {

LibraryFaults library_faults() {
    const char* fault = std::getenv("LUMENQUILL_TEST_CRYPTO_FAULT");
    const std::string_view asked = fault != nullptr ? fault : "";
    return {.random = asked == "random", .cipher = asked == "cipher"};
}

}  // namespace crypto::detail
