// The command line: --help everywhere, one clear line and a non-zero exit
// for bad arguments and unreadable files, no existing file written over
// without --force, and the template as a table the importer takes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "dbf/dbf_layout.h"
#include "field_guide.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "tool_files.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

using CliTest = ToolTest;

TEST_F(CliTest, EverySubcommandHasHelp) {
  for (const char* name :
       {"template", "export", "dump", "to-csv", "from-csv", "repair",
        "fields", "preview", "restore"}) {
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
           "from-csv, repair, fields, preview or restore (see queldran-tool "
           "--help)"},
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
       "queldran-tool export: takes [--force] [--raw] USERLOG.BBS OUT.DBF, not 1 "
       "file argument (see queldran-tool export --help)"},
      {{"template"},
       "queldran-tool template: takes [--force] OUT.DBF, not 0 file arguments "
       "(see queldran-tool template --help)"},
      {{"preview", "QUELDRAN.CFG"},
       "queldran-tool preview: takes no files, not 1 file argument (see "
       "queldran-tool preview --help)"},
      {{"repair", "--encoding=latin1", "A", "B"},
       "queldran-tool repair: --encoding takes utf-8 or 437, not \"latin1\" "
       "(see queldran-tool repair --help)"},
      {{"repair", "--encoding", "A", "B"},
       "queldran-tool repair: unknown option --encoding (see queldran-tool "
       "repair --help)"},
      // The first wrong argument is the one named.
      {{"repair", "--bogus", "--encoding=latin1", "A", "B"},
       "queldran-tool repair: unknown option --bogus (see queldran-tool "
       "repair --help)"},
      {{"preview", "--json"},
       "queldran-tool preview: --json goes with --diff (see queldran-tool "
       "preview --help)"},
  };
  for (const BadArgs& c : cases) {
    ToolResult r = Tool(c.args);
    EXPECT_EQ(r.code, 2) << c.error;
    EXPECT_EQ(r.err, std::string(c.error) + "\n");
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(dir.List().empty());
}

TEST_F(CliTest, OverviewGivesEachSubcommandsUsageLine) {
  ToolResult r = Tool({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "usage: queldran-tool SUBCOMMAND [--help] ...\n"
            "  queldran-tool template [--force] OUT.DBF\n"
            "  queldran-tool export [--force] [--raw] USERLOG.BBS OUT.DBF\n"
            "  queldran-tool dump [--json] USERLOG.BBS|TABLE.DBF\n"
            "  queldran-tool to-csv [--force] TABLE.DBF OUT.CSV\n"
            "  queldran-tool from-csv [--force] IN.CSV OUT.DBF\n"
            "  queldran-tool repair [--force] [--encoding=utf-8|437] IN.DBF "
            "OUT.DBF\n"
            "  queldran-tool fields\n"
            "  queldran-tool preview [--diff [--json]]\n"
            "  queldran-tool restore [--force]\n"
            "  queldran-tool --version\n"
            "No subcommand writes over an existing file without --force.\n");
}

TEST_F(CliTest, HelpOutranksTheFileCountAndDashDashEndsTheOptions) {
  ToolResult help = Tool({"template", "--help", "A", "B"});
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.out.rfind("usage: queldran-tool template [--force] OUT.DBF\n\n"
                           "Writes an empty table",
                           0),
            0u)
      << help.out;
  ToolResult file = Tool({"dump", "--", "--x"});
  EXPECT_EQ(file.code, 1);
  EXPECT_EQ(file.err, "queldran-tool dump: --x: file not found\n");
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
       "queldran-tool export: IN: access denied (read-only file or disk, or "
       "no permission)"},
      {{"dump", "IN"}, kIoHardwareFailure,
       "queldran-tool dump: IN: I/O error 162 (a device or file system "
       "failure)"},
      {{"to-csv", "IN", "OUT"}, 0,
       "queldran-tool to-csv: IN is not a table of the layout queldran "
       "takes: too short for the table's header"},
      {{"from-csv", "NO\\SUCH\\DIR", "OUT"}, 0,
       "queldran-tool from-csv: NO\\SUCH\\DIR: path not found (a directory "
       "is missing)"},
      {{"export", "BIG", "OUT"}, 0,
       "queldran-tool export: BIG holds 25001 users; queldran takes at most "
       "25000"},
      {{"dump", "C:\\USERLOG.BBS"}, 0,
       "queldran-tool dump: C:\\USERLOG.BBS: invalid drive (a letter that "
       "names no drive or folder here); where drives are folders, map it: "
       "QUELDRAN_DRIVE_<letter>=folder"},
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

