// What a run did to the user file, record by record, found by comparing
// the file before and after it: every field that changed, named and shown
// as dump shows it, and every changed byte that no field shows.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_DIFF_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_DIFF_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "convert/records.h"
#include "dump_rows.h"
#include "platform/env.h"
#include "tool_files.h"

namespace queldran::tool {

struct FieldChange {
  std::string name;        // dump's name, or "name_area" ... for bytes
  bool bytes = false;      // bytes that no field shows, in hex
  std::string where;       // for bytes: "45-49"
  DumpValue before, after;  // before is unset for an appended record
};

struct UserChange {
  enum class Kind { kUpdated, kAppended, kRemoved };
  size_t record = 0;
  Kind kind = Kind::kUpdated;
  std::string name;  // the user's name after the run (before, if removed)
  std::vector<FieldChange> fields;
};

struct UserDiff {
  std::vector<UserChange> changes;
  size_t unchanged = 0;
  // Bytes after the last whole record that differ (a file that does not
  // end on a record's border).
  bool tailChanged = false;
};

// A user file read front to back a record at a time: from an Env in pieces
// of a few records, so that comparing two files of 25000 users holds a few
// kilobytes of them, or from bytes already at hand.
class UserRecordReader {
 public:
  // Bytes that the caller keeps for as long as this reads them.
  explicit UserRecordReader(std::string_view bytes);
  // A file that is not there reads as no bytes at all.
  UserRecordReader(Env& env, std::string name);
  ~UserRecordReader();
  UserRecordReader(const UserRecordReader&) = delete;
  UserRecordReader& operator=(const UserRecordReader&) = delete;

  // The next whole record; false at the end of the whole records, or on a
  // read error (error() then tells it).
  bool Next(UserlogRecord* record);
  // After Next has answered false: the bytes after the last whole record.
  std::string_view Tail() const;
  // Reads the file again from its first byte.
  void Rewind();
  uint8_t error() const { return error_; }

  // Records read in one piece: the most a reader holds of its file.
  static constexpr size_t kPieceRecords = 64;

 private:
  // Fills the piece from where the last one ended; false when nothing
  // more comes.
  bool Fill();

  Env* env_ = nullptr;
  std::string name_;
  InputFile input_;
  bool opened_ = false;  // the open was tried
  bool open_ = false;    // and the file is there
  uint8_t error_ = 0;
  std::string piece_;       // from the Env; or the caller's bytes
  std::string_view bytes_;  // what is at hand to read
  size_t at_ = 0;           // in bytes_
};

// What a comparison of two user files counted besides the changes.
struct UserDiffTotals {
  size_t updated = 0, appended = 0, removed = 0, unchanged = 0;
  // Bytes after the last whole record that differ (a file that does not
  // end on a record's border).
  bool tailChanged = false;
};

// The comparison as it goes: `each` is given every changed user in record
// order, where a fresh file put a new user in an old one's place the old
// one's removal first, and nothing is kept once it is told.  What the
// comparison means is as DiffUserFiles below.  The first read error of
// either file stops it (the reader's error() tells which).
UserDiffTotals DiffUserRecords(UserRecordReader& before,
                               UserRecordReader& after, bool freshFile,
                               const std::function<void(UserChange&)>& each);

// True when both readers give the same bytes to their ends (both are read
// from where they stand).
bool SameUserBytes(UserRecordReader& a, UserRecordReader& b);

// `before` and `after` are the user file's bytes.  With `freshFile` (an
// overwrite run that made its fresh file), every record after the sysop's
// is a new user: the old ones are removed and the new ones appended.
// An appended record is compared with the zero record an append starts
// from, and only its new values are shown.
UserDiff DiffUserFiles(std::string_view before, std::string_view after,
                       bool freshFile);

// One block per user ("record 3 \"CAROL\": appended", then a line per
// field), or with `json` one JSON object per user per line.
void WriteUserChange(std::ostream& out, const UserChange& change, bool json);

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_USER_DIFF_H_
