#include "field_values.h"

#include <cstdint>
#include <string_view>

#include "tables/dbf_table.h"

namespace queldran::tool {

namespace {

constexpr size_t kStampTimeDigits = 4;

bool IsStampTime(const DbfField& f) {
  std::string_view name = f.name;
  return name.starts_with("STAMP") && name.ends_with("_T");
}

// "930" for 09:30, as a spreadsheet shows a number it read from "0930".
std::string StampTime(std::string value) {
  if (value.empty() || value.size() >= kStampTimeDigits) return value;
  for (char c : value) {
    if (c < '0' || c > '9') return value;
  }
  return std::string(kStampTimeDigits - value.size(), '0') + value;
}

// What queldran reads as a number: digits, or "$" and hex digits, after an
// optional sign.  Anything else it takes as 0 without a word, which is how
// a spreadsheet's "42.0" or "1,234" would silently become 0.
bool IsWholeNumber(std::string_view v) {
  if (!v.empty() && (v[0] == '+' || v[0] == '-')) v.remove_prefix(1);
  bool hex = !v.empty() && v[0] == '$';
  if (hex) v.remove_prefix(1);
  if (v.empty() || (hex && v.size() > 8)) return false;
  uint64_t value = 0;
  for (char c : v) {
    bool digit = c >= '0' && c <= '9';
    bool hexDigit = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digit && !(hex && hexDigit)) return false;
    if (!hex && (value = value * 10 + static_cast<uint64_t>(c - '0')) >
                    2147483647u) {
      return false;
    }
  }
  return true;
}

std::string TrimBlanks(const std::string& v) {
  size_t first = v.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return v.substr(first, v.find_last_not_of(' ') - first + 1);
}

// dBase's "no value" in a number field: the field filled with "*", as
// GDAL, shapelib and pyshp write an empty number.
bool IsNoValue(std::string_view v) {
  return !v.empty() && v.find_first_not_of('*') == std::string_view::npos;
}

std::string Lower(std::string_view s) {
  std::string t(s);
  for (char& c : t) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return t;
}

}  // namespace

char FlagLetter(std::string_view value) {
  std::string v = Lower(TrimBlanks(std::string(value)));
  for (const char* yes : {"t", "y", "1", "true", "yes"}) {
    if (v == yes) return 'T';
  }
  for (const char* no : {"f", "n", "0", "false", "no"}) {
    if (v == no) return 'F';
  }
  return 0;
}

bool FieldValueToStore(const DbfField& field, std::string value,
                       std::string* stored, std::string* why) {
  if (IsStampTime(field)) value = StampTime(value);
  if (field.type == 'N') {
    value = TrimBlanks(value);
    if (IsNoValue(value)) value.clear();
    if (!value.empty() && !IsWholeNumber(value)) {
      *why = "is not a whole number (queldran would read it as 0)";
      return false;
    }
  }
  if (field.type == 'L') {
    // queldran reads only T, t, Y and y as yes; "1" or "true" would be a
    // no without a word.  Blank and dBase's "?" (no value) stay: queldran
    // and dBase readers alike read them as no value, which is no.
    std::string trimmed = TrimBlanks(value);
    char letter = FlagLetter(trimmed);
    if (letter != 0) {
      value = std::string(1, letter);
    } else if (trimmed.empty() || trimmed == "?") {
      value = trimmed;
    } else if (IsNoValue(trimmed)) {
      // GDAL writes an empty boolean as a number field of "*": no value,
      // like the asterisks of an empty number, so the empty flag (no).
      value.clear();
    } else {
      *why = "is not a spelling of yes or no (T/F, Y/N, 1/0, true/false)";
      return false;
    }
  }
  if (value.size() > field.length) {
    *why = "has " + std::to_string(value.size()) +
           " characters, the field holds " + std::to_string(field.length);
    return false;
  }
  *stored = std::move(value);
  return true;
}

bool StoreFieldValue(DbfRecord& record, const DbfField& field,
                     std::string value, std::string* why,
                     std::string* stored) {
  std::string v;
  if (!FieldValueToStore(field, std::move(value), &v, why)) return false;
  if (!PutDbfField(record, field, v)) {
    *why = "has " + std::to_string(v.size()) +
           " characters, the field holds " + std::to_string(field.length);
    return false;
  }
  if (stored != nullptr) *stored = std::move(v);
  return true;
}

}  // namespace queldran::tool
