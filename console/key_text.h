#pragma once
// The unit of keyboard input the whole program reads.

#include <string>

namespace quad3 {

// A key text: empty (no key), one character (code 1-255), or code 0 followed by a scan code.
using KeyText = std::string;

}  // namespace quad3
