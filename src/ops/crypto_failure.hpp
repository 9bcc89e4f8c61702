// The crypto library itself failed while sealing or opening a message: neither the password nor
// the image is to blame, and no one should be told otherwise.
#pragma once

#include <string>

namespace ops {

struct CryptoLibraryFailed {
    std::string reason;  // the codec's text, with the library's own detail
};

}  // namespace ops
