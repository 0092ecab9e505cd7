// The command line: --help everywhere, one clear line and a non-zero exit
// for bad arguments and unreadable files, no existing file written over
// without --force, and the template as a table the importer takes.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "build_version.h"
#include "dbf/dbf_layout.h"
#include "field_guide.h"
#include "platform/io_errors.h"
#include "report/fatal.h"
#include "tool_files.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

using CliTest = ToolTest;

// Asks each subcommand for its own help, then asks for the general help again to see that the
// command is listed there. The names are spelled out here, so a new subcommand is covered only
// once it is added to this list. Nothing may reach standard error: help that was asked for is a
// result, not a complaint.
TEST_F(CliTest, EverySubcommandHasHelp) {
  for (const char* name :
       {"template", "export", "dump", "to-csv", "from-csv", "repair",
        "fields", "preview", "restore"}) {
    ToolResult r = Tool({name, "--help"});
    EXPECT_EQ(r.code, 0) << name;
    // rfind with a start position of 0 can match only at the very beginning, so comparing its
    // result with 0 is a prefix test. On a mismatch it gives npos, not some later position.
    EXPECT_EQ(r.out.rfind(std::string("usage: queldran-tool ") + name, 0), 0u)
        << r.out;
    // More than two lines means the help goes on past the usage line and does more than repeat the
    // syntax.
    EXPECT_GT(Lines(r.out).size(), 2u) << name;
    EXPECT_EQ(r.err, "");
    ToolResult overview = Tool({"--help"});
    EXPECT_NE(overview.out.find(std::string("queldran-tool ") + name),
              std::string::npos);
  }
}

// One wrong command line and the complaint it must draw. The error is kept without its line end,
// which the test adds, so an entry also fails if the tool prints a second line.
struct BadArgs {
  std::vector<std::string> args;
  const char* error;
};

// Each case must give exit code 2, its exact message on standard error and nothing on standard
// output, so that a pipe never receives an error as data. Several cases name files such as
// OUT.DBF's place or A and B that do not exist: a wrong command line has to be found before a file
// is looked for, or the code would be 1.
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
       "queldran-tool repair: --encoding takes utf-8, 437, 850, 852, 1252 or "
       "iso-8859-1, not \"latin1\" (see queldran-tool repair --help)"},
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
      {{"--version", "--help"},
       "queldran-tool: --version takes no arguments, not \"--help\" (see "
       "queldran-tool --help)"},
      {{"--version", "USERLOG.BBS", "X"},
       "queldran-tool: --version takes no arguments, not \"USERLOG.BBS\" (see "
       "queldran-tool --help)"},
  };
  for (const BadArgs& c : cases) {
    ToolResult r = Tool(c.args);
    EXPECT_EQ(r.code, 2) << c.error;
    EXPECT_EQ(r.err, std::string(c.error) + "\n");
    EXPECT_EQ(r.out, "");
  }
  // Checked once after all the cases: no refused command line may have left a file behind, not
  // even an empty one.
  EXPECT_TRUE(dir.List().empty());
}

