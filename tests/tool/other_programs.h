// Whether the programs that the interoperability tests run tables through
// are here: each such test skips with a message naming what is missing.
#ifndef QUELDRAN_TESTS_TOOL_OTHER_PROGRAMS_H_
#define QUELDRAN_TESTS_TOOL_OTHER_PROGRAMS_H_

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace queldran::testing {

// Whether `command` exits 0; its output is thrown away.
inline bool Works(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Why LibreOffice cannot save dBase tables on this machine, or "" when it
// can: Calc saves them through the dBase driver of LibreOffice Base, which
// comes in a package of its own (Debian's libreoffice-base-drivers).
inline std::string LibreOfficeMissing() {
  std::string soffice;
  if (RunIn(".", "readlink -f \"$(command -v soffice)\"", &soffice) != 0 ||
      soffice.empty()) {
    return "LibreOffice (soffice) is not installed: not checked";
  }
  soffice.erase(soffice.find_last_not_of('\n') + 1);
  std::string driver =
      soffice.substr(0, soffice.find_last_of('/') + 1) + "libdbaselo.so";
  if (!std::filesystem::exists(driver)) {
    return "LibreOffice's dBase driver (" + driver +
           ", package libreoffice-base-drivers) is not installed: not "
           "checked";
  }
  return "";
}

}  // namespace queldran::testing

#endif  // QUELDRAN_TESTS_TOOL_OTHER_PROGRAMS_H_
