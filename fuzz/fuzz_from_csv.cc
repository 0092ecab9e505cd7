// Arbitrary bytes as the CSV a spreadsheet saved: queldran-tool from-csv
// over them.  A run ends with 0 or 1; only a run that ends with 0 writes,
// and what it writes queldran takes, with every A-flag text free of the
// blanks queldran warns about (see tool_checks.h).
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "tool.h"
#include "tool_checks.h"

namespace queldran::fuzz {
namespace {

constexpr const char kTarget[] = "fuzz_from_csv";

void FromCsvOnce(std::string_view csv) {
  MemEnv files;
  TestEnv env(files);
  files.PutFile("IN.CSV", csv);
  std::ostringstream out, err;
  int code = tool::RunTool({"from-csv", "IN.CSV", "OUT.DBF"}, env, out, err);
  ToolExpect(code == 0 || code == 1, kTarget, "an exit code other than 0 or 1");
  ToolExpect(Printable(out.str()) && Printable(err.str()), kTarget,
             "a control character in the tool's output");
  std::string written = files.GetFile("OUT.DBF");
  if (code != 0) {
    ToolExpect(written.empty(), kTarget, "a failed from-csv wrote a table");
    return;
  }
  CheckWrittenTable(kTarget, written, /*flagsKept=*/true);
  ToolExpect(files.OpenCount() == 0, kTarget, "a file left open");
}

}  // namespace
}  // namespace queldran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  queldran::fuzz::FromCsvOnce(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
