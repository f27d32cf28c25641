#include "hosts/terminal/key_sequences.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/pc_keys.h"

namespace quad3 {
namespace {

// The rows name the PC's keys as the PC's own table does.
using namespace pc_keys;

// One terminal form of a key. `form` is the sequence after Escape with its
// parameters reduced to the key number: the introducer ("[" CSI, "O" SS3,
// "[[" Linux console), then the key number and '~' for numbered keys, else
// the final byte. `modifiers` are implied by the form itself (rxvt).
struct SequenceRow {
  std::string_view form;
  PcKey key;
  int modifiers = kNoModifier;
};

// Modifier parameters (xterm "ESC [ 1 ; 5 A", "ESC [ 5 ; 5 ~", old "ESC O 5 P")
// and rxvt's '$' (Shift), '^' (Ctrl) and '@' (Ctrl+Shift) finals on numbered
// keys apply to every row; they are decoded in ModifiersOf. Constant, so the
// table is in the program as built, not filled in at every start.
constexpr SequenceRow kSequences[] = {
    // xterm, normal cursor mode (also most terminals' modifier forms).
    {"[A", kUp},
    {"[B", kDown},
    {"[C", kRight},
    {"[D", kLeft},
    {"[H", kHome},
    {"[F", kEnd},
    {"[P", FunctionKey(1)},
    {"[Q", FunctionKey(2)},
    {"[R", FunctionKey(3)},
    {"[S", FunctionKey(4)},
    {"[Z", kBackTab},
    // xterm, application cursor and keypad modes (SS3).
    {"OA", kUp},
    {"OB", kDown},
    {"OC", kRight},
    {"OD", kLeft},
    {"OH", kHome},
    {"OF", kEnd},
    {"OP", FunctionKey(1)},
    {"OQ", FunctionKey(2)},
    {"OR", FunctionKey(3)},
    {"OS", FunctionKey(4)},
    {"OM", Typed("\r")},
    {"Oj", Typed("*")},
    {"Ok", Typed("+")},
    {"Ol", Typed(",")},
    {"Om", Typed("-")},
    {"On", Typed(".")},
    {"Oo", Typed("/")},
    {"Op", Typed("0")},
    {"Oq", Typed("1")},
    {"Or", Typed("2")},
    {"Os", Typed("3")},
    {"Ot", Typed("4")},
    {"Ou", Typed("5")},
    {"Ov", Typed("6")},
    {"Ow", Typed("7")},
    {"Ox", Typed("8")},
    {"Oy", Typed("9")},
    {"OX", Typed("=")},
    // vt220 numbered keys (xterm, Linux console, rxvt; 7 and 8 are rxvt's
    // Home and End, 11-15 the F1-F5 of rxvt and xterm's vt100 mode). The
    // shifted F13-F20 (25~-34~) are left out: Linux and rxvt number them
    // differently, and no key beats the wrong key.
    {"[1~", kHome},
    {"[2~", kInsert},
    {"[3~", kDelete},
    {"[4~", kEnd},
    {"[5~", kPageUp},
    {"[6~", kPageDown},
    {"[7~", kHome},
    {"[8~", kEnd},
    {"[11~", FunctionKey(1)},
    {"[12~", FunctionKey(2)},
    {"[13~", FunctionKey(3)},
    {"[14~", FunctionKey(4)},
    {"[15~", FunctionKey(5)},
    {"[17~", FunctionKey(6)},
    {"[18~", FunctionKey(7)},
    {"[19~", FunctionKey(8)},
    {"[20~", FunctionKey(9)},
    {"[21~", FunctionKey(10)},
    {"[23~", FunctionKey(11)},
    {"[24~", FunctionKey(12)},
    // Linux console F1-F5.
    {"[[A", FunctionKey(1)},
    {"[[B", FunctionKey(2)},
    {"[[C", FunctionKey(3)},
    {"[[D", FunctionKey(4)},
    {"[[E", FunctionKey(5)},
    // rxvt: Shift+arrows and Ctrl+arrows.
    {"[a", kUp, kShiftModifier},
    {"[b", kDown, kShiftModifier},
    {"[c", kRight, kShiftModifier},
    {"[d", kLeft, kShiftModifier},
    {"Oa", kUp, kCtrlModifier},
    {"Ob", kDown, kCtrlModifier},
    {"Oc", kRight, kCtrlModifier},
    {"Od", kLeft, kCtrlModifier},
};

// A sequence split into its parts: "[1;5A" is introducer "[", parameters
// {1, 5}, final 'A'.
struct ParsedSequence {
  std::string_view introducer;
  std::vector<int> parameters;
  char final = 0;
};

// Parameters are decimal numbers separated by ';' (an empty one counts as 1);
// a private marker ('?', '<', ...), an intermediate byte or an absurdly long
// number means the sequence is none of the keys here.
std::optional<std::vector<int>> ParseParameters(std::string_view text) {
  std::vector<int> parameters;
  int value = 0;
  int digits = 0;
  for (char c : text) {
    if (c == ';') {
      parameters.push_back(digits == 0 ? 1 : value);
      value = 0;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 4) {
      value = value * 10 + (c - '0');
      ++digits;
    } else {
      return std::nullopt;
    }
  }
  if (!text.empty()) parameters.push_back(digits == 0 ? 1 : value);
  return parameters;
}

std::optional<ParsedSequence> Parse(std::string_view sequence) {
  if (sequence.size() < 2) return std::nullopt;
  ParsedSequence parsed;
  parsed.introducer = sequence.starts_with("[[") ? sequence.substr(0, 2) : sequence.substr(0, 1);
  parsed.final = sequence.back();
  const std::string_view body =
      sequence.substr(parsed.introducer.size(), sequence.size() - parsed.introducer.size() - 1);
  auto parameters = ParseParameters(body);
  if (!parameters) return std::nullopt;
  parsed.parameters = std::move(*parameters);
  return parsed;
}

bool IsNumberedKeyFinal(char c) {
  return c == '~' || c == '$' || c == '^' || c == '@';
}

std::string FormOf(const ParsedSequence& parsed) {
  std::string form(parsed.introducer);
  if (IsNumberedKeyFinal(parsed.final)) {
    if (parsed.parameters.empty()) return {};
    form += std::to_string(parsed.parameters.front());
    form += '~';
  } else {
    form += parsed.final;
  }
  return form;
}

int ModifiersOf(const ParsedSequence& parsed) {
  switch (parsed.final) {
    case '$':
      return kShiftModifier;
    case '^':
      return kCtrlModifier;
    case '@':
      return kCtrlModifier | kShiftModifier;
    default:
      break;
  }
  const auto& p = parsed.parameters;
  // "1;5A" and "5;5~": the modifier follows the key number. Old SS3 forms
  // ("O5P") carry the modifier alone. xterm encodes it as 1 + the bits of
  // KeyModifier, whose values are chosen to match.
  int encoded = 1;
  if (p.size() >= 2) {
    encoded = p[1];
  } else if (p.size() == 1 && parsed.introducer == "O") {
    encoded = p[0];
  }
  return encoded >= 1 ? encoded - 1 : 0;
}

}  // namespace

KeyText KeyForSequence(std::string_view sequence, int extraModifiers) {
  const auto parsed = Parse(sequence);
  if (!parsed) return {};
  const std::string form = FormOf(*parsed);
  const auto row = std::find_if(std::begin(kSequences), std::end(kSequences),
                                [&](const SequenceRow& r) { return r.form == form; });
  if (row == std::end(kSequences)) return {};
  return KeyWithModifiers(row->key, ModifiersOf(*parsed) | row->modifiers | extraModifiers);
}

}  // namespace quad3
