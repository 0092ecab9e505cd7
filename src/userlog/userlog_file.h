// USERLOG.BBS: the one open handle, and the eight operations the rest of
// the user store is built from.  Each failure ends the run through
// FatalIoError with "USERLOG.BBS 1" .. "USERLOG.BBS 9", naming the step.
#ifndef QUELDRAN_USERLOG_USERLOG_FILE_H_
#define QUELDRAN_USERLOG_USERLOG_FILE_H_

#include <cstdint>

#include "text/pstr.h"

namespace queldran {

struct RunState;

// TBBS_PATH + name, joined as they stand.
Text HostFileName(const RunState& rs, const char* bareName);

void OpenUserlog(RunState& rs);
void CloseUserlog(RunState& rs);
void ReadUserlogRecord(RunState& rs);
void SeekUserlogEnd(RunState& rs);
void SeekUserlogRecord(RunState& rs, uint16_t record);
void WriteUserlogRecord(RunState& rs);
Pstr<30> ReadRecordName(RunState& rs, uint16_t record);
void PositionUserlog(RunState& rs, uint16_t record);

// Forces the records written so far onto the disk; a failure ends the run
// with "USERLOG.BBS 6", as a failed write does.
void SyncUserlog(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_USERLOG_FILE_H_
