// The commands that turn one whole file into another read and write it in
// pieces: what a command holds of a large file is the piece it works on,
// seen here as the largest read and write the Env is asked for.  A file
// above the importer's limit is refused from its size, before its records
// are read.
#include <algorithm>
#include <cstdint>
#include <sstream>

#include "platform/io_errors.h"
#include "tables/dbf_table.h"
#include "tool.h"
#include "tool_files.h"
#include "piece_env.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// Standard output that notes what the command had read when its first
// row arrived (behind a header line, which may come first).
class MarkingOutput final : public std::stringbuf {
 public:
  explicit MarkingOutput(const PieceEnv& counting) : counting_(counting) {}
  uint64_t readBeforeRows = 0;

 protected:
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    if (lines_ < 2) {
      lines_ += static_cast<int>(std::count(s, s + n, '\n'));
      readBeforeRows = counting_.TotalRead();
    }
    return std::stringbuf::xsputn(s, n);
  }

 private:
  const PieceEnv& counting_;
  int lines_ = 0;
};

// A piece of a file: the largest read or write a command may ask for,
// far below the files of the board below.
constexpr uint64_t kPiece = 1 << 17;

class ToolFilesTest : public ToolTest {
 protected:
  void SetUp() override {
    users = UserMaker(24).Board(700);
    Board(users);
    ToolResult r = Tool({"export", "USERLOG.BBS", "T.DBF"});
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_GT(dir.Read("T.DBF").size(), 4 * kPiece);
  }

  ToolResult Counted(PieceEnv& counting,
                     const std::vector<std::string>& args,
                     uint64_t* readBeforeRows = nullptr) {
    MarkingOutput marking(counting);
    std::ostream out(&marking);
    std::ostringstream err;
    ToolResult r;
    r.code = tool::RunTool(args, counting, out, err);
    r.out = marking.str();
    r.err = err.str();
    if (readBeforeRows != nullptr) *readBeforeRows = marking.readBeforeRows;
    return r;
  }
};

