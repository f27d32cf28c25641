#pragma once
// Cut sheets as the command line prints them: for people, for spreadsheets
// and for programs. Every format is plain ASCII with LF line ends, so each
// platform writes the same bytes.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "quad/cut_sheet.h"

namespace quad3 {

enum class SheetFormat { kText, kCsv, kJson };

// "text", "csv" or "json"; nothing for any other name.
std::optional<SheetFormat> SheetFormatNamed(std::string_view name);

// The sheets in the order given. Text: a block each, a blank line between.
// CSV: a header row, then a row per element. JSON: one array of objects.
std::string FormatCutSheets(std::span<const CutSheet> sheets, SheetFormat format);

}  // namespace quad3
