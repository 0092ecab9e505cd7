// preview: queldran's whole run here on copies, told and not done.  The
// entry point with its scratch directory's parent given, for the tests.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_PREVIEW_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_PREVIEW_H_

#include <string>

#include "command.h"

namespace queldran::tool {

struct PreviewOptions {
  bool diff = false;  // list each record the run would change, field by field
  bool json = false;  // that list as JSON lines (only with diff)
};

// preview with its scratch directory made under `scratchParent` (the
// system's temporary directory for the command).
int Preview(Io& io, const PreviewOptions& options,
            const std::string& scratchParent);
inline int Preview(Io& io, const std::string& scratchParent) {
  return Preview(io, PreviewOptions(), scratchParent);
}

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_PREVIEW_H_
