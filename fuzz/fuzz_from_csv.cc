// Arbitrary bytes as the CSV a spreadsheet saved, or the tab-separated
// text an SQL server wrote, in UTF-8, code page 437 or 1252: queldran-tool
// from-csv over them in each of those forms.  A run ends with 0 or 1; only a run that ends with 0 writes,
// and what it writes queldran takes, with every A-flag text free of the
// blanks queldran warns about (see tool_checks.h).
#include <cstdint>
#include <string_view>

#include "tool_checks.h"

namespace queldran::fuzz {
namespace {

void FromCsvOnce(std::string_view csv) {
  for (const char* format : {"--format=csv", "--format=tsv"}) {
    for (const char* encoding :
         {"--encoding=utf-8", "--encoding=437", "--encoding=1252"}) {
      CheckToolRun("fuzz_from_csv",
                   {"from-csv", format, encoding, "IN.CSV", "OUT.DBF"},
                   "IN.CSV", csv, /*flagsKept=*/true);
    }
  }
}

}  // namespace
}  // namespace queldran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  queldran::fuzz::FromCsvOnce(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
