#include "tool.h"

#include <iterator>
#include <ostream>

#include "commands.h"

namespace queldran::tool {

namespace {

// In the order the usage lists them.
const Command* const kCommands[] = {
    &kTemplateCommand, &kExportCommand,  &kDumpCommand,
    &kToCsvCommand,    &kFromCsvCommand, &kRepairCommand,
    &kFieldsCommand,   &kPreviewCommand, &kRestoreCommand,
};

void Usage(std::ostream& out) {
  out << "usage: queldran-tool SUBCOMMAND [--help] ...\n";
  for (const Command* c : kCommands) out << "  " << UsageLine(*c) << "\n";
  out << "  queldran-tool --version\n"
      << "No subcommand writes over an existing file without --force.\n";
}

}  // namespace

int RunTool(const std::vector<std::string>& args, Env& env, std::ostream& out,
            std::ostream& err) {
  if (args.empty()) {
    err << "queldran-tool: give a subcommand: ";
    const size_t n = std::size(kCommands);
    for (size_t i = 0; i < n; ++i) {
      err << (i == 0 ? "" : i + 1 == n ? " or " : ", ") << kCommands[i]->name;
    }
    err << " (see queldran-tool --help)\n";
    return kToolBadUsage;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Usage(out);
    return kToolOk;
  }
  if (args[0] == "--version") {
    out << "queldran-tool " << QUELDRAN_VERSION << "\n";
    return kToolOk;
  }
  for (const Command* c : kCommands) {
    if (args[0] != c->name) continue;
    Io io{env, out, err, c->name};
    return c->main(io, *c, std::vector<std::string>(args.begin() + 1,
                                                    args.end()));
  }
  err << "queldran-tool: unknown subcommand \"" << args[0]
      << "\" (see queldran-tool --help)\n";
  return kToolBadUsage;
}

}  // namespace queldran::tool
