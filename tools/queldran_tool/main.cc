// queldran-tool SUBCOMMAND ...: see tool.cc for the subcommands, or run it
// with --help.
#include <iostream>
#include <string>
#include <vector>

#include "platform/host_env.h"
#include "tool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  auto env = queldran::NewHostEnv(".");
  // "-" may carry a table, whose bytes must pass unchanged.
  queldran::UseBinaryStandardStreams();
  int code =
      queldran::tool::RunTool(args, *env, std::cin, std::cout, std::cerr);
  std::cout.flush();
  return code;
}
