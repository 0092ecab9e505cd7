// The host files must exist; the previous backups and USERLOG.INX go; the
// host files are saved before anything changes them.
#ifndef QUELDRAN_USERLOG_BACKUPS_H_
#define QUELDRAN_USERLOG_BACKUPS_H_

#include <string_view>

namespace queldran {

struct RunState;

// Ends the run when USERLOG.BBS or USERLOG.PTR is a symbolic link (exit
// 4); the start of CheckHostFiles.
void RefuseLinkedHostFiles(RunState& rs);
void CheckHostFiles(RunState& rs);
void DeleteIfExists(RunState& rs, std::string_view name);
void BackupHostFiles(RunState& rs);
void StartFreshUserlog(RunState& rs);
// A run that ends while StartFreshUserlog has its scratch files standing
// takes them away (best effort); nothing otherwise.
void EraseScratchFiles(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_BACKUPS_H_
