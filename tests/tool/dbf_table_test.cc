// The table layer under the tool and the test fixtures: values in their
// stored form, and whole table files read and written through the Env.
#include "tables/dbf_table.h"

#include <functional>

#include "platform/io_errors.h"
#include "support/dbf_fixture.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// The lookup result is dereferenced unchecked, so a test may pass only names that the field table
// holds.
const DbfField& F(const char* name) { return *FindDbfField(name); }

TEST(DbfStoredFormTest, AlignsAsDbaseDoesAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* field;
    std::string value;
    bool fits;
    std::string stored;
  };
  // LOGONS is 5 characters wide, so "42" gains three blanks on the left, while "655350" has six
  // characters and is refused. USER_NAME pads on the right to 30, and its leading blank is part of
  // the value. TEXT_91 holds raw bytes: its strings carry an explicit length, because a NUL would
  // otherwise end them.
  const Case cases[] = {
      {"LOGONS", "42", true, "   42"},
      {"LOGONS", "-7", true, "   -7"},
      {"LOGONS", "65535", true, "65535"},
      {"LOGONS", "655350", false, ""},
      {"USER_NAME", "JOHN", true, "JOHN" + std::string(26, ' ')},
      {"USER_NAME", " J", true, " J" + std::string(28, ' ')},
      {"FLAG_121", "T", true, "T"},
      {"FLAG_121", "TF", false, ""},
      {"DATE_830", "19951201", true, "19951201"},
      {"DATE_830", "", true, "        "},
      {"TEXT_91", std::string("\0\xFF", 2), true,
       std::string("\0\xFF      ", 8)},
  };
  for (const Case& c : cases) {
    std::string stored;
    EXPECT_EQ(DbfStoredForm(F(c.field), c.value, &stored), c.fits) << c.field;
    // A refused value has no stored form to compare, so only the verdict counts for it.
    if (!c.fits) continue;
    EXPECT_EQ(stored, c.stored) << c.field;
    DbfRecord r = BlankDbfRecord();
    ASSERT_TRUE(PutDbfField(r, F(c.field), c.value));
    EXPECT_EQ(DbfFieldBytes(r, F(c.field)), c.stored);
    // The value read back is the one put, padding gone.
    std::string back = DbfFieldValue(r, F(c.field));
    // The value is judged by storing it again: it may differ from the original in blanks, as long
    // as it leads to the same bytes.
    std::string again;
    ASSERT_TRUE(DbfStoredForm(F(c.field), back, &again));
    EXPECT_EQ(again, c.stored) << c.field;
  }
  DbfRecord r = BlankDbfRecord();
  // PRIV is 3 wide, so four digits are refused. The whole record is then compared, since a refused
  // put must not leave part of the value behind.
  EXPECT_FALSE(PutDbfField(r, F("PRIV"), "1000"));
  EXPECT_EQ(r, BlankDbfRecord());
}

class DbfTableFileTest : public ToolTest {
 protected:
  // The second record is marked deleted so that the tests can see the mark survive reading and
  // conversion.
  std::string Image() {
    DbfRecordBuilder a, b;
    a.Set("USER_NAME", "JOHN");
    b.Set("USER_NAME", "MARY").MarkDeleted();
    return DbfImage({a, b});
  }
  bool Parse(const std::string& bytes, std::string* problem) {
    DbfTable t;
    return ParseDbfTable(bytes, &t, problem);
  }
};

TEST_F(DbfTableFileTest, WrittenTableReadsBack) {
  // The first record stays entirely blank, so an empty record has to survive the round trip too.
  std::vector<DbfRecord> records(2, BlankDbfRecord());
  PutDbfField(records[1], F("USER_NAME"), "MARY");
  ASSERT_EQ(WriteFileBytes(env, "T.DBF", DbfTableImage(records, {2001, 2, 3})),
            kIoOk);
  DbfTable t;
  std::string problem;
  ASSERT_EQ(ReadDbfTable(env, "T.DBF", &t, &problem), kIoOk);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(t.records, records);
  EXPECT_TRUE(t.checksumOk);
  EXPECT_EQ(t.lastUpdate.year, 2001);
  EXPECT_EQ(t.lastUpdate.month, 2);
  EXPECT_EQ(t.lastUpdate.day, 3);
  EXPECT_EQ(dir.Read("T.DBF"), DbfTableImage(records, {2001, 2, 3}));
}

