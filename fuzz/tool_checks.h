// What the tool's fuzz targets check of every run, whatever the input: an
// exit code the tool may give, no control character on either stream,
// and a table written only when the run succeeded, one that queldran
// takes and whose every value queldran reads as it stands.
#ifndef QUELDRAN_FUZZ_TOOL_CHECKS_H_
#define QUELDRAN_FUZZ_TOOL_CHECKS_H_

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dbf/dbf_file.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "tool.h"
#include "user_export.h"

namespace queldran::fuzz {

inline void ToolExpect(bool ok, const char* target, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// A terminal would act on a C0 or C1 control or DEL, so none may reach it.
inline bool Printable(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < text.size() &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      return false;
    }
  }
  return true;
}

inline bool IsWholeOrEmpty(std::string_view v) {
  if (v.empty()) return true;
  if (v[0] == '+' || v[0] == '-') v.remove_prefix(1);
  bool hex = !v.empty() && v[0] == '$';
  if (hex) v.remove_prefix(1);
  if (v.empty()) return false;
  for (char c : v) {
    bool digit = c >= '0' && c <= '9';
    bool hexDigit = (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    if (!digit && !(hex && hexDigit)) return false;
  }
  return true;
}

// The table the tool wrote: the importer's header (checksum included),
// every number a whole one or empty, every flag T, F, blank or "?", and
// (with `flagsKept`) no A-flag text of blanks.
inline void CheckWrittenTable(const char* target, const std::string& bytes,
                              bool flagsKept) {
  DbfTable table;
  std::string problem;
  ToolExpect(ParseDbfTable(bytes, &table, &problem), target,
             "the table written is not in the importer's layout");
  ToolExpect(table.checksumOk, target, "the table written lacks the checksum");
  ToolExpect(bytes.size() == kDbfHeaderLength +
                                 table.records.size() * kDbfRecordLength + 1 &&
                 static_cast<uint8_t>(bytes.back()) == kDbfEndOfFile,
             target, "the table written does not end in its end byte");
  ToolExpect(bytes[29] == 0x01, target, "the table does not declare cp437");
  // from-csv always writes record 0; repair keeps the records it was given.
  ToolExpect((!flagsKept || !table.records.empty()) &&
                 table.records.size() <= kUserLimit,
             target, "the table written holds no record 0 or too many");
  for (const DbfRecord& r : table.records) {
    for (const DbfField& f : DbfFields()) {
      std::string v = DbfFieldValue(r, f);
      if (f.type == 'N') {
        ToolExpect(IsWholeOrEmpty(v), target, "a number queldran reads as 0");
      } else if (f.type == 'L') {
        ToolExpect(v.empty() || v == "T" || v == "F" || v == "?", target,
                   "a flag other than T, F, blank or ?");
      }
      if (flagsKept && tool::IsAFlagField(f)) {
        ToolExpect(v.find(' ') == std::string::npos, target,
                   "a blank in an A-flag text");
      }
    }
  }
}

// One run of the tool, `args` (its subcommand first, the table it writes
// named OUT.DBF), over a board in memory that holds only `input` under
// `inputName`, with every check above.
inline void CheckToolRun(const char* target,
                         const std::vector<std::string>& args,
                         const char* inputName, std::string_view input,
                         bool flagsKept) {
  MemEnv files;
  TestEnv env(files);
  files.PutFile(inputName, input);
  std::ostringstream out, err;
  int code = tool::RunTool(args, env, out, err);
  ToolExpect(code == 0 || code == 1, target, "an exit code other than 0 or 1");
  ToolExpect(Printable(out.str()) && Printable(err.str()), target,
             "a control character in the tool's output");
  std::string written = files.GetFile("OUT.DBF");
  if (code != 0) {
    if (!written.empty()) {
      const std::string what = "a failed " + args[0] + " wrote a table";
      ToolExpect(false, target, what.c_str());
    }
    return;
  }
  CheckWrittenTable(target, written, flagsKept);
  ToolExpect(files.OpenCount() == 0, target, "a file left open");
}

}  // namespace queldran::fuzz

#endif  // QUELDRAN_FUZZ_TOOL_CHECKS_H_