// Pins the general help word for word, so a changed summary, a new command or a new exit code has
// to be changed here too. The exit codes it promises are the ones the other tests expect: 1 for
// files, 2 for the command line.
TEST_F(CliTest, OverviewSaysWhatEachCommandDoesAndTheExitCodes) {
  ToolResult r = Tool({"--help"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out,
            "usage: queldran-tool COMMAND [--help] ...\n"
            "  queldran-tool template   writes an empty table in the layout "
            "queldran takes\n"
            "  queldran-tool export     turns a user file into a table an "
            "update turns back\n"
            "  queldran-tool dump       shows a user file or a table, one line "
            "per record\n"
            "  queldran-tool to-csv     writes a table as UTF-8 CSV for a "
            "spreadsheet\n"
            "  queldran-tool from-csv   writes the table that a UTF-8 CSV "
            "describes\n"
            "  queldran-tool repair     makes a table of queldran's layout from "
            "a dBase table\n"
            "  queldran-tool fields     prints the guide to the table's fields\n"
            "  queldran-tool preview    what queldran would do, tried on copies "
            "of the board\n"
            "  queldran-tool restore    puts back the board as before "
            "queldran's last run\n"
            "  queldran-tool --version  names this build\n"
            "queldran-tool COMMAND --help gives the command's files and "
            "options.\n"
            "No command writes over an existing file without --force.  \"-\" "
            "for a\n"
            "file is standard input or output, for a pipe.\n"
            "Exit codes:\n"
            "  0  done\n"
            "  1  a file could not be read or written, or was refused\n"
            "  2  the command line is wrong\n"
            "More: man queldran-tool\n");
  // The expected text is cut into several literals per line, which hides how long a printed line
  // is. This holds each one to the width of an 80-column terminal.
  for (const std::string& line : Lines(r.out)) {
    EXPECT_LE(line.size(), 80u) << line;
  }
}

// Two rules of reading the arguments. template takes one file, so A and B alone would be an error
// with code 2, but --help wins and gives 0. After "--" an argument that starts with dashes is a
// file name: --x is looked for and not found, code 1, where an unknown option would have given 2.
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

// A command whose input cannot be used, either because of what is on the disk or because opening
// it is made to fail.
struct Unreadable {
  std::vector<std::string> args;
  uint8_t fault;  // on opening IN, 0 for none
  const char* error;
};

// Covers input that is missing, that fails on opening, or that opens but is refused for its
// contents or size. In every case the output file must not appear, so a failed command never
// leaves something that looks like a result.
TEST_F(CliTest, UnreadableInputIsOneLineAndExitOne) {
  // 512 bytes are one whole user record but far less than a table's header, so the same file
  // serves the faults on opening and the "too short" refusal of to-csv.
  dir.Write("IN", std::string(512, 'x'));
  dir.Write("BIG", "");
  // Grows the empty file to 25001 * 512 = 12,800,512 bytes, one record over the limit of 25000,
  // without building that much text in the test.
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
    // A new environment for each case, so that a fault set for one cannot carry over into the
    // next.
    TestEnv faulty(dir.path());
    uint8_t fault = c.fault;
    // Only the opening of IN fails. Every other call gets 0, which means no fault, so the error
    // reported can come only from the input and not from the output file.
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
  // The counter is an int because a uint8_t could never exceed 255: it would wrap to 0 and the
  // loop would not end. It starts at 1 since 0 stands for no error.
  for (int n = 1; n <= 255; ++n) {
    const auto ioError = static_cast<uint8_t>(n);
    const std::string cause = CauseOfIoError(ioError).Str();
    // This has to stop the test on a mismatch, because the next check cuts off the first 7
    // characters, the length of "Cause: ", and would compare the wrong text without it.
    ASSERT_TRUE(cause.starts_with("Cause: ")) << cause;
    // Only the beginning has to agree, since the tool may add advice of its own after the shared
    // words.
    EXPECT_TRUE(tool::IoErrorText(ioError).starts_with(cause.substr(7)))
        << n << ": " << tool::IoErrorText(ioError);
  }
}

// Each command that writes a file is tried twice on an existing OUT: without --force it must
// refuse and leave the contents alone, with --force it must succeed. The inputs are made first and
// in this order, as to-csv needs the table that template wrote and from-csv needs the CSV.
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
  // The arguments are taken by value, not by reference, because --force is put into them below and
  // the list is const.
  for (std::vector<std::string> args : writers) {
    // Written anew for each command, since the forced run of the one before has replaced it.
    dir.Write("OUT", "precious");
    ToolResult r = Tool(args);
    EXPECT_EQ(r.code, 1) << args[0];
    EXPECT_EQ(r.err, "queldran-tool " + args[0] +
                         ": OUT exists (give --force to write over it)\n");
    EXPECT_EQ(dir.Read("OUT"), "precious");
    // Goes in at position 1, right after the subcommand: {"template", "OUT"} becomes {"template",
    // "--force", "OUT"}.
    args.insert(args.begin() + 1, "--force");
    EXPECT_EQ(Tool(args).code, 0) << args[0];
    // Exit code 0 alone would also fit a command that quietly did nothing, so the old contents
    // must be gone.
    EXPECT_NE(dir.Read("OUT"), "precious");
  }
}

