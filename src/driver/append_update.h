// The two operations that change USERLOG.BBS, one dBase record at a time.
// They join most of the run's parts (the table's record, the settings, the
// counters, the name index, the user file and the log), so they take the
// run state.
#ifndef QUELDRAN_DRIVER_APPEND_UPDATE_H_
#define QUELDRAN_DRIVER_APPEND_UPDATE_H_

namespace queldran {

struct RunState;

void AppendUser(RunState& rs);
void UpdateUser(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_DRIVER_APPEND_UPDATE_H_
