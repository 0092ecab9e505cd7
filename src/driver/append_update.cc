// AppendUser and UpdateUser: the only two operations that change
// USERLOG.BBS, one dBase record at a time.  Refusals are level-0 messages:
// they are always logged, and the run goes on with the next record.
#include "driver/append_update.h"

#include "convert/field_warnings.h"
#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "driver/run_state.h"
#include "report/fatal.h"
#include "report/message_log.h"
#include "text/text_helpers.h"
#include "userlog/name_index.h"
#include "userlog/userlog_file.h"

namespace queldran {

namespace {

// "dbf record #N" and friends: the pieces every message starts with.
Text RecordNo(const RunState& rs) { return IntToText(rs.counters.dbfRecordNo); }

Text Quoted(std::string_view label, std::string_view name) {
  Text t = label;
  t += ":\"";
  t += name;
  t += "\"";
  return t;
}

// The name as the record just built holds it, which is what the next
// run's index will read back from the file.
Pstr<30> StoredName(const RunState& rs) {
  Pstr<30> name;
  for (int i = 0; i < 30 && rs.userlogRecord[i] != 0; ++i) {
    name += static_cast<char>(rs.userlogRecord[i]);
  }
  return name;
}

// One message joined from its pieces, as every report of this file is.
template <typename... Pieces>
Text Join(const Pieces&... pieces) {
  Text t;
  ((t += std::string_view(pieces)), ...);
  return t;
}

// A refusal or notice of the record operations: level 0, always logged.
template <typename... Pieces>
void Report(RunState& rs, const Pieces&... pieces) {
  StatusMessage(rs.Log(), 0, Join(pieces...));
}

void LogDone(RunState& rs, const char* outcome) {
  if (rs.settings.logLevel <= 3) return;
  HoldLogLine(rs.Log(),
              Join("dbf record #", RecordNo(rs), " - ",
                   Quoted("USER_NAME", rs.importRecord.USER_NAME), outcome));
}

}  // namespace

void AppendUser(RunState& rs) {
  ImportRecord& in = rs.importRecord;
  if (FindName(rs.nameIndex, in.USER_NAME) != -1) {
    Report(rs, "not appending dbf record #", RecordNo(rs), " - ",
           Quoted("USER_NAME", in.USER_NAME), " is a duplicate");
    return;
  }
  // A USERLOG.BBS of more than 25000 users is refused by the next run, so
  // the run stops adding users at that size and says so for each record it
  // leaves out.
  if (rs.nameIndex.count >= kNameIndexCapacity) {
    Report(rs, "not appending dbf record #", RecordNo(rs), " - ",
           Quoted("USER_NAME", in.USER_NAME), " USERLOG.BBS is full");
    return;
  }
  rs.userlogRecord.fill(0);
  LoggedWarnings warnings(rs.Log(), rs.counters.dbfRecordNo);
  BuildUserlogRecord(rs.importRecord, rs.userlogRecord, warnings);
  PutWord(rs.userlogRecord, kPtr133Offset, 0);
  PutWord(rs.userlogRecord, kAgedCubbyOffset, 0);
  PutLong(rs.userlogRecord, kUlPtrOffset, 0);
  // The record's lines, and the last record's result line, are in the log
  // before the user file changes.
  FlushLog(rs.Log());
  const uint64_t end = SeekUserlogEnd(rs.UserFile());
  // The new record's number is the index's count, so the file must end
  // right behind the records the index holds.  It does not when the count
  // of USERLOG.BBS found no file to measure (it then counts 0 users and the
  // index is empty) or when the file grew behind the run's back: the
  // record would join the index under another record's number, a later
  // update through that entry would overwrite the wrong user, and every
  // name the index missed could be appended a second time.
  if (end != uint32_t{rs.nameIndex.count} * kUserlogRecordLength) {
    FatalError(kErrIoText, kExitFileOp,
               "USERLOG.BBS changed since its names were read");
  }
  WriteUserlogRecord(rs.UserFile(), rs.userlogRecord, RecordUndo{end, nullptr});
  // The entry joins the index once its record is in the file, under the
  // name the file now holds.
  AddName(rs.nameIndex, StoredName(rs));
  rs.counters.appendedCount++;
  LogDone(rs, " added ok");
}

void UpdateUser(RunState& rs) {
  ImportRecord& in = rs.importRecord;
  const Text n = RecordNo(rs);
  if (in.OLD_NAME.Empty()) {
    Report(rs, "dbf record #", n, ", OLD_NAME is blank, so can't update");
    return;
  }
  if (in.USER_NAME.Empty()) {
    Report(rs, "dbf record #", n, ", USER_NAME is blank, keeping old name");
    in.USER_NAME = in.OLD_NAME;
  }
  int16_t oldRecord = FindName(rs.nameIndex, in.OLD_NAME);
  // Most updates keep the name: the same text finds the same record, so
  // it is looked up once.
  int16_t newRecord = in.USER_NAME == in.OLD_NAME
                          ? oldRecord
                          : FindName(rs.nameIndex, in.USER_NAME);
  if (oldRecord == -1) {
    Report(rs, "dbf record #", n, ", ", Quoted("OLD_NAME", in.OLD_NAME),
           " not found in USERLOG.BBS, so can't update record.");
    return;
  }
  if (oldRecord == 0) {
    Report(rs, "dbf record #", n, ", ", Quoted("OLD_NAME", in.OLD_NAME),
           "  is sysops... wierd error!!! Not updating record.");
    return;
  }
  // A new name that already belongs to another record is refused; one that
  // finds this very record (the same name in another case) is no conflict.
  if (!(in.OLD_NAME == in.USER_NAME) && newRecord >= 0 &&
      newRecord != oldRecord) {
    Report(rs, "dbf record #", n, ", ", Quoted("USER_NAME", in.USER_NAME),
           " already in use... see TBBS userlog record #",
           IntToText(newRecord));
    in.USER_NAME = in.OLD_NAME;
  }
  const uint16_t record = static_cast<uint16_t>(oldRecord);
  SeekUserlogRecord(rs.UserFile(), record);
  ReadUserlogRecord(rs.UserFile(), rs.userlogRecord);
  // Kept for the write: a write that fails part way puts these bytes back.
  const UserlogRecord previous = rs.userlogRecord;
  LoggedWarnings warnings(rs.Log(), rs.counters.dbfRecordNo);
  BuildUserlogRecord(rs.importRecord, rs.userlogRecord, warnings);
  if (rs.settings.overwritePointers) {
    PutWord(rs.userlogRecord, kPtr133Offset, in.ptr_133);
    PutWord(rs.userlogRecord, kAgedCubbyOffset, in.aged_cubby);
    PutLong(rs.userlogRecord, kUlPtrOffset, in.ul_ptr);
  }
  FlushLog(rs.Log());
  SeekUserlogRecord(rs.UserFile(), record);
  WriteUserlogRecord(
      rs.UserFile(), rs.userlogRecord,
      RecordUndo{static_cast<uint32_t>(record) * kUserlogRecordLength,
                 &previous});
  // A renamed record is found under its new name for the rest of the run,
  // and its old name is free again.
  RenameEntry(rs.nameIndex, record, StoredName(rs));
  rs.counters.updatedCount++;
  LogDone(rs, " updated ok");
}

}  // namespace queldran
