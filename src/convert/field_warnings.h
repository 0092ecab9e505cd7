// Where the record decoder and the record builder send word of a value
// they had to change.  A bad value never stops the run: it becomes 0 or its
// limit, and the operator is told so in a warning that names the dBase
// record.  The run shows and logs those warnings; the tool, which only
// wants the bytes a run would write, drops them.
#ifndef QUELDRAN_CONVERT_FIELD_WARNINGS_H_
#define QUELDRAN_CONVERT_FIELD_WARNINGS_H_

#include <cstdint>
#include <string_view>

#include "report/message_log.h"

namespace queldran {

class FieldWarnings {
 public:
  // The dBase record the warnings are about ("Warning: user # N").
  uint16_t recordNo = 0;

  // One finished warning and its log level.
  virtual void Warn(uint8_t level, std::string_view text) = 0;

 protected:
  explicit FieldWarnings(uint16_t number) : recordNo(number) {}
  ~FieldWarnings() = default;
};

// The run's warnings: shown in the Errors / Status window and logged by
// LOGLEVEL, as every status message is.  Their log lines are held with the
// record's others until the record is written (see HoldLogLine).
class LoggedWarnings final : public FieldWarnings {
 public:
  LoggedWarnings(const MessageLog& log, uint16_t number)
      : FieldWarnings(number), log_(log) {}
  void Warn(uint8_t level, std::string_view text) override {
    StatusMessageHeld(log_, level, text);
  }

 private:
  MessageLog log_;
};

// Warnings nobody reads.
class DroppedWarnings final : public FieldWarnings {
 public:
  DroppedWarnings() : FieldWarnings(0) {}
  void Warn(uint8_t, std::string_view) override {}
};

}  // namespace queldran

#endif  // QUELDRAN_CONVERT_FIELD_WARNINGS_H_