// A sysop who meets an error number in both programs reads the same words
// for it: what queldran puts after "Cause: " starts the tool's message.
TEST(ToolIoErrorTextTest, SaysWhatQueldranSaysForEveryNumber) {
  for (int n = 1; n <= 255; ++n) {
    const auto ioError = static_cast<uint8_t>(n);
    const std::string cause = CauseOfIoError(ioError).Str();
    ASSERT_TRUE(cause.starts_with("Cause: ")) << cause;
    EXPECT_TRUE(tool::IoErrorText(ioError).starts_with(cause.substr(7)))
        << n << ": " << tool::IoErrorText(ioError);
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
  EXPECT_EQ(r.err, "queldran-tool template: T.DBF: disk full\n");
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

TEST_F(CliTest, VersionIsTheProjectsVersion) {
  ToolResult r = Tool({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string("queldran-tool ") + QUELDRAN_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// dump tells a table by its header and a user file by its records;
// anything else is an error naming the file, not an empty listing.
TEST_F(CliTest, DumpOfAFileThatIsNeitherIsAnError) {
  const struct {
    const char* name;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"EMPTY.DAT", "",
       "EMPTY.DAT is neither a dBase table nor a user file (0 bytes, not "
       "whole records of 512)"},
      {"NOTES.TXT", "MODE=UPDATE\r\nsome notes\r\n",
       "NOTES.TXT is neither a dBase table nor a user file (25 bytes, not "
       "whole records of 512)"},
      // Shorter than one record (a longer one is a damaged user file).
      {"CUT.BBS", std::string(300, 'A'),
       "CUT.BBS is neither a dBase table nor a user file (300 bytes, not "
       "whole records of 512)"},
  };
  for (const auto& c : cases) {
    dir.Write(c.name, c.bytes);
    ToolResult r = Tool({"dump", c.name});
    EXPECT_EQ(r.code, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, std::string("queldran-tool dump: ") + c.error + "\n");
  }
}

// One line per field, in the table's order, with what it fills; the man
// page carries the same lines.
TEST_F(CliTest, FieldGuideNamesEveryFieldAndTheManPageCarriesIt) {
  ToolResult r = Tool({"fields"});
  ASSERT_EQ(r.code, 0);
  std::vector<tool::FieldGuideLine> guide = tool::FieldGuide();
  ASSERT_EQ(guide.size(), DbfFields().size());
  std::ifstream in(std::string(QUELDRAN_SOURCE_DIR) + "/man/queldran-tool.1");
  std::stringstream man;
  man << in.rdbuf();
  std::string page = man.str();
  for (size_t i = 0; i < guide.size(); ++i) {
    const DbfField& f = DbfFields()[i];
    const tool::FieldGuideLine& g = guide[i];
    EXPECT_EQ(g.name, f.name);
    EXPECT_EQ(g.shape, std::string(1, f.type) + " " + std::to_string(f.length));
    EXPECT_FALSE(g.bytes.empty() || g.rule.empty() || g.use.empty()) << f.name;
    EXPECT_NE(r.out.find("\n" + g.name + " "), std::string::npos) << f.name;
    std::string manLine = g.name + "\t" + g.shape + "\t" + g.bytes + "\t" +
                          g.rule + "\t" + g.use;
    EXPECT_NE(page.find("\n" + manLine + "\n"), std::string::npos)
        << "man/queldran-tool.1 lacks: " << manLine;
  }
  EXPECT_NE(r.out.find("MEP_POINT   N 1   242 bit 4"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("FLAG_123    L 1   62 bit 3"), std::string::npos);
  EXPECT_NE(r.out.find("BC9_C_MINS  N 2   439"), std::string::npos);
}

}  // namespace
}  // namespace queldran::testing
