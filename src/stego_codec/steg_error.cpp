// Display texts of the codec's errors.
#include "stego_codec/steg_error.hpp"

#include "base/language.hpp"

namespace stego_codec {

std::string StegError::text() const {
    struct Visitor {
        std::string operator()(const PasswordRequired&) const {
            return base::tr("Wiadomość wymaga hasła.");
        }
        std::string operator()(const Failure& f) const { return f.message; }
        std::string operator()(const Capacity& c) const { return c.message; }
    };
    return std::visit(Visitor{}, value_);
}

}  // namespace stego_codec
