#include "console/key_table.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace quad3 {
namespace {

// A PC key: its scan code plain and with each modifier, as the BIOS reports
// them (Alt wins over Ctrl, Ctrl over Shift), or for a key that types a
// character, that character whatever the modifiers. Codes the PC does not
// pass on (Ctrl+Up 141, Alt+arrows 152-163 ...) are kept as the PC has them
// and filtered by IsPassedScanCode, so the PC's behaviour shows in one place.
struct PcKey {
  int plain = 0;
  int shift = 0;
  int ctrl = 0;
  int alt = 0;
  std::string_view text = {};
};

constexpr PcKey kUp{72, 72, 141, 152};
constexpr PcKey kDown{80, 80, 145, 160};
constexpr PcKey kLeft{75, 75, 115, 155};
constexpr PcKey kRight{77, 77, 116, 157};
constexpr PcKey kHome{71, 71, 119, 151};
constexpr PcKey kEnd{79, 79, 117, 159};
constexpr PcKey kPageUp{73, 73, 132, 153};
constexpr PcKey kPageDown{81, 81, 118, 161};
constexpr PcKey kInsert{82, 82, 146, 162};
constexpr PcKey kDelete{83, 83, 147, 163};
constexpr PcKey kBackTab{15, 15, 148, 165};

constexpr PcKey FunctionKey(int number) {
  if (number == 11) return {133, 135, 137, 139};
  if (number == 12) return {134, 136, 138, 140};
  const int i = number - 1;
  return {59 + i, 84 + i, 94 + i, 104 + i};
}

constexpr PcKey Typed(std::string_view text) {
  return {0, 0, 0, 0, text};
}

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

// The scan codes of Alt plus the key typing each character (letter case
// does not matter to Alt), on the PC's US layout.
constexpr std::string_view kAltRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890-="};
constexpr int kAltRowFirstCode[] = {16, 30, 44, 120};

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
  // ("O5P") carry the modifier alone.
  int encoded = 1;
  if (p.size() >= 2) {
    encoded = p[1];
  } else if (p.size() == 1 && parsed.introducer == "O") {
    encoded = p[0];
  }
  return encoded >= 1 ? encoded - 1 : 0;
}

KeyText KeyWithModifiers(const PcKey& key, int modifiers) {
  if (!key.text.empty()) return KeyText(key.text);
  if (modifiers & (kAltModifier | kMetaModifier)) return ExtendedKey(key.alt);
  if (modifiers & kCtrlModifier) return ExtendedKey(key.ctrl);
  if (modifiers & kShiftModifier) return ExtendedKey(key.shift);
  return ExtendedKey(key.plain);
}

// In the order of NamedKey; Tab's plain form is its character.
constexpr PcKey kNamedKeys[] = {kUp,     kDown,     kLeft,   kRight,  kHome,   kEnd,
                                kPageUp, kPageDown, kInsert, kDelete, kBackTab};

}  // namespace

KeyText NamedKeyText(NamedKey key, int modifiers) {
  if (key == NamedKey::kTab && modifiers == kNoModifier) return KeyText(1, '\t');
  return KeyWithModifiers(kNamedKeys[static_cast<int>(key)], modifiers);
}

KeyText FunctionKeyText(int number, int modifiers) {
  return KeyWithModifiers(FunctionKey(number), modifiers);
}

KeyText KeyForSequence(std::string_view sequence, int extraModifiers) {
  const auto parsed = Parse(sequence);
  if (!parsed) return {};
  const std::string form = FormOf(*parsed);
  const auto row = std::find_if(std::begin(kSequences), std::end(kSequences),
                                [&](const SequenceRow& r) { return r.form == form; });
  if (row == std::end(kSequences)) return {};
  return KeyWithModifiers(row->key, ModifiersOf(*parsed) | row->modifiers | extraModifiers);
}

KeyText AltKeyFor(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (std::size_t row = 0; row < std::size(kAltRows); ++row) {
    const auto column = kAltRows[row].find(c);
    if (column != std::string_view::npos) {
      return ExtendedKey(kAltRowFirstCode[row] + static_cast<int>(column));
    }
  }
  return {};
}

bool IsPassedScanCode(int scanCode) {
  constexpr std::array<std::pair<int, int>, 9> kPassed = {{
      {3, 3},
      {15, 25},
      {30, 38},
      {44, 50},
      {59, 68},
      {71, 73},
      {75, 75},
      {77, 77},
      {79, 140},
  }};
  return std::any_of(kPassed.begin(), kPassed.end(), [&](const auto& range) {
    return scanCode >= range.first && scanCode <= range.second;
  });
}

KeyText PassedByPc(KeyText key) {
  const auto code = [&](std::size_t i) { return static_cast<unsigned char>(key[i]); };
  if (key.size() == 1 && code(0) == 253) return {};
  if (key.size() == 2 && key[0] == '\0' && !IsPassedScanCode(code(1))) return {};
  return key;
}

KeyText ExtendedKey(int scanCode) {
  return KeyText{'\0', static_cast<char>(scanCode)};
}

}  // namespace quad3
