// The three record buffers, a dBase record to write field texts into, and
// the warnings the decoding and building gave, as the log would receive
// them.  Nothing here touches a file.
#ifndef QUELDRAN_TESTS_CONVERT_CONVERT_FIXTURE_H_
#define QUELDRAN_TESTS_CONVERT_CONVERT_FIXTURE_H_

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "convert/field_warnings.h"
#include "convert/records.h"

namespace queldran::testing {

// Every warning, with its level.
class CapturedWarnings final : public FieldWarnings {
 public:
  CapturedWarnings() : FieldWarnings(0) {}
  void Warn(uint8_t level, std::string_view text) override {
    warnings.push_back({level, std::string(text)});
  }
  struct Warning {
    uint8_t level;
    std::string text;
  };
  std::vector<Warning> warnings;
};

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override { warn.recordNo = 7; }

  // Writes `text` into the dBase record from byte `position` on.
  void Put(int position, std::string_view text) {
    std::memcpy(dbfRecord.data() + position, text.data(), text.size());
  }
  void BlankRecord() { dbfRecord.fill(' '); }

  // Every warning the log would take at the default LOGLEVEL, in order.
  std::vector<std::string> Warnings() const {
    const uint8_t logLevel = RunSettings().logLevel;
    std::vector<std::string> lines;
    for (const CapturedWarnings::Warning& w : warn.warnings) {
      if (logLevel >= w.level) lines.push_back(w.text);
    }
    return lines;
  }

  DbfRecord dbfRecord{};
  ImportRecord importRecord;
  UserlogRecord userlogRecord{};
  CapturedWarnings warn;
};

// A text of exactly the bytes given, NULs included.
inline std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_CONVERT_CONVERT_FIXTURE_H_
