// to-csv and from-csv: a table through a spreadsheet's format and back in
// the exact layout, and CSV that cannot be a table refused with the row
// and column to look at, writing nothing.
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"
#include "support/dbf_fixture.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

class CsvTest : public ToolTest {
 protected:
  std::vector<DbfRecord> Table(const std::string& name) {
    DbfTable table;
    std::string problem;
    EXPECT_EQ(ReadDbfTable(env, name, &table, &problem), 0);
    EXPECT_EQ(problem, "");
    return table.records;
  }
  std::string Field(const DbfRecord& r, const char* name) {
    return std::string(DbfFieldBytes(r, *FindDbfField(name)));
  }
};

TEST_F(CsvTest, TableComesBackExactly) {
  // Random bytes in every text (NULs, control bytes, quotes, commas,
  // code page 437 letters), and the oddities a dBase user can leave.
  Board(UserMaker(5).Board(60));
  ASSERT_EQ(Tool({"export", "USERLOG.BBS", "T.DBF"}).code, 0);
  std::string image = dir.Read("T.DBF");
  DbfRecordBuilder odd;
  odd.Set("USER_NAME", "  LEADING BLANKS").Set("TEXT_61", "a,\"b\"");
  odd.Set("LOGONS", "42").Set("PTR_133", "$1F").MarkDeleted();
  odd.Set("FLAG_121", "?").Set("CHAR_478", ",");
  for (const char* flags : {"A1_FLAGS", "A2_FLAGS", "A3_FLAGS", "A4_FLAGS"}) {
    odd.Set(flags, "--------");
  }
  image.insert(image.size() - 1, odd.Bytes());
  PutLe16(image, 4, 61);
  dir.Write("T.DBF", image);

  ToolResult to = Tool({"to-csv", "T.DBF", "T.CSV"});
  ASSERT_EQ(to.code, 0) << to.err;
  ToolResult from = Tool({"from-csv", "T.CSV", "BACK.DBF"});
  ASSERT_EQ(from.code, 0) << from.err;
  EXPECT_EQ(dir.Read("BACK.DBF"), dir.Read("T.DBF"));
}

