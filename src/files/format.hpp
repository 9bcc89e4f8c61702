// Number formats shown to the user, now kept in base with the language they follow; the names
// stay here for the code that still calls them from files.
#pragma once

#include "base/number_format.hpp"

namespace files {

using base::format_kib;
using base::group_digits;

}  // namespace files
