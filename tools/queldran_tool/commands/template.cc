// template: an empty table of the layout queldran takes, to fill in.
#include <ostream>

#include "commands.h"
#include "table_files.h"
#include "tool_files.h"
#include "user_export.h"

namespace queldran::tool {

namespace {

// Writes a table image with a single placeholder record to the file named on the command line.
// TemplateMain reads the options and the file name, then passes them to Template, which checks the
// output, writes it and reports. kTemplateCommand ties TemplateMain to the command's name and
// help.
constexpr char kHelp[] =
    "Writes an empty table of the layout queldran takes: the dBase III\n"
    "header with its 125 fields, and record 0, which queldran never\n"
    "imports, holding the name \"(record 0 is never imported)\".  Add the\n"
    "users from record 1 on.\n";

struct TemplateOptions {
  bool force = false;
};

int Template(Io& io, const TemplateOptions& options, const std::string& out) {
  // Asked before the write, so a refusal ends the command with the output not yet touched.
  if (!OutputAllowed(io, out, options.force)) return kToolFailed;
  // The placeholder takes up record 0, so the first user added after it becomes record 1.
  if (!WriteOutput(io, out, ToolTableImage({PlaceholderRecord()},
                                          Today(io.env)))) {
    return kToolFailed;
  }
  ReportTo(io, out) << out
                    << ": an empty table; record 0 is never imported, add "
                       "the users from record 1 on\n";
  return kToolOk;
}

int TemplateMain(Io& io, const Command& self,
                 const std::vector<std::string>& args) {
  TemplateOptions options;
  std::vector<std::string> files;
  // A value here is the exit code to end with; without one, files[0] must exist.
  if (auto end = ReadCommandLine(io, self, args,
                                 {Option::Flag("--force", &options.force)},
                                 &files)) {
    return *end;
  }
  return Template(io, options, files[0]);
}

}  // namespace

const Command kTemplateCommand = {
    "template",
    "writes an empty table in the layout queldran takes",
    "[--force] OUT.DBF",
    1,
    kHelp,
    TemplateMain};

}  // namespace queldran::tool
