#include "userlog/board_lock.h"

#include "platform/io_errors.h"
#include "report/fatal.h"
#include "text/text_helpers.h"
#include "userlog/userlog_file.h"

namespace queldran {

Text BoardInUseDetail(const Text& lockName, uint32_t holder) {
  Text t = "Another run holds ";
  t += lockName;
  if (holder != 0) {
    t += " (process ";
    t += std::to_string(holder);
    t += ")";
  }
  t += "; nothing was changed.";
  return t;
}

void LockBoard(Env& env, std::string_view tbbsPath, FileHandle& lock) {
  const Text name = HostFileName(tbbsPath, kBoardLockName);
  uint32_t holder = 0;
  const uint8_t err = env.LockFile(name.Str(), &lock, &holder);
  switch (err) {
    case kIoOk:
      return;
    case kIoLockViolation:
      FatalError(kErrIoText, kExitFileOp, kBoardInUseText,
                 BoardInUseDetail(name, holder));
    case kIoPathNotFound:
    case kIoInvalidDrive:
      // No directory there, so no board that another run could be
      // changing: the check of the host files says what is missing, in
      // the words and with the exit code it always had.
      return;
    default: {
      // A board whose directory cannot hold its lock is not run unlocked.
      const IoErrorText e = IoErrorMessage(err, kBoardLockName);
      Text detail = "The board's lock ";
      detail += name;
      detail += " could not be taken; nothing was changed.";
      FatalError(e.code, kExitFileOp, e.text, detail);
    }
  }
}

void ReleaseBoard(Env& env, FileHandle& lock) {
  if (lock == kNoFile) return;
  // Closing is letting go; a close that fails has let go all the same.
  env.CloseFile(lock);
  lock = kNoFile;
}

}  // namespace queldran
