// The board of the in-process reliability tests: a few users, stale files
// of an earlier run, and a table with updates, appends and refusals in
// every mode.
#ifndef QUELDRAN_TESTS_RELIABILITY_SMALL_BOARD_H_
#define QUELDRAN_TESTS_RELIABILITY_SMALL_BOARD_H_

#include "e2e/e2e_board.h"
#include "reliability_board.h"

namespace queldran::testing {

// What an earlier run and the host left behind.
inline const char kStaleUserBackup[] = "the user file of the run before";
inline const char kStalePointerBackup[] = "the pointer file of the run before";
inline const char kStaleIndex[] = "the host's index";
inline const char kOldLog[] = "an earlier run's line\r\n";
inline const char kOldPointers[] = "the host's pointers";

// Five users make the user file's copy take two blocks.  The table updates
// ALICE (renamed) and BOB, adds NEW ONE, and has NOBODY to update and
// CAROL to add refused, as each mode sees them.
inline void WriteSmallBoard(const TempDir& d, const ModeCase& mode) {
  d.Write("QUELDRAN.CFG", mode.config);
  d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("ALICE", 2) +
                             HostRecord("BOB", 3) + HostRecord("CAROL", 4) +
                             HostRecord("DAVE", 5));
  d.Write("USERLOG.PTR", kOldPointers);
  d.Write("ULOGBBS.BAK", kStaleUserBackup);
  d.Write("ULOGPTR.BAK", kStalePointerBackup);
  d.Write("USERLOG.INX", kStaleIndex);
  d.Write("ERROR.LOG", kOldLog);
  WriteDbfFile(d.File("USERLOG.DBF"),
               {TableRecord("", ""), TableRecord("ALICE", "ALICIA", "7"),
                TableRecord("", "NEW ONE"), TableRecord("BOB", "BOB", "3"),
                TableRecord("NOBODY", "CAROL")});
}

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_RELIABILITY_SMALL_BOARD_H_
