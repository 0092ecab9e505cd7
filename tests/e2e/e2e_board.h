// End-to-end runs of the built queldran in a temporary board directory.
#ifndef QUELDRAN_TESTS_E2E_E2E_BOARD_H_
#define QUELDRAN_TESTS_E2E_E2E_BOARD_H_

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/dbf_fixture.h"
#include "support/temp_dir.h"

namespace queldran::testing {

// A record of the user file as the host left it: the name, a NUL, and
// `fill` in every other byte, so a test sees which bytes a run rewrote.
inline std::string HostRecord(const std::string& name, char fill) {
  std::string r(512, fill);
  r.replace(0, name.size(), name);
  r[name.size()] = '\0';
  return r;
}

// What the record builder makes of a table record whose fields are all
// blank but the names, LOGONS and the four A-flag texts ("--------", which
// leave every flag as it was), over `base`: written out byte by byte.
inline std::string BuiltRecord(std::string base, const std::string& upperName,
                               uint16_t logons) {
  std::string name = upperName + std::string("\0\0", 2);
  name.resize(50, ' ');
  base.replace(0, 50, name);
  base.replace(50, 8, std::string(8, ' '));  // text_91
  base[58] = 0;                              // priv
  base[61] = base[62] = base[63] = 0;        // term_nulls, bits, t_width
  base.replace(64, 3, "   ");                // text_128, first half
  base[67] = static_cast<char>(logons & 0xFF);
  base[68] = static_cast<char>(logons >> 8);
  base.replace(69, 5, std::string(5, '\0'));   // expert .. time_limit
  base.replace(74, 50, std::string(50, '\0'));  // ten stamps
  base.replace(124, 4, "    ");                 // text_275, 1-4
  base.replace(130, 3, "   ");                  // text_128, second half
  base.replace(135, 24, std::string(24, '\0'));  // numbers .. lot_mins
  base.replace(159, 3, "   ");                   // text_275, 5-7
  base.replace(162, 8, std::string(8, '\0'));    // bc0_r .. pagelen
  base.replace(170, 64, std::string(64, '\0'));  // text_384
  base.replace(234, 7, std::string(7, '\0'));    // net .. down_proto
  base[241] = ' ';                               // text_275, 8
  base.replace(242, 5, std::string(5, '\0'));    // bits_242, date, bits_246
  base[247] = ' ';                               // char_478
  base.replace(256, 128, std::string(128, '\0'));  // addresses
  base.replace(386, 57, std::string(57, '\0'));    // bc pairs, date_830
  return base;
}

inline DbfRecordBuilder TableRecord(const std::string& oldName,
                                    const std::string& userName,
                                    const std::string& logons = "") {
  DbfRecordBuilder r;
  r.Set("OLD_NAME", oldName).Set("USER_NAME", userName);
  for (const char* f : {"A1_FLAGS", "A2_FLAGS", "A3_FLAGS", "A4_FLAGS"}) {
    r.Set(f, "--------");
  }
  if (!logons.empty()) r.Set("LOGONS", logons);
  return r;
}

// The log's lines, CR LF removed; the date and time in the header and in
// the closing line are replaced by "<date>" and "<time>".
inline std::vector<std::string> LogLines(const std::string& log) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find("\r\n", start);
    if (end == std::string::npos) end = log.size();
    lines.push_back(log.substr(start, end - start));
    start = end + 2;
  }
  static const std::regex date(
      R"(^(Sun|Mon|Tues|Wednes|Thurs|Fri|Satur)day [A-Z][a-z]+ \d{1,2}, \d{4}, [ \d]\d?:\d\d:\d\d [ap]\.m\.$)");
  static const std::regex finished(
      R"(^\*\*\*\* program finished normally, at [ \d]\d?:\d\d:\d\d [ap]\.m\. \*\*\*\*$)");
  for (auto& line : lines) {
    if (std::regex_match(line, date)) line = "<date>";
    if (std::regex_match(line, finished)) {
      line = "**** program finished normally, at <time> ****";
    }
  }
  return lines;
}

// Configurations that name a file other than the one they seem to: a NUL
// in a line, or a log named as one of the board's own files.  queldran
// stops at the line before it touches a file, and preview predicts just
// that; `error` follows "Config file error at ".
struct RefusedConfig {
  std::string config;
  std::string error;
};

inline const std::vector<RefusedConfig>& RefusedConfigs() {
  static const std::string nul(1, '\0');
  static const std::vector<RefusedConfig> configs = {
      {"MODE=UPDATE\r\nTBBS_PATH=USERLOG.BBS" + nul + "\r\n",
       "line 2, the line holds a NUL byte"},
      {"TBBS_PATH=USER" + nul + "LOG.BBS\r\n", "line 1, the line holds a NUL byte"},
      {"MODE=UPDATE\r\nDBF_USERLOG=USERLOG.DBF" + nul + "\r\n",
       "line 2, the line holds a NUL byte"},
      {"DBF_USERLOG=USERLOG.DBF" + nul + "\r\n", "line 1, the line holds a NUL byte"},
      {"ERROR_LOG=USERLOG.BBS" + nul + "\r\n", "line 1, the line holds a NUL byte"},
      {"MODE=OVERWRITE ;" + nul + "\r\n", "line 1, the line holds a NUL byte"},
      {";" + nul + "\r\nMODE=APPEND\r\n", "line 1, the line holds a NUL byte"},
      {"MODE=UPDATE\r\nERROR_LOG=USERLOG.BBS\r\n",
       "line 2, ERROR_LOG names the board's USERLOG.BBS"},
      {"ERROR_LOG=./USERLOG.BBS\r\nMODE=OVERWRITE\r\n",
       "line 1, ERROR_LOG names the board's USERLOG.BBS"},
      {"ERROR_LOG=userlog.bbs\r\n", "line 1, ERROR_LOG names the board's USERLOG.BBS"},
      {"ERROR_LOG=USERLOG.PTR\r\n", "line 1, ERROR_LOG names the board's USERLOG.PTR"},
      {"ERROR_LOG=./userlog.ptr\r\n", "line 1, ERROR_LOG names the board's USERLOG.PTR"},
      {"ERROR_LOG=USERLOG.DBF\r\n",
       "line 1, ERROR_LOG names the board's table (DBF_USERLOG)"},
      {"ERROR_LOG=ULOGBBS.BAK\r\n", "line 1, ERROR_LOG names the board's ULOGBBS.BAK"},
  };
  return configs;
}

class E2eTest : public ::testing::Test {
 protected:
  // Runs queldran in the board directory; `input` is its standard input.
  int Run(const std::string& input = "") { return RunAt(dir, input); }
  int RunAt(const TempDir& board, const std::string& input = "") {
    board.Write(".stdin", input);
    output.clear();
    return RunIn(board.path(),
                 std::string("'") + QUELDRAN_BINARY + "' < .stdin", &output);
  }
  std::string Record(int k) {
    return dir.Read("USERLOG.BBS").substr(512 * static_cast<size_t>(k), 512);
  }

  TempDir dir;
  std::string output;  // standard output and error
};

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_E2E_E2E_BOARD_H_
