#include "hosts/terminal/terminal_profile.h"

#include <langinfo.h>
#include <locale.h>
// newlocale and nl_langinfo_l: POSIX puts them in the two above, macOS and
// the BSDs in this one.
#if __has_include(<xlocale.h>)
#include <xlocale.h>
#endif

#include <cstdlib>
#include <cstring>

namespace quad3 {
namespace {

// The locale name that decides the character set, by POSIX precedence.
std::string_view CharacterLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && *value != '\0') return value;
  }
  return "C";
}

// The codeset a locale name states, such as "UTF-8" in "de_DE.UTF-8@euro",
// folded to lower case without hyphens ("utf8"); empty when it states none.
std::string NamedCodeset(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return {};
  std::string codeset;
  for (char c : name.substr(dot + 1, name.find('@', dot) - dot - 1)) {
    // ASCII folding by hand: the C library's tables would be paged in for it.
    if (c != '-') codeset += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  }
  return codeset;
}

// The C library's own answer, for names that leave the codeset to the
// locale's definition; it loads the definition, about 0.1 ms.
bool InstalledLocaleIsUtf8(std::string_view name) {
  const locale_t locale = newlocale(LC_CTYPE_MASK, std::string(name).c_str(), locale_t{});
  if (locale == locale_t{}) return false;
  const bool utf8 = std::strcmp(nl_langinfo_l(CODESET, locale), "UTF-8") == 0;
  freelocale(locale);
  return utf8;
}

}  // namespace

// A name that states its codeset is taken at its word, which costs nothing
// at start-up and also holds for a UTF-8 locale that is named but not
// installed: the user's terminal is UTF-8 all the same.
bool LocaleIsUtf8() {
  const std::string_view name = CharacterLocaleName();
  if (name == "C" || name == "POSIX") return false;
  const std::string codeset = NamedCodeset(name);
  if (!codeset.empty()) return codeset == "utf8";
  return InstalledLocaleIsUtf8(name);
}

TerminalProfile ProfileFor(const char* term, bool utf8, const char* noColour) {
  TerminalProfile profile;
  profile.utf8 = utf8;
  profile.colour = noColour == nullptr || *noColour == '\0';
  const std::string_view name = term == nullptr ? "" : term;
  if (name.starts_with("linux")) {
    profile.cursorShape = TerminalProfile::CursorShape::kLinuxConsole;
  } else if (name.size() > 2 && name.starts_with("vt") && name[2] >= '0' && name[2] <= '9') {
    profile.cursorShape = TerminalProfile::CursorShape::kFixed;
    profile.columnAndRowMoves = false;
  }
  return profile;
}

TerminalProfile ProfileFromEnvironment() {
  return ProfileFor(std::getenv("TERM"), LocaleIsUtf8(), std::getenv("NO_COLOR"));
}

// DECSCUSR's parameter is left out for the terminal's own shape: 0 is its default.
std::string_view CursorShapeSequence(const TerminalProfile& profile, CursorStyle style) {
  const bool own = style == CursorStyle::kTerminalsOwn;
  switch (profile.cursorShape) {
    case TerminalProfile::CursorShape::kDecscusr:
      return own ? "\x1b[ q" : "\x1b[2 q";
    case TerminalProfile::CursorShape::kLinuxConsole:
      return own ? "\x1b[?0c" : "\x1b[?6c";
    case TerminalProfile::CursorShape::kFixed:
      break;
  }
  return {};
}

}  // namespace quad3
