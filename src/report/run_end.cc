/*
 * Packs a failed operation's error number and place into a thrown RunEnd.
 */
#include "report/run_end.h"

#include "text/text_helpers.h"

namespace queldran {

void UncheckedIoFailure(uint8_t ioError, const char* where) {
  // Error 5 in "log write" gives "Runtime error 5 at log write."
  std::string line = "Runtime error ";
  line += IntToText(ioError).Str();
  line += " at ";
  line += where;
  line += ".";
  throw RunEnd{ioError, line};
}

}  // namespace queldran