TEST_F(CsvTest, HandMadeCsvBecomesRecordsFromOne) {
  // As a spreadsheet saves it: a byte order mark, CR LF, only some
  // columns, lower-case headers, and 09:30 shown as the number 930.
  dir.Write("IN.CSV",
            "\xEF\xBB\xBFuser_name,PRIV,STAMP0_D,STAMP0_T,A1_FLAGS\r\n"
            "J\xC3\x9CRG M\xC3\x9CLLER, 20 ,19950320,930,x.......\r\n"
            "\r\n"
            "\"SMITH, ANN\",7,,1405,\r\n");
  ToolResult r = Tool({"from-csv", "IN.CSV", "USERLOG.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<DbfRecord> t = Table("USERLOG.DBF");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(DbfFieldValue(t[0], *FindDbfField("USER_NAME")),
            "(record 0 is never imported)");
  EXPECT_EQ(Field(t[1], "USER_NAME"), "J\x9ARG M\x9ALLER" + std::string(19, ' '));
  EXPECT_EQ(Field(t[1], "PRIV"), " 20");
  EXPECT_EQ(Field(t[1], "STAMP0_T"), "0930");
  EXPECT_EQ(Field(t[1], "OLD_NAME"), std::string(30, ' '));
  EXPECT_EQ(Field(t[2], "USER_NAME"), "SMITH, ANN" + std::string(20, ' '));
  EXPECT_EQ(Field(t[2], "STAMP0_T"), "1405");
  EXPECT_EQ(r.out, "USERLOG.DBF: 3 table records, of which queldran would "
                   "process 2 (record 0 is never imported)\n");

  // The importer takes it: both users appended.
  Board({UserMaker(1).Make("SYSOP")}, "MODE=APPEND\r\n");
  ASSERT_EQ(Import(), 0);
  std::string bbs = dir.Read("USERLOG.BBS");
  ASSERT_EQ(bbs.size(), 3u * 512);
  EXPECT_EQ(bbs.substr(512, 13), std::string("J\x9ARG M\x9ALLER\0", 13));
  EXPECT_EQ(bbs[512 + 58], 20);                       // priv
  EXPECT_EQ(bbs.substr(512 + 74, 5), "\x03\x14\x5F\x09\x1E");  // 03/20/95 09:30
  EXPECT_EQ(static_cast<uint8_t>(bbs[512 + 59]), 0x80);       // A1 flag 1
}

TEST_F(CsvTest, LengthIsCountedInCodePage437) {
  // 30 letters of two UTF-8 bytes each fill the 30 characters exactly.
  std::string name;
  for (int i = 0; i < 30; ++i) name += "\xC3\x9C";
  dir.Write("IN.CSV", "USER_NAME\n" + name + "\n");
  ToolResult r = Tool({"from-csv", "IN.CSV", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Field(Table("OUT.DBF")[1], "USER_NAME"), std::string(30, '\x9A'));
}

struct BadCsv {
  const char* csv;
  const char* error;  // after "queldran-tool from-csv: IN.CSV: "
};

const BadCsv kBadCsvs[] = {
    {"USER_NAME,PRIV\nJOHN,20\nMARY,1234\n",
     "CSV row 3, column PRIV: \"1234\" has 4 characters, the field holds 3"},
    {"USER_NAME,LOGONS\nJOHN,42.0\n",
     "CSV row 2, column LOGONS: \"42.0\" is not a whole number (queldran "
     "would read it as 0)"},
    {"USER_NAME,LOGONS\nJOHN,\"1,234\"\n",
     "CSV row 2, column LOGONS: \"1,234\" is not a whole number (queldran "
     "would read it as 0)"},
    {"USER_NAME\nJOHN SMITH OF THE VERY LONG NAME\n",
     "CSV row 2, column USER_NAME: \"JOHN SMITH OF THE VERY LONG NAME\" has 32 "
     "characters, the field holds 30"},
    {"USER_NAME\nEURO \xE2\x82\xAC\n",
     "CSV row 2, column USER_NAME: \"\xE2\x82\xAC\" has no code page 437 "
     "character"},
    {"USER_NAME,TEXT_61\nA,B\xFF" "C\n",
     "CSV row 2, column TEXT_61: is not valid UTF-8"},
    {"USER_NAME,SHOE_SIZE\n",
     "CSV row 1, column 2: \"SHOE_SIZE\" is not a field of the table"},
    {"PRIV,USER_NAME,priv\n", "CSV row 1, column 3: PRIV is there twice"},
    {"RECORD,USER_NAME\n1,A\n0 (never imported),B\n",
     "CSV row 3: record 0 (never imported) must be the first row"},
    {"USER_NAME\nA,B\n", "CSV row 2: 2 cells, the header has 1"},
    {"USER_NAME\n\"A\n", "CSV row 2: a quoted cell is not closed"},
    {"USER_NAME\n\"A\"B\n", "CSV row 2: text follows a closing quote"},
    {"DELETED,USER_NAME\nyes,A\n",
     "CSV row 2, column DELETED: \"yes\" is more than the one character of "
     "the mark"},
    {"", "the CSV is empty: it needs a header row of field names"},
    {"USER_NAME,A2_FLAGS\nJOHN,x x\n",
     "CSV row 2, column A2_FLAGS: \"x x\" holds a blank; a flag is x (set), . "
     "(cleared) or - (kept)"},
    {"USER_NAME,FLAG_458\nJOHN,maybe\n",
     "CSV row 2, column FLAG_458: \"maybe\" is not a spelling of yes or no "
     "(T/F, Y/N, 1/0, true/false)"},
    // A control character in a cell reaches the terminal as its glyph.
    {"USER_NAME,PRIV\nJOHN,\x1B[2J\n",
     "CSV row 2, column PRIV: \"\xE2\x86\x90[2J\" is not a whole number "
     "(queldran would read it as 0)"},
    {"USER_NAME;SHOE_SIZE\n",
     "CSV row 1, column 2: \"SHOE_SIZE\" is not a field of the table"},
};

TEST_F(CsvTest, BadCsvIsOneClearLineAndWritesNothing) {
  for (const BadCsv& c : kBadCsvs) {
    dir.Write("IN.CSV", c.csv);
    ToolResult r = Tool({"from-csv", "IN.CSV", "OUT.DBF"});
    EXPECT_EQ(r.code, 1) << c.csv;
    EXPECT_EQ(r.err, std::string("queldran-tool from-csv: IN.CSV: ") + c.error +
                         "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(dir.Exists("OUT.DBF")) << c.csv;
  }
}

// Spreadsheets in locales whose decimal mark is the comma separate with
// semicolons, and some save tabs: the header line tells which.
TEST_F(CsvTest, SeparatorIsTakenFromTheHeaderLine) {
  const std::string rows[] = {
      "user_name,priv,flag_121,text_61\r\n\"SMITH; ANN\",7,true,\"a,b\"\r\n",
      "user_name;priv;flag_121;text_61\r\n\"SMITH; ANN\";7;true;a,b\r\n",
      "user_name\tpriv\tflag_121\ttext_61\r\n\"SMITH; ANN\"\t7\ttrue\ta,b\r\n",
  };
  std::string first;
  for (const std::string& csv : rows) {
    dir.Write("IN.CSV", csv);
    ToolResult r = Tool({"from-csv", "--force", "IN.CSV", "OUT.DBF"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<DbfRecord> t = Table("OUT.DBF");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(Field(t[1], "USER_NAME"), "SMITH; ANN" + std::string(20, ' '));
    EXPECT_EQ(Field(t[1], "PRIV"), "  7");
    EXPECT_EQ(Field(t[1], "FLAG_121"), "T");
    EXPECT_EQ(Field(t[1], "TEXT_61"), "a,b" + std::string(27, ' '));
    if (first.empty()) first = dir.Read("OUT.DBF");
    EXPECT_EQ(dir.Read("OUT.DBF"), first);
  }
}

// A blank A-flag cell, or a column left out, keeps every flag; a short
// text keeps those it does not reach.  queldran then warns about none.
TEST_F(CsvTest, BlankFlagCellsKeepTheFlagsWithoutWarnings) {
  std::vector<UserlogRecord> board = {UserMaker(3).Make("SYSOP"),
                                      UserMaker(4).Make("ANN"),
                                      UserMaker(5).Make("BOB")};
  for (UserlogRecord& u : board) {
    u[59] = 0x5A;   // A1
    u[60] = 0xA5;   // A2
    u[128] = 0x0F;  // A3
    u[129] = 0xF0;  // A4
  }
  dir.Write("IN.CSV",
            "OLD_NAME,USER_NAME,A1_FLAGS,A2_FLAGS,A3_FLAGS\r\n"
            "ANN,ANN,,,\r\n"
            "BOB,BOB,x.,  ,\r\n");
  ToolResult r = Tool({"from-csv", "IN.CSV", "USERLOG.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<DbfRecord> t = Table("USERLOG.DBF");
  ASSERT_EQ(t.size(), 3u);
  for (const DbfRecord& rec : t) {
    for (const char* f : {"A2_FLAGS", "A3_FLAGS", "A4_FLAGS"}) {
      EXPECT_EQ(Field(rec, f), "--------") << f;
    }
  }
  EXPECT_EQ(Field(t[1], "A1_FLAGS"), "--------");
  EXPECT_EQ(Field(t[2], "A1_FLAGS"), "x.------");

  Board(board);
  ASSERT_EQ(Import(), 0) << dir.Read("ERROR.LOG");
  std::string log = dir.Read("ERROR.LOG");
  EXPECT_EQ(log.find("strange"), std::string::npos) << log;
  std::string bbs = dir.Read("USERLOG.BBS");
  EXPECT_EQ(static_cast<uint8_t>(bbs[512 + 59]), 0x5A);
  EXPECT_EQ(static_cast<uint8_t>(bbs[1024 + 59]), 0x9A);  // flag 1 on, 2 off
  for (size_t at : {60u, 128u, 129u}) {
    EXPECT_EQ(bbs[512 + at], static_cast<char>(board[1][at])) << at;
    EXPECT_EQ(bbs[1024 + at], static_cast<char>(board[2][at])) << at;
  }
}

TEST_F(CsvTest, TemplateRecord0KeepsTheFlags) {
  ASSERT_EQ(Tool({"template", "T.DBF"}).code, 0);
  std::vector<DbfRecord> t = Table("T.DBF");
  ASSERT_EQ(t.size(), 1u);
  for (const char* f : {"A1_FLAGS", "A2_FLAGS", "A3_FLAGS", "A4_FLAGS"}) {
    EXPECT_EQ(Field(t[0], f), "--------") << f;
  }
  EXPECT_EQ(static_cast<uint8_t>(dir.Read("T.DBF")[29]), 0x01);
}

}  // namespace
}  // namespace queldran::testing
