/*
 * Picks the subcommand that the first argument names and hands it the rest of the line. Both
 * RunTool forms end in RunCommand and differ only in whether there is a stream for "-" to read.
 * RunCommand answers help, the version and an empty or unknown command itself; otherwise the
 * matching kCommands entry gets an Io with the environment, the streams and its own name, and its
 * exit code is passed on unchanged.
 */
#include "tool.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <ostream>

#include "build_version.h"
#include "commands.h"

namespace queldran::tool {

namespace {

// In the order the usage lists them.
const Command* const kCommands[] = {
    &kTemplateCommand, &kExportCommand,  &kDumpCommand,
    &kToCsvCommand,    &kFromCsvCommand, &kRepairCommand,
    &kFieldsCommand,   &kPreviewCommand, &kRestoreCommand,
};

// The overview: what each command does, how to ask one for its own
// interface, the exit codes and where the whole manual is.
void Usage(std::ostream& out) {
  // The widest name sets the column, so the subtraction in `line` cannot wrap below zero. With a
  // width of 9, "--version" gets 2 blanks after it and a name of 4 letters gets 7.
  size_t width = std::strlen("--version");
  for (const Command* c : kCommands) {
    width = std::max(width, std::strlen(c->name));
  }
  auto line = [&](const char* name, const char* summary) {
    out << "  queldran-tool " << name
        << std::string(width - std::strlen(name) + 2, ' ') << summary << "\n";
  };
  out << "usage: queldran-tool COMMAND [--help] ...\n";
  for (const Command* c : kCommands) line(c->name, c->summary);
  line("--version", "names this build");
  out << "queldran-tool COMMAND --help gives the command's files and options.\n"
      << "No command writes over an existing file without --force.  \"-\" for a\n"
      << "file is standard input or output, for a pipe.\n"
      << "Exit codes:\n"
      << "  0  done\n"
      << "  1  a file could not be read or written, or was refused\n"
      << "  2  the command line is wrong\n"
      << "More: man queldran-tool\n";
}

int RunCommand(const std::vector<std::string>& args, Env& env,
               std::istream* in, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << "queldran-tool: give a subcommand: ";
    const size_t n = std::size(kCommands);
    for (size_t i = 0; i < n; ++i) {
      // With nine commands, i = 0 gets no separator, 1 to 7 get a comma and 8 gets " or ".
      err << (i == 0 ? "" : i + 1 == n ? " or " : ", ") << kCommands[i]->name;
    }
    err << " (see queldran-tool --help)\n";
    return kToolBadUsage;
  }
  // Whatever follows a help word is ignored, unlike after --version.
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    Usage(out);
    return kToolOk;
  }
  if (args[0] == "--version") {
    // Nothing may follow, so that a script's mistyped line is not taken
    // for a version check that passed.
    if (args.size() > 1) {
      err << "queldran-tool: --version takes no arguments, not \"" << args[1]
          << "\" (see queldran-tool --help)\n";
      return kToolBadUsage;
    }
    out << "queldran-tool " << QUELDRAN_VERSION
        << "; this build: " << QUELDRAN_BUILD_VERSION << "\n";
    return kToolOk;
  }
  for (const Command* c : kCommands) {
    if (args[0] != c->name) continue;
    Io io{env, out, err, c->name, in};
    // The command's own name is dropped, so its arguments start at index 0.
    return c->main(io, *c, std::vector<std::string>(args.begin() + 1,
                                                    args.end()));
  }
  err << "queldran-tool: unknown subcommand \"" << args[0]
      << "\" (see queldran-tool --help)\n";
  return kToolBadUsage;
}

}  // namespace

int RunTool(const std::vector<std::string>& args, Env& env, std::ostream& out,
            std::ostream& err) {
  // The null stream tells a command that there is no standard input to read.
  return RunCommand(args, env, nullptr, out, err);
}

int RunTool(const std::vector<std::string>& args, Env& env, std::istream& in,
            std::ostream& out, std::ostream& err) {
  return RunCommand(args, env, &in, out, err);
}

}  // namespace queldran::tool
