// The command line: --help everywhere, one clear line and a non-zero exit
// for bad arguments and unreadable files, no existing file written over
// without --force, and the template as a table the importer takes.
#include <filesystem>

#include "platform/io_errors.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

using CliTest = ToolTest;

TEST_F(CliTest, EverySubcommandHasHelp) {
  for (const char* name :
       {"template", "export", "dump", "to-csv", "from-csv", "repair",
        "preview"}) {
    ToolResult r = Tool({name, "--help"});
    EXPECT_EQ(r.code, 0) << name;
    EXPECT_EQ(r.out.rfind(std::string("usage: queldran-tool ") + name, 0), 0u)
        << r.out;
    EXPECT_GT(Lines(r.out).size(), 2u) << name;
    EXPECT_EQ(r.err, "");
    ToolResult overview = Tool({"--help"});
    EXPECT_NE(overview.out.find(std::string("queldran-tool ") + name),
              std::string::npos);
  }
}

struct BadArgs {
  std::vector<std::string> args;
  const char* error;
};

TEST_F(CliTest, BadArgumentsAreOneLineAndExitTwo) {
  const BadArgs cases[] = {
      {{}, "queldran-tool: give a subcommand: template, export, dump, to-csv, "
           "from-csv, repair or preview (see queldran-tool --help)"},
      {{"frobnicate"},
       "queldran-tool: unknown subcommand \"frobnicate\" (see queldran-tool "
       "--help)"},
      {{"export", "--json", "A", "B"},
       "queldran-tool export: unknown option --json (see queldran-tool export "
       "--help)"},
      {{"dump", "--force", "A"},
       "queldran-tool dump: unknown option --force (see queldran-tool dump "
       "--help)"},
      {{"export", "USERLOG.BBS"},
       "queldran-tool export: takes [--force] USERLOG.BBS OUT.DBF, not 1 file "
       "argument (see queldran-tool export --help)"},
      {{"template"},
       "queldran-tool template: takes [--force] OUT.DBF, not 0 file arguments "
       "(see queldran-tool template --help)"},
      {{"preview", "QUELDRAN.CFG"},
       "queldran-tool preview: takes no files, not 1 file argument (see "
       "queldran-tool preview --help)"},
  };
  for (const BadArgs& c : cases) {
    ToolResult r = Tool(c.args);
    EXPECT_EQ(r.code, 2) << c.error;
    EXPECT_EQ(r.err, std::string(c.error) + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(dir.List().empty());
}

struct Unreadable {
  std::vector<std::string> args;
  uint8_t fault;  // on opening IN, 0 for none
  const char* error;
};

TEST_F(CliTest, UnreadableInputIsOneLineAndExitOne) {
  dir.Write("IN", std::string(512, 'x'));
  dir.Write("BIG", "");
  std::filesystem::resize_file(dir.File("BIG"), 25001 * 512);
  const Unreadable cases[] = {
      {{"export", "MISSING", "OUT"}, 0,
       "queldran-tool export: MISSING: file not found"},
      {{"export", "IN", "OUT"}, kIoAccessDenied,
       "queldran-tool export: IN: access denied"},
      {{"dump", "IN"}, kIoHardwareFailure,
       "queldran-tool dump: IN: I/O error 162"},
      {{"to-csv", "IN", "OUT"}, 0,
       "queldran-tool to-csv: IN is not a table of the layout queldran "
       "takes: too short for the table's header"},
      {{"from-csv", "NO\\SUCH\\DIR", "OUT"}, 0,
       "queldran-tool from-csv: NO\\SUCH\\DIR: directory not found"},
      {{"export", "BIG", "OUT"}, 0,
       "queldran-tool export: BIG holds 25001 users; queldran takes at most "
       "25000"},
      {{"dump", "C:\\USERLOG.BBS"}, 0,
       "queldran-tool dump: C:\\USERLOG.BBS: no such drive (where drives "
       "are folders, map it: QUELDRAN_DRIVE_<letter>=folder)"},
  };
  for (const Unreadable& c : cases) {
    TestEnv faulty(dir.path());
    uint8_t fault = c.fault;
    faulty.FailWhen([fault](const FileCall& call) -> uint8_t {
      return call.op == FileOp::kOpen && call.name == "IN" ? fault : 0;
    });
    ToolResult r = RunToolWith(faulty, c.args);
    EXPECT_EQ(r.code, 1) << c.error;
    EXPECT_EQ(r.err, std::string(c.error) + "\n");
    EXPECT_FALSE(dir.Exists("OUT"));
  }
}

TEST_F(CliTest, NoExistingFileIsWrittenOverWithoutForce) {
  Board({UserlogRecord{}});
  ASSERT_EQ(Tool({"template", "T.DBF"}).code, 0);
  ASSERT_EQ(Tool({"to-csv", "T.DBF", "T.CSV"}).code, 0);
  const std::vector<std::vector<std::string>> writers = {
      {"template", "OUT"},
      {"export", "USERLOG.BBS", "OUT"},
      {"to-csv", "T.DBF", "OUT"},
      {"from-csv", "T.CSV", "OUT"},
  };
  for (std::vector<std::string> args : writers) {
    dir.Write("OUT", "precious");
    ToolResult r = Tool(args);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_EQ(r.err, "queldran-tool " + args[0] +
                         ": OUT exists (give --force to write over it)\n");
    EXPECT_EQ(dir.Read("OUT"), "precious");
    args.insert(args.begin() + 1, "--force");
    EXPECT_EQ(Tool(args).code, 0) << args[0];
    EXPECT_NE(dir.Read("OUT"), "precious");
  }
}

TEST_F(CliTest, FailedWriteLeavesNoHalfFile) {
  env.FailWhen([](const FileCall& call) -> uint8_t {
    return call.op == FileOp::kWrite ? kIoDiskFull : 0;
  });
  ToolResult r = Tool({"template", "T.DBF"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "queldran-tool template: T.DBF: the disk is full\n");
  EXPECT_FALSE(dir.Exists("T.DBF"));
}

TEST_F(CliTest, TemplateIsAnEmptyTableTheImporterTakes) {
  ToolResult r = Tool({"template", "USERLOG.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(dir.Read("USERLOG.DBF").size(), 4033u + 838 + 1);
  ToolResult dump = Tool({"dump", "USERLOG.DBF"});
  std::vector<std::string> lines = Lines(dump.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(
      lines[1].starts_with("0 (never imported),,,(record 0 is never imported),,"))
      << lines[1];

  Board({UserlogRecord{}}, "MODE=UPDATE\r\nMODE=APPEND\r\n");
  ASSERT_EQ(Import(), 0);
  std::string log = dir.Read("ERROR.LOG");
  EXPECT_NE(log.find("and 1 users in USERLOG.DBF"), std::string::npos) << log;
  EXPECT_NE(log.find("dbf header checksum ok"), std::string::npos);
  EXPECT_NE(log.find("Totals: 0 records APPENDED, 0 records UPDATED."),
            std::string::npos);
}

}  // namespace
}  // namespace queldran::testing
