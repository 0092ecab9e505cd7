// Large boards for the tests that run the built queldran as a child
// process and interrupt it: many users, and a table that updates half of
// them and adds as many new ones.
#ifndef QUELDRAN_TESTS_RELIABILITY_LARGE_BOARD_H_
#define QUELDRAN_TESTS_RELIABILITY_LARGE_BOARD_H_

#include <sys/types.h>

#include <functional>
#include <string>

#include "reliability_board.h"

namespace queldran::testing {

// USERLOG.BBS with `users` users (the sysop first), USERLOG.PTR, a table
// of `users` records (record 0 a placeholder) and QUELDRAN.CFG for `mode`.
void WriteLargeBoard(const TempDir& dir, int users, const ModeCase& mode);

// The board's files copied into another directory.
void CopyBoard(const TempDir& from, const TempDir& to);

// The board's files as a whole run of the built queldran leaves them, run
// on a copy (the board itself stays as it is).  A run that does not end
// with exit code 0 fails the test.
BoardFiles CompleteRun(const TempDir& board);

// Starts the built queldran in `dir`: standard input from /dev/null,
// standard output and error thrown away.
pid_t StartQueldran(const std::string& dir);

// Waits for the child and answers its wait status.
int WaitForChild(pid_t pid);

// True once the child has ended; its wait status goes to *status.
bool ChildEnded(pid_t pid, int* status);

// Lets the child run in short steps, stopping it (SIGSTOP) after each,
// until `reached` holds for the files as the stopped child left them: it
// answers true with the child still stopped there, or false (and the wait
// status in *status) when the child ended first.
bool StopWhen(pid_t pid, const std::function<bool()>& reached, int* status);

// The size of a file, -1 when it is not there.
long FileBytes(const std::string& path);

// What every interrupted run leaves: the backups, once they have their
// full size, equal the old files; USERLOG.BBS and USERLOG.PTR are always
// there; USERLOG.BBS is whole records, each old or new (in overwrite mode
// the old file until the fresh one takes its place, then that one with
// whole appended records); USERLOG.PTR is the old file or, in overwrite
// mode, the whole fresh one; neither differs from the old file before both
// backups are whole; the files the run only reads are as they were.
void ExpectBoardSound(const ModeCase& mode, const BoardFiles& before,
                      const BoardFiles& complete, const BoardFiles& now);

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_RELIABILITY_LARGE_BOARD_H_
