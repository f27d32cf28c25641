#pragma once
// Cut sheets as the command line prints them: for people, for spreadsheets
// and for programs. Every format is plain ASCII with LF line ends, so each
// platform writes the same bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "quad/cut_sheet.h"

namespace quad3 {

enum class SheetFormat { kText, kCsv, kJson };

// "text", "csv" or "json"; nothing for any other name.
std::optional<SheetFormat> SheetFormatNamed(std::string_view name);

// A run of sheets in one format, its text handed out piece by piece as each
// sheet comes, so that a list of any length is printed in constant memory.
// Text: a block each, a blank line between. CSV: a header row, then a row per
// element. JSON: one array of objects.
class SheetRun {
 public:
  explicit SheetRun(SheetFormat format);

  // What comes before the first sheet.
  std::string Opening() const;
  // The next sheet, with what parts it from the one before.
  std::string Next(const CutSheet& sheet);
  // What ends the run, after the last sheet or none.
  std::string Closing() const;

 private:
  SheetFormat format_;
  std::size_t sheets_ = 0;
};

}  // namespace quad3
