// The dBase input file: the user counts of both files, the four layout
// checks, and reading the records strictly forward.
#ifndef QUELDRAN_DBF_DBF_FILE_H_
#define QUELDRAN_DBF_DBF_FILE_H_

#include <cstdint>

namespace queldran {

struct RunState;

constexpr uint16_t kDbfHeaderLength = 4033;
constexpr uint16_t kDbfFieldCount = 125;
constexpr uint16_t kDbfSizeRemainder = 682;
constexpr uint16_t kDbfDescriptorChecksum = 51393;
constexpr uint16_t kUserLimit = 25000;

void OpenDbf(RunState& rs);
void CloseDbf(RunState& rs);
void CountUsers(RunState& rs);
void ValidateDbf(RunState& rs);
void SeekDbfRecord(RunState& rs, uint16_t n);
void ReadDbfRecord(RunState& rs);

}  // namespace queldran

#endif  // QUELDRAN_DBF_DBF_FILE_H_
