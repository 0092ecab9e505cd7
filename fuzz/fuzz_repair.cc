// Arbitrary bytes as a table that another program saved: queldran-tool
// repair over them, the encoding found from the bytes (the header's
// language-driver byte among them), forced to UTF-8, to code page 437 and
// to 1252, a set with bytes that stand for nothing.  A run ends with 0 or 1; only a run that ends
// with 0 writes, and what it writes queldran takes (see tool_checks.h).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tool_checks.h"

namespace queldran::fuzz {
namespace {

void RepairOnce(std::string_view table, const char* encoding) {
  std::vector<std::string> args = {"repair", "IN.DBF", "OUT.DBF"};
  if (encoding != nullptr) args.insert(args.begin() + 1, encoding);
  CheckToolRun("fuzz_repair", args, "IN.DBF", table, /*flagsKept=*/false);
}

}  // namespace
}  // namespace queldran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view table(reinterpret_cast<const char*>(data), size);
  queldran::fuzz::RepairOnce(table, nullptr);
  queldran::fuzz::RepairOnce(table, "--encoding=utf-8");
  queldran::fuzz::RepairOnce(table, "--encoding=437");
  queldran::fuzz::RepairOnce(table, "--encoding=1252");
  return 0;
}
