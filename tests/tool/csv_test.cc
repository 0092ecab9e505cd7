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
  // Uses EXPECT because ASSERT cannot stand in a function that returns a value. After a failed
  // read the test goes on with whatever records there are.
  std::vector<DbfRecord> Table(const std::string& name) {
    DbfTable table;
    std::string problem;
    EXPECT_EQ(ReadDbfTable(env, name, &table, &problem), 0);
    EXPECT_EQ(problem, "");
    return table.records;
  }
  // Gives the raw bytes with their padding, which is why the expected values below spell out the
  // blanks. The name must be a field of the table, since the result of the lookup is used
  // unchecked.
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
  // Spellings a tidy conversion might rewrite, such as leading blanks, a hex number, a question
  // mark for a flag and a deletion mark. All of them have to survive both directions.
  DbfRecordBuilder odd;
  odd.Set("USER_NAME", "  LEADING BLANKS").Set("TEXT_61", "a,\"b\"");
  odd.Set("LOGONS", "42").Set("PTR_133", "$1F").MarkDeleted();
  odd.Set("FLAG_121", "?").Set("CHAR_478", ",");
  // A blank flag field would come back from CSV as dashes, so the record is given dashes from the
  // start; otherwise the byte comparison at the end could not hold.
  for (const char* flags : {"A1_FLAGS", "A2_FLAGS", "A3_FLAGS", "A4_FLAGS"}) {
    odd.Set(flags, "--------");
  }
  // A DBF ends with a single end-of-file byte. The record goes in before it, and the count in the
  // header at offset 4 is raised to 61 to take it in.
  image.insert(image.size() - 1, odd.Bytes());
  PutLe16(image, 4, 61);
  dir.Write("T.DBF", image);

  ToolResult to = Tool({"to-csv", "T.DBF", "T.CSV"});
  ASSERT_EQ(to.code, 0) << to.err;
  ToolResult from = Tool({"from-csv", "T.CSV", "BACK.DBF"});
  ASSERT_EQ(from.code, 0) << from.err;
  // Compares the whole files, so the header and the deletion marks count as much as the field
  // contents.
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
  // Record 0 is added by the tool, and the empty line between the two users makes no record.
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(DbfFieldValue(t[0], *FindDbfField("USER_NAME")),
            "(record 0 is never imported)");
  // Each two-byte UTF-8 letter becomes the one byte 0x9A, so the name is 11 characters and 19
  // blanks fill the field of 30.
  EXPECT_EQ(Field(t[1], "USER_NAME"), "J\x9ARG M\x9ALLER" + std::string(19, ' '));
  // The blanks around the number in the cell are dropped and the field is filled from the left: 20
  // becomes a blank and 20 in three characters.
  EXPECT_EQ(Field(t[1], "PRIV"), " 20");
  // A spreadsheet drops the leading zero of a time, so 930 is filled up to four digits. The other
  // row's 1405 already has them and stays.
  EXPECT_EQ(Field(t[1], "STAMP0_T"), "0930");
  // A column the CSV does not have leaves its field blank in the table.
  EXPECT_EQ(Field(t[1], "OLD_NAME"), std::string(30, ' '));
  EXPECT_EQ(Field(t[2], "USER_NAME"), "SMITH, ANN" + std::string(20, ' '));
  EXPECT_EQ(Field(t[2], "STAMP0_T"), "1405");
  EXPECT_EQ(r.out, "USERLOG.DBF: 3 table records, of which queldran would "
                   "process 2 (record 0 is never imported)\n");

  // The importer takes it: both users appended.
  Board({UserMaker(1).Make("SYSOP")}, "MODE=APPEND\r\n");
  ASSERT_EQ(Import(), 0);
  std::string bbs = dir.Read("USERLOG.BBS");
  // The sysop already on the board and the two users from the CSV; record 0 adds nothing.
  ASSERT_EQ(bbs.size(), 3u * 512);
  // The length 13 takes the eleven letters, the written NUL and the literal's own terminator, so
  // two zero bytes must follow the name.
  EXPECT_EQ(bbs.substr(512, 13), std::string("J\x9ARG M\x9ALLER\0", 13));
  EXPECT_EQ(bbs[512 + 58], 20);                       // priv
  EXPECT_EQ(bbs.substr(512 + 74, 5), "\x03\x14\x5F\x09\x1E");  // 03/20/95 09:30
  // The first character of the flag text is the highest bit: x sets 0x80 and the seven dots clear
  // the rest.
  EXPECT_EQ(static_cast<uint8_t>(bbs[512 + 59]), 0x80);       // A1 flag 1
}

