// The subcommands of queldran-tool.  Each gets its files (the count
// already checked) and options, writes its report and answers the exit
// code.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_H_

#include <string>

#include "tool_common.h"

namespace queldran::tool {

int TemplateCommand(Io& io, const Args& args);
int ExportCommand(Io& io, const Args& args);
int DumpCommand(Io& io, const Args& args);
int ToCsvCommand(Io& io, const Args& args);
int FromCsvCommand(Io& io, const Args& args);
int RepairCommand(Io& io, const Args& args);
int FieldsCommand(Io& io, const Args& args);
int PreviewCommand(Io& io, const Args& args);
int RestoreCommand(Io& io, const Args& args);

// preview with its scratch directory made under `scratchParent` (the
// system's temporary directory for the command).
int Preview(Io& io, const Args& args, const std::string& scratchParent);
inline int Preview(Io& io, const std::string& scratchParent) {
  return Preview(io, Args(), scratchParent);
}

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_H_
