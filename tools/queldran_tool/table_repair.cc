#include "table_repair.h"

#include <string_view>

#include "dbf/dbf_file.h"
#include "dbf/dbf_layout.h"
#include "dbf/dbf_table.h"
#include "field_values.h"
#include "platform/cp437.h"

namespace queldran::tool {

namespace {

// What LibreOffice stores, in UTF-8, for a byte it could not read in the
// character set it was told (U+FFFD): the byte itself is gone.
constexpr std::string_view kLostCharacter = "\xEF\xBF\xBD";

std::string Upper(std::string_view s) {
  std::string t(s);
  for (char& c : t) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return t;
}

bool IsNumberType(char type) { return type == 'N' || type == 'F'; }

bool IsValueType(char type) {
  return type == 'C' || type == 'L' || type == 'D' || IsNumberType(type);
}

// A number the other program wrote with decimals, all of them 0 ("42.00"
// where the column was formatted so) is the whole number queldran reads.
std::string WithoutZeroDecimals(std::string value) {
  size_t point = value.find('.');
  if (point == std::string::npos) return value;
  if (value.find_first_not_of('0', point + 1) != std::string::npos) {
    return value;
  }
  return value.substr(0, point);
}

// The source field of each of the layout's fields, by name.
bool MapFields(const ForeignDbfTable& in, const std::string& name,
               std::vector<const ForeignDbfField*>* sources,
               std::vector<std::string>* warnings, std::string* error) {
  sources->assign(DbfFields().size(), nullptr);
  for (const ForeignDbfField& f : in.fields) {
    std::string upper = Upper(f.name);
    const DbfField* target = FindDbfField(upper);
    if (target == nullptr) {
      warnings->push_back("field " + Cp437ToUtf8(f.name) +
                          " is not one that queldran reads; it is left out");
      continue;
    }
    const ForeignDbfField*& source = (*sources)[target - DbfFields().data()];
    if (source != nullptr) {
      *error = name + ": field " + upper + " is there twice";
      return false;
    }
    if (!IsValueType(f.type)) {
      *error = name + ": field " + upper + " is of dBase type " +
               Cp437ToUtf8(std::string(1, f.type)) +
               "; repair reads C, N, F, L and D fields";
      return false;
    }
    source = &f;
  }
  for (size_t i = 0; i < sources->size(); ++i) {
    if ((*sources)[i] == nullptr) {
      const DbfField& f = DbfFields()[i];
      *error = name + " has no field " + f.name + " (" + f.type + " " +
               std::to_string(f.length) + ")";
      return false;
    }
  }
  return true;
}

}  // namespace

bool RepairTable(std::string_view bytes, const std::string& name,
                 RepairedTable* table, std::string* error) {
  *table = RepairedTable{};
  ForeignDbfTable in;
  std::string problem;
  if (!ParseForeignDbfTable(bytes, &in, &problem)) {
    *error = name + " is not a dBase III table: " + problem;
    return false;
  }
  if (in.records.size() > kUserLimit) {
    *error = name + " holds " + std::to_string(in.records.size()) +
             " table records; queldran takes at most " +
             std::to_string(kUserLimit);
    return false;
  }
  std::vector<const ForeignDbfField*> sources;
  if (!MapFields(in, name, &sources, &table->warnings, error)) return false;

  std::string firstLost;
  size_t lost = 0;
  for (size_t k = 0; k < in.records.size(); ++k) {
    const std::string& row = in.records[k];
    DbfRecord record = BlankDbfRecord();
    record[0] = static_cast<uint8_t>(row[0]);
    for (size_t i = 0; i < sources.size(); ++i) {
      const DbfField& target = DbfFields()[i];
      const ForeignDbfField& source = *sources[i];
      std::string value = ForeignFieldValue(row, source);
      std::string at = "record " + std::to_string(k) + ", field " +
                       target.name;
      if (IsNumberType(source.type) && source.decimals > 0) {
        value = WithoutZeroDecimals(value);
      }
      if (value.find(kLostCharacter) != std::string::npos && lost++ == 0) {
        firstLost = at;
      }
      std::string why;
      if (!StoreFieldValue(record, target, value, &why)) {
        *error = name + ": " + at + ": \"" + Cp437ToUtf8(value) + "\" " + why;
        return false;
      }
    }
    table->records.push_back(record);
  }
  if (in.uncountedRecords > 0) {
    table->warnings.push_back(
        "the file holds " + std::to_string(in.uncountedRecords) +
        " more records than its header counts; like dBase, repair leaves "
        "them out");
  }
  if (lost > 0) {
    table->warnings.push_back(
        firstLost + " holds the bytes EF BF BD" +
        (lost > 1 ? " (and " + std::to_string(lost - 1) + " more values)"
                  : std::string()) +
        ", which LibreOffice writes for a character it could not read: it "
        "was given a character set other than 437, and those characters "
        "are lost");
  }
  return true;
}

bool Repairable(std::string_view bytes) {
  RepairedTable table;
  std::string error;
  return RepairTable(bytes, "", &table, &error);
}

}  // namespace queldran::tool
