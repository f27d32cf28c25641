/*
 * Renders finished CutSheet values as one string in the chosen format; the lengths arrive as
 * texts, so nothing is computed or rounded here. FormatCutSheets writes what surrounds the sheets
 * (blank lines, the CSV header, the JSON brackets) and an Append function adds each sheet to the
 * same string. All three Append functions take an element's lengths from Lengths and rely on its
 * order.
 */
#include "app/cut_sheet.h"

#include <array>

namespace quad3 {
namespace {

constexpr std::string_view kCsvHeader =
    "frequency_mhz,element,wire_ft,quarter_ft,hole_ft,wire_m,quarter_m,hole_m\n";

// Text columns: the element, then for each length its feet and metres,
// right-aligned, under a heading centred over the two. The widest values are
// "1055.3" feet and "321.640" metres; a line is 75 characters.
constexpr std::size_t kLabelWidth = 15;
constexpr std::size_t kGap = 4;
constexpr std::size_t kFeetWidth = 6;
constexpr std::size_t kUnitGap = 3;
constexpr std::size_t kMetresWidth = 7;
// 6 + 3 + 7 = 16, so a line is 15 + 3 x (4 + 16) = 75 characters.
constexpr std::size_t kPairWidth = kFeetWidth + kUnitGap + kMetresWidth;

std::string RightAligned(std::string_view text, std::size_t width) {
  // The comparison keeps the unsigned subtraction from wrapping. A text wider than the cell is not
  // cut; it pushes the rest of the line to the right.
  std::string cell(width > text.size() ? width - text.size() : 0, ' ');
  cell += text;
  return cell;
}

std::string LeftAligned(std::string_view text, std::size_t width) {
  std::string cell(text);
  if (cell.size() < width) cell.append(width - cell.size(), ' ');
  return cell;
}

std::string Centred(std::string_view text, std::size_t width) {
  // An odd blank goes to the right: "wire length" has 11 characters, so in 16 it gets 2 before it
  // and 3 after.
  const std::size_t left = width > text.size() ? (width - text.size()) / 2 : 0;
  return LeftAligned(std::string(left, ' ') + std::string(text), width);
}

std::string Pair(std::string_view feet, std::string_view metres) {
  return std::string(kGap, ' ') + RightAligned(feet, kFeetWidth) + std::string(kUnitGap, ' ') +
         RightAligned(metres, kMetresWidth);
}

// Without the blanks a centred heading leaves at the end of the line.
std::string Trimmed(std::string line) {
  // For a line of blanks alone the search gives npos, and npos + 1 wraps to 0, so the whole line
  // is erased.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// The order wire, quarter, hole is shared with kCsvHeader, the text titles and the JSON names;
// change them together. The pointers refer into the element, so it must outlive them.
std::array<const CutLength*, 3> Lengths(const CutElement& element) {
  return {&element.wire, &element.quarter, &element.hole};
}

std::string_view TextLabel(const CutElement& element) {
  return element.name == "driven" ? "driven element" : element.name;
}

void AppendTextBlock(std::string& out, const CutSheet& sheet) {
  out += "Three-element cubical quad for " + sheet.frequency + " MHz\n";
  std::string titles(kLabelWidth, ' ');
  std::string units(kLabelWidth, ' ');
  for (std::string_view title : {"wire length", "quarter (side)", "hole from centre"}) {
    titles += std::string(kGap, ' ') + Centred(title, kPairWidth);
    units += Pair("feet", "metres");
  }
  out += Trimmed(titles) + '\n' + units + '\n';
  for (const CutElement& element : sheet.elements) {
    out += LeftAligned(TextLabel(element), kLabelWidth);
    for (const CutLength* length : Lengths(element)) out += Pair(length->feet, length->metres);
    out += '\n';
  }
}

void AppendCsvRows(std::string& out, const CutSheet& sheet) {
  for (const CutElement& element : sheet.elements) {
    out += sheet.frequency + ',' + std::string(element.name);
    // Two loops, because the header lists the three feet columns before the metres.
    for (const CutLength* length : Lengths(element)) out += ',' + length->feet;
    for (const CutLength* length : Lengths(element)) out += ',' + length->metres;
    out += '\n';
  }
}

// Indented two spaces a level, as JSON tools print it. Every name and text is
// a fixed ASCII word, so nothing needs escaping.
void AppendJsonObject(std::string& out, const CutSheet& sheet) {
  out += "  {\n    \"frequency_mhz\": " + sheet.frequency;
  for (const CutElement& element : sheet.elements) {
    out += ",\n    \"" + std::string(element.name) + "\": {";
    const std::array<std::string_view, 3> names = {"wire", "quarter", "hole"};
    const auto lengths = Lengths(element);
    // Declared outside both loops so that the commas run on from ft to m; only the object's first
    // value, wire_ft, goes without one.
    std::string_view separator = "\n";
    for (std::string_view unit : {"ft", "m"}) {
      for (std::size_t i = 0; i < lengths.size(); ++i) {
        const std::string& value = unit == "ft" ? lengths[i]->feet : lengths[i]->metres;
        out += std::string(separator) + "      \"" + std::string(names[i]) + '_' +
               std::string(unit) + "\": " + value;
        separator = ",\n";
      }
    }
    out += "\n    }";
  }
  out += "\n  }";
}

}  // namespace

std::optional<SheetFormat> SheetFormatNamed(std::string_view name) {
  if (name == "text") return SheetFormat::kText;
  if (name == "csv") return SheetFormat::kCsv;
  if (name == "json") return SheetFormat::kJson;
  return std::nullopt;
}

std::string FormatCutSheets(std::span<const CutSheet> sheets, SheetFormat format) {
  std::string out;
  switch (format) {
    case SheetFormat::kText:
      for (const CutSheet& sheet : sheets) {
        if (!out.empty()) out.push_back('\n');
        AppendTextBlock(out, sheet);
      }
      break;
    case SheetFormat::kCsv:
      out.append(kCsvHeader);
      for (const CutSheet& sheet : sheets) AppendCsvRows(out, sheet);
      break;
    case SheetFormat::kJson:
      out.push_back('[');
      for (const CutSheet& sheet : sheets) {
        // The loop variable is a reference, so its address equals data() for the first sheet
        // alone; a copy would break the test.
        out.append(&sheet == sheets.data() ? "\n" : ",\n");
        AppendJsonObject(out, sheet);
      }
      out.append(sheets.empty() ? "]\n" : "\n]\n");
      break;
  }
  return out;
}

}  // namespace quad3
