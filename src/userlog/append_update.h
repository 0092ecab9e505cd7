// The two operations that change USERLOG.BBS, one dBase record at a time.
#ifndef QUELDRAN_USERLOG_APPEND_UPDATE_H_
#define QUELDRAN_USERLOG_APPEND_UPDATE_H_

namespace queldran {

struct RunState;

void AppendUser(RunState& rs);
void UpdateUser(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_USERLOG_APPEND_UPDATE_H_