// "-" in place of a file is the stream: what a command writes there is the
// file's bytes alone (the report goes to standard error), and what it
// reads there is the file.  /dev/stdout is the same stream, never "an
// existing file".
TEST_F(CliTest, DashIsStandardInputAndOutput) {
  // The same four users are first taken through named files. Those files then serve twice, as the
  // input fed to the streams and as the measure for what comes out of them.
  Board(UserMaker(7, /*readable=*/true).Board(4));
  ASSERT_EQ(Tool({"export", "USERLOG.BBS", "T.DBF"}).code, 0);
  ASSERT_EQ(Tool({"to-csv", "T.DBF", "T.CSV"}).code, 0);
  const std::string dumped = Tool({"dump", "T.DBF"}).out;
  ASSERT_FALSE(dumped.empty());
  // Calls the tool directly with streams of the test's own, so that a case can supply standard
  // input. Output and errors are caught apart, which is how a report that strayed into the data
  // would be noticed.
  auto run = [&](const std::vector<std::string>& args,
                 const std::string& input) {
    std::istringstream in(input);
    std::ostringstream out, err;
    ToolResult r;
    r.code = tool::RunTool(args, env, in, out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  };
  // A table written to the stream, dumped as the file it would have been.
  auto dumpOf = [&](const std::string& table) {
    // The one scratch file is written over at each call, which is harmless because its dump is
    // returned before the next. Comparing dumps compares what the records say, not the raw bytes
    // of two tables.
    dir.Write("STREAM.DBF", table);
    return Tool({"dump", "STREAM.DBF"}).out;
  };
  // The commands that put a table on standard output. The reports count 4 records and 3 to
  // process, 4 - 1, as record 0 is left out.
  const struct {
    std::vector<std::string> args;
    std::string input;
    const char* report;  // on standard error
  } writers[] = {
      {{"export", "USERLOG.BBS", "-"}, "",
       "-: 4 table records from 4 user records\n"},
      {{"from-csv", "-", "-"}, dir.Read("T.CSV"),
       "-: 4 table records, of which queldran would process 3 (record 0 is "
       "never imported)\n"},
      {{"repair", "-", "-"}, dir.Read("T.DBF"),
       "-: 4 table records in the layout queldran takes, of which it would "
       "process 3 (record 0 is never imported)\n"},
  };
  // All three ways must end in the same listing as T.DBF: made from the user file, rebuilt from
  // its CSV, or repaired from the table itself.
  for (const auto& w : writers) {
    ToolResult r = run(w.args, w.input);
    EXPECT_EQ(r.code, 0) << w.args[0] << r.err;
    EXPECT_EQ(r.err, w.report);
    EXPECT_EQ(dumpOf(r.out), dumped) << w.args[0];
  }
  // CSV is plain text, so here the bytes themselves are compared with those of the file. The
  // device name is given without --force and must not be refused, and the report repeats the name
  // as it was typed.
  ToolResult csv = run({"to-csv", "-", "/dev/stdout"}, dir.Read("T.DBF"));
  EXPECT_EQ(csv.code, 0) << csv.err;
  EXPECT_EQ(csv.out, dir.Read("T.CSV"));
  EXPECT_EQ(csv.err,
            "/dev/stdout: 4 table records as CSV rows (record 0 first)\n");
  ToolResult dump = run({"dump", "/dev/stdin"}, dir.Read("T.DBF"));
  EXPECT_EQ(dump.code, 0) << dump.err;
  EXPECT_EQ(dump.out, dumped);
  ToolResult empty = run({"template", "-"}, "");
  EXPECT_EQ(empty.code, 0);
  ASSERT_EQ(Tool({"template", "E.DBF"}).code, 0);
  EXPECT_EQ(dumpOf(empty.out), Tool({"dump", "E.DBF"}).out);
  EXPECT_EQ(empty.err,
            "-: an empty table; record 0 is never imported, add the users "
            "from record 1 on\n");
}

// The built program in a pipe, as a shell runs it.
TEST_F(CliTest, DashThroughThePipesOfTheBuiltProgram) {
  // Sends three users through export, to-csv, from-csv and dump as four processes joined by pipes.
  // The last listing must equal that of the table made through a file, so a byte altered on the
  // way, such as a translated line end, would show.
  Board(UserMaker(8, /*readable=*/true).Board(3));
  ASSERT_EQ(Tool({"export", "USERLOG.BBS", "T.DBF"}).code, 0);
  const std::string dumped = Tool({"dump", "T.DBF"}).out;
  // Quoted for the shell, in case the build directory has a space in its path.
  const std::string tool = std::string("'") + QUELDRAN_TOOL_BINARY + "'";
  std::string output;
  // A shell answers with the exit code of the last program in a pipe, so a failure of an earlier
  // one is seen only in the comparison of the output. The reports of the first three are thrown
  // away.
  ASSERT_EQ(RunIn(dir.path(),
                  tool + " export USERLOG.BBS - 2>/dev/null | " + tool +
                      " to-csv - /dev/stdout 2>/dev/null | " + tool +
                      " from-csv - - 2>/dev/null | " + tool + " dump -",
                  &output),
            0)
      << output;
  EXPECT_EQ(output, dumped);
  // Taking "-" for a file name would leave a file of that name in the directory.
  EXPECT_FALSE(dir.Exists("-"));
}

// Opening still works and only the writing fails, so the output may already exist when the error
// comes. The command has to take it away again: a cut-off table left there could be mistaken for a
// good one, and would make the next try ask for --force.
TEST_F(CliTest, FailedWriteLeavesNoHalfFile) {
  env.FailWhen([](const FileCall& call) -> uint8_t {
    return call.op == FileOp::kWrite ? kIoDiskFull : 0;
  });
  ToolResult r = Tool({"template", "T.DBF"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "queldran-tool template: T.DBF: disk full\n");
  EXPECT_FALSE(dir.Exists("T.DBF"));
}

// Checks the template from both sides: the tool's own dump shows nothing but record 0, and then a
// real import runs over it.
TEST_F(CliTest, TemplateIsAnEmptyTableTheImporterTakes) {
  ToolResult r = Tool({"template", "USERLOG.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  // The sum is 4872 bytes, held exactly, so a change of the table's layout shows up here first.
  EXPECT_EQ(dir.Read("USERLOG.DBF").size(), 4033u + 838 + 1);
  ToolResult dump = Tool({"dump", "USERLOG.DBF"});
  std::vector<std::string> lines = Lines(dump.out);
  // A heading and record 0. The assertion also keeps the access to lines[1] within bounds.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(
      lines[1].starts_with("0 (never imported),,,(record 0 is never imported),,"))
      << lines[1];

  // Both modes are switched on, so the totals of zero show that record 0 is neither appended nor
  // used for an update, and not merely that a mode was off. The log still counts it, hence "1
  // users".
  Board({UserlogRecord{}}, "MODE=UPDATE\r\nMODE=APPEND\r\n");
  ASSERT_EQ(Import(), 0);
  std::string log = dir.Read("ERROR.LOG");
  EXPECT_NE(log.find("and 1 users in USERLOG.DBF"), std::string::npos) << log;
  EXPECT_NE(log.find("dbf header checksum ok"), std::string::npos);
  EXPECT_NE(log.find("Totals: 0 records APPENDED, 0 records UPDATED."),
            std::string::npos);
}

// The build as queldran --version names it, so that a report names the
// commit both programs came from.
TEST_F(CliTest, VersionIsTheProjectsVersionAndTheBuild) {
  // The expected line is put together from the build's own macros, so a new version number needs
  // no change here.
  ToolResult r = Tool({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, std::string("queldran-tool ") + QUELDRAN_VERSION +
                       "; this build: " + QUELDRAN_BUILD_VERSION + "\n");
  EXPECT_EQ(r.err, "");
}

// dump tells a table by its header and a user file by its records;
// anything else is an error naming the file, not an empty listing.
TEST_F(CliTest, DumpOfAFileThatIsNeitherIsAnError) {
  // The sizes in the messages are those of the bytes given: the two lines of NOTES.TXT are 13 + 12
  // = 25 with their line ends. The empty file matters because 0 is a multiple of 512, so a test of
  // the remainder alone would let it pass as a user file with no records.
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
  // Stops here if the counts differ, since the loop below uses one index for both lists.
  ASSERT_EQ(guide.size(), DbfFields().size());
  // Read from the source tree, not from an installed copy. If it cannot be opened the page stays
  // empty and each field is reported as lacking.
  std::ifstream in(std::string(QUELDRAN_SOURCE_DIR) + "/man/queldran-tool.1");
  std::stringstream man;
  man << in.rdbuf();
  std::string page = man.str();
  for (size_t i = 0; i < guide.size(); ++i) {
    const DbfField& f = DbfFields()[i];
    const tool::FieldGuideLine& g = guide[i];
    EXPECT_EQ(g.name, f.name);
    // Type and length as the guide prints them, for example "N 1" for MEP_POINT or "C 30" for
    // TEXT_61.
    EXPECT_EQ(g.shape, std::string(1, f.type) + " " + std::to_string(f.length));
    EXPECT_FALSE(g.bytes.empty() || g.rule.empty() || g.use.empty()) << f.name;
    EXPECT_NE(r.out.find("\n" + g.name + " "), std::string::npos) << f.name;
    // One row of the man page's table in tbl's notation: cells parted by tabs, and the long ones
    // set between T{ and T} so that they can wrap.
    std::string manLine = g.name + "\t" + g.shape + "\tT{\n" + g.bytes +
                          "\nT}\tT{\n" + g.rule + " | " + g.use + "\nT}";
    // The line ends on both sides make the row match as whole lines, never as the tail of a longer
    // one.
    EXPECT_NE(page.find("\n" + manLine + "\n"), std::string::npos)
        << "man/queldran-tool.1 lacks: " << manLine;
  }
  EXPECT_NE(r.out.find("MEP_POINT   N 1   242 bit 4"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("FLAG_123    L 1   62 bit 3"), std::string::npos);
  EXPECT_NE(r.out.find("BC9_C_MINS  N 2   439"), std::string::npos);
  // Long rules and bytes wrap under their columns.
  for (const std::string& line : Lines(r.out)) {
    EXPECT_LE(line.size(), 80u) << line;
  }
  // The name takes 12 columns and the shape 6, so the continued line begins after 18 spaces, under
  // the bytes column.
  EXPECT_NE(r.out.find("\nTEXT_61     C 30  0-49 (name_area,  30 characters; "
                       "name, NUL and text cut to\n"
                       "                  after the name)   49 | -\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace queldran::testing