TEST_F(DbfTableFileTest, OnlyTheImportersLayoutIsATable) {
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    const char* problem;  // empty: still a table
  };
  // Field numbers count from 1. The header is 4033 bytes, so a cut at 4000 falls inside it. RANK
  // has as many letters as PRIV, which leaves the rest of the descriptor intact, and the width
  // stands 16 bytes into a descriptor. The two bytes of the last case follow the end byte and are
  // far short of a record of 838.
  const Case cases[] = {
      {"no end byte", [](std::string& i) { i.pop_back(); }, ""},
      {"cut short", [](std::string& i) { i.resize(4000); },
       "too short for the table's header"},
      {"header length", [](std::string& i) { PutLe16(i, 8, 4000); },
       "its header is not 4033 bytes long"},
      {"record length", [](std::string& i) { PutLe16(i, 10, 800); },
       "its records are not 838 bytes long"},
      {"a field renamed",
       [](std::string& i) { i.replace(DescriptorOffset(5), 4, "RANK"); },
       "field 5 is RANK N 3, not PRIV N 3"},
      {"a field widened",
       [](std::string& i) { i[DescriptorOffset(2) + 16] = 31; },
       "field 2 is USER_NAME C 31, not USER_NAME C 30"},
      {"a partial record", [](std::string& i) { i += "xx"; },
       "it ends in a partial record"},
  };
  for (const Case& c : cases) {
    // A fresh image for each case keeps one damage from hiding the next.
    std::string image = Image();
    c.damage(image);
    std::string problem;
    // The expected verdict follows from the message: an empty one means that the table is
    // accepted.
    EXPECT_EQ(Parse(image, &problem), *c.problem == '\0') << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
  }
}

TEST_F(DbfTableFileTest, LostChecksumIsReadAndReported) {
  // As another program may leave it: the reserved bytes that carry the
  // checksum balance cleared.
  std::string image = Image();
  image[DescriptorOffset(1) + 18] = 0;
  image[DescriptorOffset(125) + 18] = 0;
  DbfTable t;
  std::string problem;
  ASSERT_TRUE(ParseDbfTable(image, &t, &problem));
  // A lost checksum is no reason to refuse the table; it only clears this flag.
  EXPECT_FALSE(t.checksumOk);
  ASSERT_EQ(t.records.size(), 2u);
  // Byte 0 of a record is its deletion mark, '*' for a deleted one.
  EXPECT_EQ(t.records[1][0], '*');

  dir.Write("LO.DBF", image);
  ToolResult r = Tool({"to-csv", "LO.DBF", "LO.CSV"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.err.find("warning: LO.DBF has the fields but not the descriptor"
                       " checksum that queldran checks"),
            std::string::npos)
      << r.err;
  ASSERT_EQ(Tool({"from-csv", "LO.CSV", "NEW.DBF"}).code, 0);
  // The tool's tables declare code page 437 in byte 29, and a blank
  // A-flag cell keeps the flags ("--------").
  DbfRecordBuilder a, b;
  a.Set("USER_NAME", "JOHN");
  b.Set("USER_NAME", "MARY").MarkDeleted();
  for (const char* flags : {"A1_FLAGS", "A2_FLAGS", "A3_FLAGS", "A4_FLAGS"}) {
    a.Set(flags, "--------");
    b.Set(flags, "--------");
  }
  // The new file is compared whole, so the descriptor bytes cleared above must be back as the
  // fixture writes them, and MARY must still be deleted after passing through the CSV.
  std::string want = DbfImage({a, b});
  want[29] = '\x01';
  EXPECT_EQ(dir.Read("NEW.DBF"), want);
}

TEST_F(DbfTableFileTest, FailedWriteErasesTheHalfWrittenFile) {
  // Each of these steps can fail when the file already exists, so each must end in its removal.
  for (FileOp op : {FileOp::kWrite, FileOp::kSync, FileOp::kClose}) {
    TestEnv faulty(dir.path());
    faulty.FailWhen([op](const FileCall& call) -> uint8_t {
      return call.op == op ? kIoHardwareFailure : 0;
    });
    // The caller gets the code of the step that failed, not a result of the cleanup.
    EXPECT_EQ(WriteFileBytes(faulty, "T.DBF", "bytes"), kIoHardwareFailure)
        << FileOpName(op);
    EXPECT_FALSE(dir.Exists("T.DBF")) << FileOpName(op);
  }
  TestEnv full(dir.path());
  full.FailCall(2, kIoOk, 3);  // create, then a write that stores 3 bytes
  // The write itself reports kIoOk with 3 of the 5 bytes stored, so the short count alone has to
  // become kIoDiskFull.
  EXPECT_EQ(WriteFileBytes(full, "T.DBF", "bytes"), kIoDiskFull);
  EXPECT_FALSE(dir.Exists("T.DBF"));
}

}  // namespace
}  // namespace queldran::testing
