#include "app/cut_sheet_format.h"

#include <array>

namespace quad3 {
namespace {

// An element's lengths in the order every format gives them: the name CSV
// and JSON give each (with its unit) and the heading of its text column.
struct LengthColumn {
  std::string_view name;
  std::string_view heading;
  CutLength CutElement::*length;
};
constexpr std::array<LengthColumn, 3> kLengthColumns = {{
    {"wire", "wire length", &CutElement::wire},
    {"quarter", "quarter (side)", &CutElement::quarter},
    {"hole", "hole from centre", &CutElement::hole},
}};

constexpr std::string_view kFrequencyField = "frequency_mhz";

struct Unit {
  std::string_view suffix;
  std::string CutLength::*digits;
};
constexpr std::array<Unit, 2> kUnits = {{{"ft", &CutLength::feet}, {"m", &CutLength::metres}}};

// A field of CSV and JSON: one length in one unit, "wire_ft".
struct Field {
  std::string name;
  CutLength CutElement::*length;
  std::string CutLength::*digits;
  const std::string& Of(const CutElement& element) const { return element.*length.*digits; }
};

using Fields = std::array<Field, kUnits.size() * kLengthColumns.size()>;

// Every length in feet, then every one in metres.
Fields MakeFields() {
  Fields fields;
  std::size_t i = 0;
  for (const Unit& unit : kUnits) {
    for (const LengthColumn& column : kLengthColumns) {
      const std::string name = std::string(column.name) + '_' + std::string(unit.suffix);
      fields[i++] = {name, column.length, unit.digits};
    }
  }
  return fields;
}

// Named once: a run of a million sheets asks for them with every one.
const Fields& AllFields() {
  static const Fields fields = MakeFields();
  return fields;
}

// Text columns: the element, then for each length its feet and metres,
// right-aligned, under a heading centred over the two. The widest values are
// "1055.3" feet and "321.640" metres; a line is 75 characters.
constexpr std::size_t kLabelWidth = 15;
constexpr std::size_t kGap = 4;
constexpr std::size_t kFeetWidth = 6;
constexpr std::size_t kUnitGap = 3;
constexpr std::size_t kMetresWidth = 7;
constexpr std::size_t kPairWidth = kFeetWidth + kUnitGap + kMetresWidth;

std::string RightAligned(std::string_view text, std::size_t width) {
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
  const std::size_t left = width > text.size() ? (width - text.size()) / 2 : 0;
  return LeftAligned(std::string(left, ' ') + std::string(text), width);
}

std::string Pair(std::string_view feet, std::string_view metres) {
  return std::string(kGap, ' ') + RightAligned(feet, kFeetWidth) + std::string(kUnitGap, ' ') +
         RightAligned(metres, kMetresWidth);
}

// Without the blanks a centred heading leaves at the end of the line.
std::string Trimmed(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

std::string_view TextLabel(const CutElement& element) {
  return element.name == "driven" ? "driven element" : element.name;
}

void AppendTextBlock(std::string& out, const CutSheet& sheet) {
  out += "Three-element cubical quad for " + sheet.frequency + " MHz\n";
  std::string titles(kLabelWidth, ' ');
  std::string units(kLabelWidth, ' ');
  for (const LengthColumn& column : kLengthColumns) {
    titles += std::string(kGap, ' ') + Centred(column.heading, kPairWidth);
    units += Pair("feet", "metres");
  }
  out += Trimmed(titles) + '\n' + units + '\n';
  for (const CutElement& element : sheet.elements) {
    out += LeftAligned(TextLabel(element), kLabelWidth);
    for (const LengthColumn& column : kLengthColumns) {
      const CutLength& length = element.*column.length;
      out += Pair(length.feet, length.metres);
    }
    out += '\n';
  }
}

void AppendCsvRows(std::string& out, const CutSheet& sheet) {
  for (const CutElement& element : sheet.elements) {
    out += sheet.frequency + ',' + std::string(element.name);
    for (const Field& field : AllFields()) out += ',' + field.Of(element);
    out += '\n';
  }
}

// Indented two spaces a level, as JSON tools print it. Every name and text is
// a fixed ASCII word, so nothing needs escaping.
void AppendJsonObject(std::string& out, const CutSheet& sheet) {
  out += "  {\n    \"" + std::string(kFrequencyField) + "\": " + sheet.frequency;
  for (const CutElement& element : sheet.elements) {
    out += ",\n    \"" + std::string(element.name) + "\": {";
    std::string_view separator = "\n";
    for (const Field& field : AllFields()) {
      out += std::string(separator) + "      \"" + field.name + "\": " + field.Of(element);
      separator = ",\n";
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

SheetRun::SheetRun(SheetFormat format) : format_(format) {}

std::string SheetRun::Opening() const {
  switch (format_) {
    case SheetFormat::kText:
      return "";
    case SheetFormat::kCsv: {
      std::string header = std::string(kFrequencyField) + ",element";
      for (const Field& field : AllFields()) header += ',' + field.name;
      return header + '\n';
    }
    case SheetFormat::kJson:
      return "[";
  }
  return "";
}

std::string SheetRun::Next(const CutSheet& sheet) {
  const bool first = sheets_++ == 0;
  std::string out;
  switch (format_) {
    case SheetFormat::kText:
      if (!first) out.push_back('\n');
      AppendTextBlock(out, sheet);
      break;
    case SheetFormat::kCsv:
      AppendCsvRows(out, sheet);
      break;
    case SheetFormat::kJson:
      out.append(first ? "\n" : ",\n");
      AppendJsonObject(out, sheet);
      break;
  }
  return out;
}

std::string SheetRun::Closing() const {
  if (format_ != SheetFormat::kJson) return "";
  return sheets_ == 0 ? "]\n" : "\n]\n";
}

}  // namespace quad3
