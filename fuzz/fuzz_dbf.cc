// Arbitrary bytes as USERLOG.DBF, through a whole run in update-and-append
// mode against a user file of three users: the user counts, the four
// layout checks, and the record loop - reading, decoding, the progress
// line, and the append or update with its messages, which quote the
// table's names.
//
// Each input is used twice: as the whole file, which exercises the checks
// (almost no mutation survives them), and as the records behind a header
// that passes them, which takes every input through the record loop.  The
// input's first byte, which is the deletion flag of record 1 there and is
// never looked at by the import, picks the rest: bit 0 shows the run on
// the screen instead of in batch, bit 1 sets OVERWRITE_POINTERS.
//
// Whatever the table holds, the run ends only normally or through RunEnd
// with every file closed; USERLOG.BBS holds whole records, every byte that
// no run writes is as it was (zero in an appended record), the sysop's
// record is untouched, and the next run finds no two users of one name.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "convert/record_layout.h"
#include "dbf/dbf_layout.h"
#include "driver/driver.h"
#include "driver/fatal_end.h"
#include "driver/run_state.h"
#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "report/fatal.h"
#include "text/run_end.h"
#include "text/text_helpers.h"
#include "userlog/name_index.h"
#include "userlog/userlog_file.h"

namespace queldran::fuzz {
namespace {

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_dbf: %s\n", what);
  std::abort();
}

// A host record: the name, a NUL, and `fill` in every other byte, so that
// a byte a run should not have written shows.
std::string HostRecord(const std::string& name, char fill) {
  std::string r(kUserlogRecordLength, fill);
  r.replace(0, name.size(), name);
  r[name.size()] = '\0';
  return r;
}

const std::string& HostUsers() {
  static const std::string users = HostRecord("SYSOP", '\x11') +
                                   HostRecord("ALICE", '\x22') +
                                   HostRecord("BOB", '\x33');
  return users;
}

// The records behind a valid header: a blank record 0 (never imported),
// then the input, its last record filled up with blanks, then the
// end-of-file byte.
std::string BehindValidHeader(std::string_view records) {
  const size_t count =
      1 + (records.size() + kDbfRecordLength - 1) / kDbfRecordLength;
  uint8_t header[kDbfHeaderLength];
  WriteDbfHeader(header, static_cast<uint32_t>(count), DbfDate{});
  std::string file(reinterpret_cast<const char*>(header), kDbfHeaderLength);
  file.append(kDbfRecordLength, ' ');
  file.append(records);
  file.append((kDbfRecordLength - records.size() % kDbfRecordLength) %
                  kDbfRecordLength,
              ' ');
  file += static_cast<char>(kDbfEndOfFile);
  return file;
}

bool Unchanged(const std::string& before, const std::string& after,
               RecordRange range) {
  return before.compare(range.first, range.last - range.first + 1, after,
                        range.first, range.last - range.first + 1) == 0;
}

void CheckUserFile(const std::string& bbs, bool pointersKept) {
  const std::string& old = HostUsers();
  Expect(bbs.size() % kUserlogRecordLength == 0, "a partial user record");
  Expect(bbs.size() >= old.size(), "users lost");
  Expect(bbs.compare(0, kUserlogRecordLength, old, 0, kUserlogRecordLength) == 0,
         "the sysop's record changed");
  const std::string zero(kUserlogRecordLength, '\0');
  for (size_t at = 0; at < bbs.size(); at += kUserlogRecordLength) {
    const std::string r = bbs.substr(at, kUserlogRecordLength);
    const std::string before =
        at < old.size() ? old.substr(at, kUserlogRecordLength) : zero;
    for (const RecordRange& range : kNeverWritten) {
      Expect(Unchanged(before, r, range), "a never-written byte changed");
    }
    // With OVERWRITE_POINTERS an update sets them, also in a record this
    // run appended; without it they stay as the host or the append left
    // them.
    if (pointersKept) {
      for (const RecordRange& range : kPointerFields) {
        Expect(Unchanged(before, r, range), "a pointer field changed");
      }
    }
  }
}

// The start of the next run: its name index must not meet a duplicate.
void CheckNextRunStarts(Env& env) {
  // On the stack: the run state holds the name index, over a megabyte, and
  // a heap block that size made and freed for every input costs more in
  // page faults than the run itself.  The stack's pages stay mapped.
  RunState rs(env);
  try {
    RunReported(rs, [&rs, &env] {
      SetDefaults(rs);
      // The count the next run's CountUsers takes from the file's size:
      // without it the index would read no record and meet no duplicate.
      rs.counters.bbsUserCount = static_cast<uint16_t>(
          FileSizeOf(env, "USERLOG.BBS") / kUserlogRecordLength);
      OpenUserFile(rs);
      IndexUserFile(rs);
      CloseUserlog(rs.UserFile());
    });
  } catch (const RunEnd& end) {
    Expect(end.exitCode != kExitDuplicate,
           "the run left two users of one name");
    Expect(false, "the next run cannot read the user file");
  }
}

void ImportOnce(std::string_view dbf, uint8_t choice) {
  MemEnv files;
  TestEnv env(files);
  env.AbortOnTerminalBreach();
  const bool terminal = choice & 1;
  const bool overwritePointers = choice & 2;
  env.SetTerminal(terminal);
  files.PutFile(
      "QUELDRAN.CFG",
      overwritePointers
          ? "MODE=UPDATE\r\nMODE=APPEND\r\nOVERWRITE_POINTERS=TRUE\r\n"
          : "MODE=UPDATE\r\nMODE=APPEND\r\n");
  files.PutFile("USERLOG.BBS", HostUsers());
  files.PutFile("USERLOG.PTR", std::string(64, '\x44'));
  files.PutFile("USERLOG.DBF", dbf);
  bool normalEnd = false;
  {
    // On the stack, as in CheckNextRunStarts.
    RunState rs(env);
    try {
      RunReported(rs, [&rs] { RunSteps(rs); });
      normalEnd = true;
    } catch (const RunEnd&) {
      // The one way a run may end early.
    }
  }
  Expect(files.OpenCount() == 0, "a file left open");
  CheckUserFile(files.GetFile("USERLOG.BBS"), !overwritePointers);
  if (normalEnd) CheckNextRunStarts(env);
}

}  // namespace
}  // namespace queldran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  queldran::fuzz::ImportOnce(bytes, 0);
  queldran::fuzz::ImportOnce(queldran::fuzz::BehindValidHeader(bytes),
                             size > 0 ? data[0] : 0);
  return 0;
}
