// What the reliability tests share: the four modes, a picture of a board's
// files, and the rule every interrupted run must leave USERLOG.BBS in.
#ifndef QUELDRAN_TESTS_RELIABILITY_RELIABILITY_BOARD_H_
#define QUELDRAN_TESTS_RELIABILITY_RELIABILITY_BOARD_H_

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

#include "support/temp_dir.h"

namespace queldran::testing {

struct ModeCase {
  const char* name;
  const char* config;  // QUELDRAN.CFG
  bool appends;        // the table's new users are appended
  bool overwrite;
};

inline void PrintTo(const ModeCase& mode, std::ostream* os) {
  *os << mode.name;
}

inline const ModeCase kModes[] = {
    {"update", "MODE=UPDATE\r\n", false, false},
    {"append", "MODE=APPEND\r\n", true, false},
    {"both", "MODE=UPDATE\r\nMODE=APPEND\r\n", true, false},
    {"overwrite", "MODE=OVERWRITE\r\n", true, true},
};

// Every file of a board directory by name.
using BoardFiles = std::map<std::string, std::string>;

inline BoardFiles Snapshot(const TempDir& dir) {
  BoardFiles files;
  for (const std::string& name : dir.List()) files[name] = dir.Read(name);
  return files;
}

inline const std::string* Find(const BoardFiles& files,
                               const std::string& name) {
  auto it = files.find(name);
  return it == files.end() ? nullptr : &it->second;
}

inline bool IsPrefix(const std::string& part, const std::string& whole) {
  return part.size() <= whole.size() &&
         whole.compare(0, part.size(), part) == 0;
}

inline bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// A user file that a run stopped in at any point: whole 512-byte records,
// each as it was before the run or as the complete run leaves it, and
// nothing beyond the complete run's end.  Appends come in table order, so
// the records past the old end are the complete run's first ones.
inline ::testing::AssertionResult RecordsOldOrNew(const std::string& now,
                                                  const std::string& before,
                                                  const std::string& after) {
  if (now.size() % 512 != 0) {
    return ::testing::AssertionFailure()
           << "size " << now.size() << " is not whole records";
  }
  if (now.size() > std::max(before.size(), after.size())) {
    return ::testing::AssertionFailure()
           << "size " << now.size() << " beyond the complete run's "
           << after.size();
  }
  for (size_t at = 0; at < now.size(); at += 512) {
    const std::string record = now.substr(at, 512);
    const bool old = at < before.size() && record == before.substr(at, 512);
    const bool fresh = at < after.size() && record == after.substr(at, 512);
    if (!old && !fresh) {
      return ::testing::AssertionFailure()
             << "record " << at / 512 << " is neither old nor new";
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_RELIABILITY_RELIABILITY_BOARD_H_
