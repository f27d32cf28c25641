#pragma once
// What each terminal sequence means as a PC key. The decoder only finds where
// a sequence starts and ends; every terminal variant it knows lives in the one
// table behind this function, so adding a terminal means adding rows, not code.

#include <string_view>

#include "console/key_text.h"

namespace quad3 {

// The key that a complete escape sequence stands for. `sequence` is
// everything after the Escape: "[A", "OP", "[1;5C", "[15~", "[[A", "[2$".
// `extraModifiers` are added to the sequence's own (Alt when the terminal
// prefixed the sequence with a second Escape). The result may be an extended
// key the PC does not pass on; the empty text when no PC key matches.
KeyText KeyForSequence(std::string_view sequence, int extraModifiers);

}  // namespace quad3