TEST_F(CsvTest, LengthIsCountedInCodePage437) {
  // 30 letters of two UTF-8 bytes each fill the 30 characters exactly.
  std::string name;
  for (int i = 0; i < 30; ++i) name += "\xC3\x9C";
  dir.Write("IN.CSV", "USER_NAME\n" + name + "\n");
  // A check that counted UTF-8 bytes would see 60 here and refuse the name as too long for its
  // field.
  ToolResult r = Tool({"from-csv", "IN.CSV", "OUT.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Field(Table("OUT.DBF")[1], "USER_NAME"), std::string(30, '\x9A'));
}

struct BadCsv {
  const char* csv;
  const char* error;  // after "queldran-tool from-csv: IN.CSV: "
};

// Rows are counted from 1 with the header as row 1, so the line of MARY is row 3. A cell under a
// known header is reported by the field's name, while a faulty header cell is reported by its
// column number. Faults in the row as a whole, such as the number of cells or an open quote, name
// the row alone.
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
    {"USER_NAME\n(record 0 is never imported)\nA\n"
     "(RECORD 0 IS NEVER IMPORTED)\n",
     "CSV row 4: a second record 0 (never imported); CSV row 2 is record 0"},
    {"RECORD,USER_NAME\n0 (never imported),\n1,(record 0 is never imported)\n",
     "CSV row 3: a second record 0 (never imported); CSV row 2 is record 0"},
    {"USER_NAME,STAMP0_D\nA,1995-3-20\n",
     "CSV row 2, column STAMP0_D: \"1995-3-20\" has 9 characters, the field "
     "holds 8"},
};

TEST_F(CsvTest, BadCsvIsOneClearLineAndWritesNothing) {
  for (const BadCsv& c : kBadCsvs) {
    dir.Write("IN.CSV", c.csv);
    ToolResult r = Tool({"from-csv", "IN.CSV", "OUT.DBF"});
    EXPECT_EQ(r.code, 1) << c.csv;
    // The whole error text is compared, so a second message or a missing line end fails as well.
    EXPECT_EQ(r.err, std::string("queldran-tool from-csv: IN.CSV: ") + c.error +
                         "\n");
    EXPECT_EQ(r.out, "");
    // OUT.DBF is never removed between cases, so a file written by one case would make the later
    // ones fail too.
    EXPECT_FALSE(dir.Exists("OUT.DBF")) << c.csv;
  }
}

// Spreadsheets in locales whose decimal mark is the comma separate with
// semicolons, and some save tabs: the header line tells which.
TEST_F(CsvTest, SeparatorIsTakenFromTheHeaderLine) {
  // The same user three times. Quotes are needed only where a cell holds the separator itself: the
  // text with the comma in the first form, the name with the semicolon in the second.
  const std::string rows[] = {
      "user_name,priv,flag_121,text_61\r\n\"SMITH; ANN\",7,true,\"a,b\"\r\n",
      "user_name;priv;flag_121;text_61\r\n\"SMITH; ANN\";7;true;a,b\r\n",
      "user_name\tpriv\tflag_121\ttext_61\r\n\"SMITH; ANN\"\t7\ttrue\ta,b\r\n",
  };
  std::string first;
  for (const std::string& csv : rows) {
    dir.Write("IN.CSV", csv);
    // The output of the earlier rows is still there, so replacing it has to be allowed.
    ToolResult r = Tool({"from-csv", "--force", "IN.CSV", "OUT.DBF"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<DbfRecord> t = Table("OUT.DBF");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(Field(t[1], "USER_NAME"), "SMITH; ANN" + std::string(20, ' '));
    EXPECT_EQ(Field(t[1], "PRIV"), "  7");
    EXPECT_EQ(Field(t[1], "FLAG_121"), "T");
    EXPECT_EQ(Field(t[1], "TEXT_61"), "a,b" + std::string(27, ' '));
    // The first table is kept as the measure for the others, which makes the three forms agree
    // byte for byte, record 0 and header included.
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
    // Each byte mixes set and cleared bits, so a flag wrongly switched on shows up as surely as
    // one wrongly switched off.
    u[59] = 0x5A;   // A1
    u[60] = 0xA5;   // A2
    u[128] = 0x0F;  // A3
    u[129] = 0xF0;  // A4
  }
  // Covers the ways to say nothing about a flag: empty cells for ANN, a cell of two blanks for
  // BOB's A2_FLAGS, and no A4_FLAGS column at all. The text x. for BOB reaches only the first two
  // flags.
  dir.Write("IN.CSV",
            "OLD_NAME,USER_NAME,A1_FLAGS,A2_FLAGS,A3_FLAGS\r\n"
            "ANN,ANN,,,\r\n"
            "BOB,BOB,x.,  ,\r\n");
  ToolResult r = Tool({"from-csv", "IN.CSV", "USERLOG.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<DbfRecord> t = Table("USERLOG.DBF");
  ASSERT_EQ(t.size(), 3u);
  // Record 0 is in this loop too, so the record the tool adds by itself must also hold dashes and
  // not blanks.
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
  // 0x5A is 01011010 in bits. The x sets the first and the dot clears the second, giving 10011010,
  // which is 0x9A; the six bits under the dashes stay.
  EXPECT_EQ(static_cast<uint8_t>(bbs[1024 + 59]), 0x9A);  // flag 1 on, 2 off
  // These are the A2, A3 and A4 bytes, which must be the same as before the import for both users.
  for (size_t at : {60u, 128u, 129u}) {
    EXPECT_EQ(bbs[512 + at], static_cast<char>(board[1][at])) << at;
    EXPECT_EQ(bbs[1024 + at], static_cast<char>(board[2][at])) << at;
  }
}

// What SQL servers write: ISO dates and their words for no date, their
// tab-separated text with its escapes and no-value words, and code page
// 437 bytes as a latin1 client reads them out of MariaDB.
struct SqlCells {
  std::vector<std::string> options;
  const char* text;   // a header and one user's row
  const char* field;
  std::string bytes;  // the field in record 1
};

// Expected values are padded to the full field: 30 characters for text, 8 for a date, 3 for PRIV.
// In tab-separated text a backslash and N mean no value only when they are the whole cell. At the
// end of a longer cell they give a plain N, and with the backslash doubled they give a backslash
// and N as text. Quotes there are ordinary characters and stay in the field.
const SqlCells kSqlCells[] = {
    {{}, "USER_NAME,STAMP0_D\nA,1995-03-20\n", "STAMP0_D", "19950320"},
    {{}, "USER_NAME,STAMP0_D\nA,0000-00-00\n", "STAMP0_D", "        "},
    {{}, "USER_NAME,STAMP0_D\nA,NULL\n", "STAMP0_D", "        "},
    {{}, "USER_NAME,STAMP0_D\nA,\\N\n", "STAMP0_D", "        "},
    {{}, "USER_NAME,DATE_830\nA,\n", "DATE_830", "        "},
    // Outside date fields the words are text as any other.
    {{}, "USER_NAME,TEXT_61\nA,NULL\n", "TEXT_61", "NULL" + std::string(26, ' ')},
    {{"--format=tsv"}, "user_name\tstamp0_d\nA\t1995-03-20\n", "STAMP0_D",
     "19950320"},
    {{"--format=tsv"}, "USER_NAME\tSTAMP0_D\nA\t\\N\n", "STAMP0_D",
     "        "},
    {{"--format=tsv"}, "USER_NAME\tTEXT_61\nA\tx\\ty\\\\z\\nw\\r\\N\n",
     "TEXT_61", "x\ty\\z\nw\rN" + std::string(21, ' ')},
    {{"--format=tsv"}, "USER_NAME\tTEXT_61\nA\t\\\\N\n", "TEXT_61",
     "\\N" + std::string(28, ' ')},
    {{"--format=tsv"}, "USER_NAME\tTEXT_61\nA\t\"a,b\"\r\n", "TEXT_61",
     "\"a,b\"" + std::string(25, ' ')},
    {{"--format=tsv"}, "USER_NAME\tTEXT_61\tPRIV\nA\tNULL\t\\N\n", "TEXT_61",
     std::string(30, ' ')},
    {{"--format=tsv"}, "USER_NAME\tTEXT_61\tPRIV\nA\tNULL\t\\N\n", "PRIV",
     "   "},
    {{"--format=tsv"}, "USER_NAME\tFLAG_121\nA\tt\n", "FLAG_121", "T"},
    {{"--format=tsv"}, "USER_NAME\nJ\xC3\x9CRG\n", "USER_NAME",
     "J\x9ARG" + std::string(26, ' ')},
    {{"--encoding=437"}, "USER_NAME\nJ\x9ARG\n", "USER_NAME",
     "J\x9ARG" + std::string(26, ' ')},
    {{"--format=tsv", "--encoding=437"}, "USER_NAME\tTEXT_61\nA\t\xEF\xBB\xBF\n",
     "TEXT_61", "\xEF\xBB\xBF" + std::string(27, ' ')},
    {{"--encoding=utf-8"}, "USER_NAME\nJ\xC3\x9CRG\n", "USER_NAME",
     "J\x9ARG" + std::string(26, ' ')},
    // Another set a spreadsheet or server saved in, named as repair takes
    // it, converted to 437.
    {{"--encoding=1252"}, "USER_NAME\nJOS\xC9 M\xDCLLER\n", "USER_NAME",
     "JOS\x90 M\x9ALLER" + std::string(19, ' ')},
    {{"--encoding=CP850"}, "USER_NAME\nSTRA\xE1" "E\n", "USER_NAME",
     "STRA\xE1" "E" + std::string(24, ' ')},
    {{"--format=tsv", "--encoding=ISO-8859-1"}, "USER_NAME\nJ\xDCRG\n",
     "USER_NAME", "J\x9ARG" + std::string(26, ' ')},
};

TEST_F(CsvTest, ReadsWhatSqlServersWrite) {
  for (const SqlCells& c : kSqlCells) {
    dir.Write("IN.TXT", c.text);
    std::vector<std::string> args = {"from-csv", "--force"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The file names go last, after whatever options the case brings.
    args.insert(args.end(), {"IN.TXT", "OUT.DBF"});
    ToolResult r = Tool(args);
    ASSERT_EQ(r.code, 0) << c.text << r.err;
    std::vector<DbfRecord> t = Table("OUT.DBF");
    // Record 0 and the one user; checked before t[1] is used below.
    ASSERT_EQ(t.size(), 2u) << c.text;
    EXPECT_EQ(Field(t[1], c.field), c.bytes) << c.text;
  }
}

struct BadTsv {
  std::vector<std::string> options;
  const char* text;
  const char* error;  // after "queldran-tool from-csv: IN.TXT: "
};

// Tab-separated input is reported in the same words, CSV row included. The last two cases fail at
// different steps: 0x81 has no character in code page 1252 at all, while 0x80 is the euro sign
// there, which code page 437 cannot hold. In the cell with N7 the backslash is only an escape, so
// the message shows the text without it.
const BadTsv kBadTsvs[] = {
    {{"--format=tsv"}, "USER_NAME\tTEXT_61\nA\tB\\\n",
     "CSV row 2: a backslash ends the line (it escapes the next character)"},
    {{"--format=tsv"}, "USER_NAME\tPRIV\nA\t7\t8\n",
     "CSV row 2: 3 cells, the header has 2"},
    {{"--format=tsv"}, "USER_NAME\tPRIV\nA\t\\N7\n",
     "CSV row 2, column PRIV: \"N7\" is not a whole number (queldran would "
     "read it as 0)"},
    // Code page 437 bytes shown as their characters.
    {{"--encoding=437"}, "USER_NAME,PRIV\nA,\x9A\n",
     "CSV row 2, column PRIV: \"\xC3\x9C\" is not a whole number (queldran "
     "would read it as 0)"},
    {{"--format=tsv", "--encoding=utf-8"}, "USER_NAME\nA\xFF\n",
     "CSV row 2, column USER_NAME: is not valid UTF-8"},
    {{"--encoding=1252"}, "USER_NAME\nA\x81\n",
     "CSV row 2, column USER_NAME: holds the byte 0x81, which code page 1252 "
     "has no character for"},
    {{"--encoding=1252"}, "USER_NAME\nA\x80\n",
     "CSV row 2, column USER_NAME: \"\xE2\x82\xAC\" has no code page 437 "
     "character"},
};

TEST_F(CsvTest, BadServerTextIsOneClearLineAndWritesNothing) {
  for (const BadTsv& c : kBadTsvs) {
    dir.Write("IN.TXT", c.text);
    std::vector<std::string> args = {"from-csv"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.insert(args.end(), {"IN.TXT", "OUT.DBF"});
    ToolResult r = Tool(args);
    EXPECT_EQ(r.code, 1) << c.text;
    EXPECT_EQ(r.err, std::string("queldran-tool from-csv: IN.TXT: ") +
                         c.error + "\n");
    EXPECT_FALSE(dir.Exists("OUT.DBF")) << c.text;
  }
  // A wrong option value ends with code 2, unlike the code 1 for input that cannot be converted.
  // The name latin1 is refused although ISO-8859-1 is accepted above.
  ToolResult r = Tool({"from-csv", "--format=json", "IN.TXT", "OUT.DBF"});
  EXPECT_EQ(r.code, 2) << r.err;
  r = Tool({"from-csv", "--encoding=latin1", "IN.TXT", "OUT.DBF"});
  EXPECT_EQ(r.code, 2) << r.err;
}

// SQL keeps no order: the placeholder is record 0 wherever its row comes,
// never a user, in the case the tool writes it or queldran stores it.
struct PlaceholderCase {
  const char* csv;
  std::vector<std::string> names;  // USER_NAME of records 0, 1, ...
};

// Users keep the order of their rows, not of the RECORD column: BOB, numbered 2, comes first and
// becomes record 1. The placeholder may be known by OLD_NAME alone, and then record 0 keeps the
// empty USER_NAME of its row.
const PlaceholderCase kPlaceholders[] = {
    {"USER_NAME\nANN\n(record 0 is never imported)\nBOB\n",
     {"(record 0 is never imported)", "ANN", "BOB"}},
    {"OLD_NAME,USER_NAME\nANN,ANN\nBOB,BOB\n"
     "(RECORD 0 IS NEVER IMPORTED),(RECORD 0 IS NEVER IMPORTED)\n",
     {"(RECORD 0 IS NEVER IMPORTED)", "ANN", "BOB"}},
    {"OLD_NAME,USER_NAME\nANN,ANN\n(record 0 is never imported),\nBOB,BOB\n",
     {"", "ANN", "BOB"}},
    {"RECORD,USER_NAME\n2,BOB\n1,ANN\n0 (never imported),(record 0 is never "
     "imported)\n",
     {"(record 0 is never imported)", "BOB", "ANN"}},
    {"RECORD,USER_NAME\n0 (never imported),(record 0 is never imported)\n1,ANN\n",
     {"(record 0 is never imported)", "ANN"}},
};

TEST_F(CsvTest, PlaceholderRowIsRecord0WhereverItStands) {
  for (const PlaceholderCase& c : kPlaceholders) {
    dir.Write("IN.CSV", c.csv);
    ToolResult r = Tool({"from-csv", "--force", "IN.CSV", "USERLOG.DBF"});
    ASSERT_EQ(r.code, 0) << c.csv << r.err;
    std::vector<DbfRecord> t = Table("USERLOG.DBF");
    // A placeholder row must become record 0 itself and not add one, so the table has exactly as
    // many records as the case has names.
    ASSERT_EQ(t.size(), c.names.size()) << c.csv;
    for (size_t k = 0; k < t.size(); ++k) {
      EXPECT_EQ(DbfFieldValue(t[k], *FindDbfField("USER_NAME")), c.names[k])
          << c.csv << " record " << k;
    }
    // Only the users are appended.
    Board({UserMaker(1).Make("SYSOP")}, "MODE=APPEND\r\n");
    ASSERT_EQ(Import(), 0) << dir.Read("ERROR.LOG");
    std::string bbs = dir.Read("USERLOG.BBS");
    // The count of names fits although the placeholder is not imported, because the sysop takes
    // its place: three names give the sysop and two users.
    ASSERT_EQ(bbs.size(), 512u * c.names.size()) << c.csv;
    // Compares four bytes, so the first user's name in each case has to be three letters, followed
    // by the NUL that ends it.
    EXPECT_EQ(bbs.substr(512, 4), c.names[1] + '\0') << c.csv;
  }
}

TEST_F(CsvTest, TemplateRecord0KeepsTheFlags) {
  ASSERT_EQ(Tool({"template", "T.DBF"}).code, 0);
  std::vector<DbfRecord> t = Table("T.DBF");
  // A template holds record 0 and no users.
  ASSERT_EQ(t.size(), 1u);
  for (const char* f : {"A1_FLAGS", "A2_FLAGS", "A3_FLAGS", "A4_FLAGS"}) {
    EXPECT_EQ(Field(t[0], f), "--------") << f;
  }
  // Byte 29 of a DBF header tells which code page the text is in, and 0x01 stands for 437, so
  // other programs read the letters as the tool wrote them.
  EXPECT_EQ(static_cast<uint8_t>(dir.Read("T.DBF")[29]), 0x01);
}

}  // namespace
}  // namespace queldran::testing
