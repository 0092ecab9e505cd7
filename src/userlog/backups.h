// The host files must exist; the previous backups and USERLOG.INX go; the
// host files are saved before anything changes them.
#ifndef QUELDRAN_USERLOG_BACKUPS_H_
#define QUELDRAN_USERLOG_BACKUPS_H_

#include <string_view>

#include "convert/records.h"
#include "platform/env.h"

namespace queldran {

struct Console;
struct RunSettings;
struct UserlogFile;

// Ends the run when USERLOG.BBS or USERLOG.PTR in `tbbsPath` is a symbolic
// link (exit 4); the start of CheckHostFiles.
void RefuseLinkedHostFiles(Env& env, std::string_view tbbsPath);
// The board's files and the table that the settings name.
void CheckHostFiles(Env& env, const RunSettings& settings);
void DeleteIfExists(Env& env, std::string_view name);
// Saves the host files of `tbbsPath`, through the console's Env, saying so
// on the console.
void BackupHostFiles(const Console& con, std::string_view tbbsPath);
// Puts fresh host files in place of the old ones in `tbbsPath`: the
// pointers the board starts with and a user file of the old one's record
// 0, read through `record`.  `scratchStanding` is set while the part-made
// files may stand.
void StartFreshUserlog(const UserlogFile& users, std::string_view tbbsPath,
                       UserlogRecord& record, bool& scratchStanding);
// A run that ends while StartFreshUserlog has its scratch files standing
// takes them away (best effort); nothing otherwise.
void EraseScratchFiles(Env& env, std::string_view tbbsPath,
                       bool& scratchStanding);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_BACKUPS_H_
