// One board, one run at a time.  queldran, and the tool's commands that
// change a board or run the importer against it, hold an exclusive lock of
// QUELDRAN.LCK in the board's directory (named as the host files are:
// TBBS_PATH followed by the bare name) from before they read any board
// file until they end.  The lock is the host's (Env::LockFile), so it dies
// with its holder: a run that was killed never blocks the next one, and
// the file itself, left in place, means nothing.
#ifndef QUELDRAN_USERLOG_BOARD_LOCK_H_
#define QUELDRAN_USERLOG_BOARD_LOCK_H_

#include <cstdint>
#include <string_view>

#include "platform/env.h"
#include "text/pstr.h"

namespace queldran {

inline constexpr const char kBoardLockName[] = "QUELDRAN.LCK";

// The short line a second run is refused with.
inline constexpr const char kBoardInUseText[] =
    "Board in use: QUELDRAN.LCK is locked";

// "Another run holds C:\TBBS\QUELDRAN.LCK (process 1234); nothing was
// changed."  The process is left out where the host does not tell it (0).
Text BoardInUseDetail(const Text& lockName, uint32_t holder);

// Takes the lock of the board in `tbbsPath` into `lock`.  A board that
// another run holds ends this run at once (exit 4), before the log is
// opened, so that nothing of this run reaches the holder's log or its files.
void LockBoard(Env& env, std::string_view tbbsPath, FileHandle& lock);

// Lets the board go (`lock` is kNoFile after); the run's own files are
// closed by now.
void ReleaseBoard(Env& env, FileHandle& lock);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_BOARD_LOCK_H_