TEST_F(ToolFilesTest, CommandsReadAndWriteInPieces) {
  struct Case {
    std::vector<std::string> args;
    const char* input;
    const char* output;  // the file written, or null for standard output
    // Whole reads of the input before the output starts: repair checks
    // every value before it writes any.
    uint64_t checks = 0;
  };
  const Case cases[] = {
      {{"dump", "USERLOG.BBS"}, "USERLOG.BBS", nullptr},
      {{"dump", "--json", "T.DBF"}, "T.DBF", nullptr},
      {{"export", "USERLOG.BBS", "E.DBF"}, "USERLOG.BBS", "E.DBF"},
      {{"export", "--raw", "USERLOG.BBS", "R.DBF"}, "USERLOG.BBS", "R.DBF"},
      {{"to-csv", "T.DBF", "T.CSV"}, "T.DBF", "T.CSV"},
      {{"repair", "T.DBF", "P.DBF"}, "T.DBF", "P.DBF", 1},
      {{"from-csv", "T.CSV", "F.DBF"}, "T.CSV", "F.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    PieceEnv counting(env);
    uint64_t readBeforeRows = 0;
    ToolResult r = Counted(counting, c.args, &readBeforeRows);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_LE(counting.LargestRead(), kPiece);
    // Every record is read (a table's end byte need not be).
    EXPECT_GE(counting.TotalRead(), dir.Read(c.input).size() - 1);
    if (c.output != nullptr) {
      EXPECT_LE(counting.LargestWrite(), kPiece);
      EXPECT_GE(counting.Writes(), dir.Read(c.output).size() / kPiece);
      EXPECT_LE(counting.ReadBeforeOutput(),
                c.checks * dir.Read(c.input).size() + kDbfHeaderLimit + kPiece);
    } else {
      EXPECT_GT(r.out.size(), 4 * kPiece);
      EXPECT_LE(readBeforeRows, kPiece);
    }
  }
  // Written in pieces, the files are the ones a whole image gives.
  EXPECT_EQ(dir.Read("E.DBF"), dir.Read("T.DBF"));
  EXPECT_EQ(dir.Read("P.DBF"), dir.Read("T.DBF"));
  EXPECT_EQ(dir.Read("F.DBF"), dir.Read("T.DBF"));
}

// A pipe has no size and cannot be read twice: what comes on standard
// input is copied aside a piece at a time and read from there, never held.
TEST_F(ToolFilesTest, StandardInputIsReadInPieces) {
  struct Case {
    std::vector<std::string> args;  // the command with its input named
    const char* input;
  };
  const Case cases[] = {
      {{"dump", "USERLOG.BBS"}, "USERLOG.BBS"},
      {{"export", "--raw", "USERLOG.BBS", "-"}, "USERLOG.BBS"},
      {{"repair", "T.DBF", "-"}, "T.DBF"},
      {{"to-csv", "T.DBF", "-"}, "T.DBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    const ToolResult named = Tool(c.args);
    ASSERT_EQ(named.code, 0) << named.err;
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
      if (a == c.input) a = "-";
    }
    PieceEnv counting(env);
    std::istringstream in(dir.Read(c.input));
    std::ostringstream out, err;
    ASSERT_EQ(tool::RunTool(args, counting, in, out, err), 0) << err.str();
    EXPECT_EQ(out.str(), named.out);
    // Read back through the Env, every record of it, in pieces.
    EXPECT_GE(counting.TotalRead(), dir.Read(c.input).size() - 1);
    EXPECT_LE(counting.LargestRead(), kPiece);
    EXPECT_LE(counting.LargestWrite(), kPiece);
  }
}

TEST_F(ToolFilesTest, InputFailingPartWayLeavesTheOldOutputAsItWas) {
  ASSERT_EQ(Tool({"to-csv", "T.DBF", "T.CSV"}).code, 0);
  const std::string old = "the file that was there before\r\n";
  struct Case {
    std::vector<std::string> args;
    const char* input;
    uint64_t checks = 0;  // whole reads before the output starts
  };
  const Case cases[] = {
      {{"export", "--force", "USERLOG.BBS", "OLD"}, "USERLOG.BBS"},
      {{"to-csv", "--force", "T.DBF", "OLD"}, "T.DBF"},
      {{"repair", "--force", "T.DBF", "OLD"}, "T.DBF", 1},
      {{"from-csv", "--force", "T.CSV", "OLD"}, "T.CSV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    dir.Write("OLD", old);
    PieceEnv counting(env);
    // Well past the first piece of output, short of the input's end.
    const uint64_t size = dir.Read(c.input).size();
    counting.FailReadsAfter(c.checks * size + size / 2);
    ToolResult r = Counted(counting, c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.input), std::string::npos) << r.err;
    EXPECT_GT(counting.Writes(), 0u);  // the new file was under way
    EXPECT_EQ(dir.Read("OLD"), old);
    EXPECT_FALSE(dir.Exists(tool::ScratchNameOf("OLD")));
  }
}

TEST_F(ToolFilesTest, TableRepairedInPlaceKeepsItsRecords) {
  dir.Write("IN.DBF", dir.Read("T.DBF"));
  ToolResult r = Tool({"repair", "--force", "IN.DBF", "IN.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(dir.Read("IN.DBF"), dir.Read("T.DBF"));
  r = Tool({"to-csv", "T.DBF", "A.CSV"});
  ASSERT_EQ(r.code, 0) << r.err;
  dir.Write("B.CSV", dir.Read("T.DBF"));
  r = Tool({"to-csv", "--force", "B.CSV", "B.CSV"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(dir.Read("B.CSV"), dir.Read("A.CSV"));
}

// A dBase III table of one 10-byte text field and `count` records.
std::string OneFieldTable(uint32_t count) {
  std::string t(32, '\0');
  t[0] = '\x03';
  for (int i = 0; i < 4; ++i) t[4 + i] = static_cast<char>(count >> (8 * i));
  t[8] = 65;  // header: 32, one descriptor, the end mark
  t[10] = 11;  // record: the deletion flag and the field
  std::string field(32, '\0');
  field[0] = 'X';
  field[11] = 'C';
  field[16] = 10;
  t += field + '\x0D';
  return t + std::string(11 * count, ' ') + '\x1A';
}

TEST_F(ToolFilesTest, FileAboveTheLimitIsRefusedBeforeItIsRead) {
  std::string big;
  for (size_t k = 0; k <= kUserLimit; ++k) big += Bytes(users[k % users.size()]);
  dir.Write("BIG.BBS", big);
  dir.Write("BIG.DBF", OneFieldTable(kUserLimit + 1));
  ASSERT_GT(dir.Read("BIG.DBF").size(), 4 * kDbfHeaderLimit);
  struct Case {
    std::vector<std::string> args;
    uint64_t mayRead;  // what telling the file's kind takes
  };
  const Case cases[] = {
      {{"export", "BIG.BBS", "OUT.DBF"}, 0},
      {{"dump", "BIG.BBS"}, kDbfHeaderLimit},
      {{"repair", "BIG.DBF", "OUT.DBF"}, kDbfHeaderLimit},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    PieceEnv counting(env);
    ToolResult r = Counted(counting, c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("queldran takes at most 25000"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_LE(counting.TotalRead(), c.mayRead);
    EXPECT_EQ(counting.Writes(), 0u);
    EXPECT_FALSE(dir.Exists("OUT.DBF"));
  }
}

// A CSV of more rows than queldran takes is refused with their count, and
// the table made of it grows no further than the limit meanwhile: what
// stood under the name stays.
TEST_F(ToolFilesTest, CsvAboveTheLimitStopsTheTableAtTheLimit) {
  std::string csv = "USER_NAME\n";
  for (size_t k = 0; k <= kUserLimit; ++k) csv += "A\n";
  dir.Write("BIG.CSV", csv);
  dir.Write("OLD", "kept");
  PieceEnv counting(env);
  ToolResult r = Counted(counting, {"from-csv", "--force", "BIG.CSV", "OLD"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("the CSV makes 25002 table records; queldran takes at "
                       "most 25000"),
            std::string::npos)
      << r.err;
  EXPECT_LE(counting.BytesWritten(),
            kDbfHeaderLength + uint64_t{kUserLimit} * kDbfRecordLength);
  EXPECT_EQ(dir.Read("OLD"), "kept");
  EXPECT_FALSE(dir.Exists(tool::ScratchNameOf("OLD")));
}

}  // namespace
}  // namespace queldran::testing
