// The subcommands of queldran-tool, each defined with its whole interface
// in its own file under commands/.
#ifndef QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_H_
#define QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_H_

#include "command.h"

namespace queldran::tool {

extern const Command kTemplateCommand;
extern const Command kExportCommand;
extern const Command kDumpCommand;
extern const Command kToCsvCommand;
extern const Command kFromCsvCommand;
extern const Command kRepairCommand;
extern const Command kFieldsCommand;
extern const Command kPreviewCommand;
extern const Command kRestoreCommand;

}  // namespace queldran::tool

#endif  // QUELDRAN_TOOLS_QUELDRAN_TOOL_COMMANDS_H_
