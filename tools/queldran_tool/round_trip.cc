/*
 * Works out in memory what an update does to a user record, and names the values that change.
 * UpdatedUser decodes the table row, checks that it means this user, and rebuilds a copy of the
 * record; DifferingValues compares two records byte by byte and maps each differing offset to a
 * name.
 */
#include "round_trip.h"

#include <algorithm>

#include "convert/field_warnings.h"
#include "convert/import_record.h"
#include "convert/record_builder.h"
#include "dump_rows.h"
#include "userlog/name_index.h"

namespace queldran::tool {

namespace {

// The name as the run's index reads it from the user file.
Pstr<30> StoredName(const UserlogRecord& user) {
  Pstr<30> name;
  for (int i = 0; i < 30 && user[i] != 0; ++i) {
    name += static_cast<char>(user[i]);
  }
  return name;
}

}  // namespace

UserlogRecord UpdatedUser(uint16_t number, const DbfRecord& row,
                          const UserlogRecord& user) {
  DroppedWarnings warnings;
  warnings.recordNo = number;
  ImportRecord in;
  DecodeImportRecord(row, in, warnings);
  // Only OLD_NAME goes through NameKey; the stored name is compared as it stands.
  if (in.OLD_NAME.Empty() || NameKey(in.OLD_NAME) != StoredName(user)) {
    return user;
  }
  // The builder works on a copy of the user, so bytes it does not set keep their old values.
  UserlogRecord updated = user;
  BuildUserlogRecord(in, updated, warnings);
  return updated;
}

std::vector<std::string> DifferingValues(const UserlogRecord& a,
                                         const UserlogRecord& b) {
  std::vector<std::string> names;
  for (int i = 0; i < kUserlogRecordLength; ++i) {
    if (a[i] == b[i]) continue;
    std::string name = UserByteName(i);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace queldran::tool
