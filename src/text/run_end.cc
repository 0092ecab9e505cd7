/*
 * Each function packs its arguments into an exception and throws it, so none returns and the
 * caller's stack unwinds.
 */
#include "text/run_end.h"

#include <utility>

#include "text/text_helpers.h"

namespace queldran {

void UncheckedIoFailure(uint8_t ioError, const char* where) {
  std::string line = "Runtime error ";
  line += IntToText(ioError).Str();
  line += " at ";
  line += where;
  line += ".";
  // Error 101 at "log write" gives exit code 101 and "Runtime error 101 at log write."
  throw RunEnd{ioError, line};
}

void FatalError(uint8_t code, uint8_t exitCode, const Pstr<60>& text,
                const Text& detail, NamedBy namedBy) {
  FatalEnd end;
  end.exitCode = exitCode;
  end.code = code;
  end.text = text;
  end.detail = detail;
  end.namedBy = namedBy;
  // A handler for RunEnd& catches this too, so one for FatalEnd must stand before it.
  throw end;
}

void FatalErrorWithHints(uint8_t code, uint8_t exitCode, const Pstr<60>& text,
                         const Text& detail, std::vector<Text> hints,
                         NamedBy namedBy) {
  FatalEnd end;
  end.exitCode = exitCode;
  end.code = code;
  end.text = text;
  end.detail = detail;
  end.hints = std::move(hints);
  end.namedBy = namedBy;
  throw end;
}

}  // namespace queldran
