// Arbitrary bytes as a table that another program saved: queldran-tool
// repair over them, the encoding found from the bytes, forced to UTF-8 and
// forced to code page 437.  A run ends with 0 or 1; only a run that ends
// with 0 writes, and what it writes queldran takes (see tool_checks.h).
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "tool.h"
#include "tool_checks.h"

namespace queldran::fuzz {
namespace {

constexpr const char kTarget[] = "fuzz_repair";

void RepairOnce(std::string_view table, const char* encoding) {
  MemEnv files;
  TestEnv env(files);
  files.PutFile("IN.DBF", table);
  std::vector<std::string> args = {"repair", "IN.DBF", "OUT.DBF"};
  if (encoding != nullptr) args.insert(args.begin() + 1, encoding);
  std::ostringstream out, err;
  int code = tool::RunTool(args, env, out, err);
  ToolExpect(code == 0 || code == 1, kTarget, "an exit code other than 0 or 1");
  ToolExpect(Printable(out.str()) && Printable(err.str()), kTarget,
             "a control character in the tool's output");
  std::string written = files.GetFile("OUT.DBF");
  if (code != 0) {
    ToolExpect(written.empty(), kTarget, "a failed repair wrote a table");
    return;
  }
  CheckWrittenTable(kTarget, written, /*flagsKept=*/false);
  ToolExpect(files.OpenCount() == 0, kTarget, "a file left open");
}

}  // namespace
}  // namespace queldran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view table(reinterpret_cast<const char*>(data), size);
  queldran::fuzz::RepairOnce(table, nullptr);
  queldran::fuzz::RepairOnce(table, "--encoding=utf-8");
  queldran::fuzz::RepairOnce(table, "--encoding=437");
  return 0;
}
