// dump: every field of a user file or a table decoded, one line per
// record, record 0 marked.
#include <map>

#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// A user with a few values set and everything else 0.
UserlogRecord Jurg() {
  UserlogRecord u{};
  // The explicit length of 11 keeps the inner NUL, which ends the name and starts text_61 in the
  // same area. Byte 0x9A is a U with umlaut in code page 437, and dump must show it as the UTF-8
  // pair C3 9C.
  PutText(u, kNameAreaOffset, kNameAreaSize,
          std::string("J\x9ARG\0Basel\0", 11));
  u[kPrivOffset] = 20;
  // 0xA0 is 1010 0000; read from the high bit down it gives the flags "x.x.....".
  u[kA1FlagsOffset] = 0xA0;
  // The extra bit belongs to no named value, so it must turn up under other_bits as
  // "bits_62:0x04".
  u[kBits62Offset] = kBits62Flag123 | 0x04;  // and a bit no flag rules
  PutWord(u, kLogonsOffset, 300);
  // Month, day, year, hour and minute, one byte each: 03/20/95 14:05.
  const uint8_t stamp[5] = {3, 20, 95, 14, 5};
  std::copy(stamp, stamp + 5, u.data() + kStampsOffset);
  PutLong(u, kNum304Offset, -7);
  u[kPagelenOffset] = 23;
  // 0xD2 is 1101 0010, which packs mep_style 2, mep_point 1, mep_fse 2 and flag_467 set into one
  // byte. No bit is left over for other_bits.
  u[kBits242Offset] = 0xD2;
  // Ten characters, a NUL and five more make 16. The second line needs no NUL of its own because
  // the record is zero after it.
  std::string address("12 Main St\0Basel", 16);
  address.copy(reinterpret_cast<char*>(u.data() + kAddressAreaOffset),
               address.size());
  // A byte outside the named fields, to be found at the front of host_bytes.
  u[248] = 0xAB;
  return u;
}

// header name -> cell, for a CSV line without quoted cells.
std::map<std::string, std::string> Cells(const std::string& header,
                                         const std::string& line) {
  // The text after the last comma is added once the loop ends, so a line that ends in a comma
  // still yields its empty last cell.
  auto split = [](const std::string& s) {
    std::vector<std::string> cells;
    size_t start = 0;
    for (size_t comma; (comma = s.find(',', start)) != std::string::npos;
         start = comma + 1) {
      cells.push_back(s.substr(start, comma - start));
    }
    cells.push_back(s.substr(start));
    return cells;
  };
  std::vector<std::string> names = split(header), values = split(line);
  EXPECT_EQ(names.size(), values.size());
  std::map<std::string, std::string> cells;
  // The loop stops at the shorter list, so a mismatch is reported above without reading past
  // either end.
  for (size_t i = 0; i < names.size() && i < values.size(); ++i) {
    cells[names[i]] = values[i];
  }
  return cells;
}

// The sysop's record with no name; not all zero bytes, which would mark
// the file as damaged.
UserlogRecord Sysop() {
  UserlogRecord u{};
  u[kPrivOffset] = 255;
  return u;
}

class DumpTest : public ToolTest {
 protected:
  // The order sets the record numbers: the sysop is record 0 and the named user record 1.
  void SetUp() override { Board({Sysop(), Jurg()}); }
};

TEST_F(DumpTest, UserFileAsCsv) {
  ToolResult r = Tool({"dump", "USERLOG.BBS"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  // The header and one line for each of the two records.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("record,name,text_61,text_91,priv,"));
  EXPECT_TRUE(lines[1].starts_with("0 (the sysop's),,,")) << lines[1];
  auto c = Cells(lines[0], lines[2]);
  std::map<std::string, std::string> expected = {
      {"record", "1"},          {"name", "J\xC3\x9CRG"},
      {"text_61", "Basel"},     {"priv", "20"},
      {"a1_flags", "x.x....."}, {"flag_121", "F"},
      {"flag_123", "T"},        {"logons", "300"},
      {"stamp0", "03/20/95 14:05"}, {"stamp1", "00/00/00 00:00"},
      {"num_304", "-7"},        {"pagelen", "23"},
      {"mep_style", "2"},       {"mep_point", "1"},
      {"mep_fse", "2"},         {"flag_467", "T"},
      {"addr1", "12 Main St"},  {"addr2", "Basel"},
      {"addr3", ""},            {"date_830", "00/00/00"},
      {"other_bits", "bits_62:0x04"},
  };
  for (const auto& [name, value] : expected) {
    EXPECT_EQ(c[name], value) << name;
  }
  // The bytes are in hex in record order, so 0xAB from byte 248 comes first.
  EXPECT_EQ(c["host_bytes"].substr(0, 6), "ab0000");
  // Two hex digits for each byte of three separate runs: 73 bytes, 146 digits. The last run, bytes
  // 443 to 511, gives the 69.
  EXPECT_EQ(c["host_bytes"].size(), 2u * (2 + 2 + 69));
}

TEST_F(DumpTest, UserFileAsJsonLines) {
  ToolResult r = Tool({"dump", "--json", "USERLOG.BBS"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  // JSON lines have no header, so the count is one less than in CSV.
  ASSERT_EQ(lines.size(), 2u);
  // The remark on record 0 has a key of its own here, which keeps "record" a plain number; in CSV
  // it shares the cell with the number.
  EXPECT_TRUE(lines[0].starts_with(
      "{\"record\":0,\"note\":\"the sysop's\",\"name\":\"\","))
      << lines[0];
  // Numbers and flags must stand without quotes, while texts and stamps have them.
  for (const char* part :
       {"{\"record\":1,\"name\":\"J\xC3\x9CRG\",\"text_61\":\"Basel\",",
        "\"priv\":20,", "\"flag_123\":true,", "\"flag_121\":false,",
        "\"stamp0\":\"03/20/95 14:05\",", "\"num_304\":-7,",
        "\"other_bits\":\"bits_62:0x04\","}) {
    EXPECT_NE(lines[1].find(part), std::string::npos) << part;
  }
  EXPECT_EQ(lines[1].back(), '}');
}

TEST_F(DumpTest, TableAsCsvIsWhatToCsvWrites) {
  ASSERT_EQ(Tool({"export", "USERLOG.BBS", "T.DBF"}).code, 0);
  ASSERT_EQ(Tool({"to-csv", "T.DBF", "T.CSV"}).code, 0);
  ToolResult r = Tool({"dump", "T.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  // Both commands must give the same bytes, so a change to the CSV form has to reach both.
  EXPECT_EQ(r.out, dir.Read("T.CSV"));
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].starts_with("RECORD,DELETED,OLD_NAME,USER_NAME,"));
  EXPECT_TRUE(lines[1].starts_with("0 (never imported),")) << lines[1];
}

TEST_F(DumpTest, TableAsJsonLines) {
  ASSERT_EQ(Tool({"export", "USERLOG.BBS", "T.DBF"}).code, 0);
  ToolResult r = Tool({"dump", "--json", "T.DBF"});
  ASSERT_EQ(r.code, 0) << r.err;
  std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with(
      "{\"RECORD\":0,\"NOTE\":\"never imported\",\"DELETED\":\"\","))
      << lines[0];
  // The table's form differs from the user record's: the name fills both name columns, a stamp is
  // split into date and time, and an unset stamp gives a null date but an empty time. The page
  // length stored as 23 is 24 in the table.
  for (const char* part :
       {"\"OLD_NAME\":\"J\xC3\x9CRG\",\"USER_NAME\":\"J\xC3\x9CRG\",",
        "\"PRIV\":20,", "\"A1_FLAGS\":\"x.x.....\",", "\"FLAG_123\":true,",
        "\"STAMP0_D\":\"19950320\",\"STAMP0_T\":\"1405\",",
        "\"STAMP1_D\":null,\"STAMP1_T\":\"\",", "\"NUM_304\":-7,",
        "\"PAGELEN\":24,", "\"ADDR2\":\"Basel\","}) {
    EXPECT_NE(lines[1].find(part), std::string::npos) << part;
  }
}

// A user file with records of zero bytes, or cut off part way through a
// record, is shown as far as it goes and named as damaged, pointing at the
// backups; the exit code tells a script that it is no board to go on with.
TEST_F(DumpTest, ADamagedUserFileIsShownAndNamed) {
  const std::string sysop = Bytes(Sysop()), jurg = Bytes(Jurg());
  const std::string zero(512, '\0');
  // The ending is the same for every kind of damage. Its newline counts, because the error output
  // is compared whole.
  const std::string backups =
      "; the backups ULOGBBS.BAK and ULOGPTR.BAK of the last run may hold the "
      "board as it was (queldran-tool restore puts them back)\n";
  const struct {
    const char* what;
    std::string bytes;
    // Zero records count as rows, but a partial record at the end does not: 700 bytes are one
    // record of 512 and 188 bytes over, so one row.
    size_t rows;
    const char* damage;  // "" for a whole file
  } cases[] = {
      {"whole", sysop + jurg + jurg, 3, ""},
      {"a zero record in the middle", sysop + zero + jurg, 3,
       "record 1 is all zero bytes"},
      {"trailing zero records", sysop + jurg + zero + zero + zero, 5,
       "record 2 (and 2 more) is all zero bytes"},
      {"not whole records", sysop + jurg.substr(0, 188), 1,
       "it ends 188 bytes into a record (700 bytes, not whole records of "
       "512)"},
      {"both", sysop + zero + jurg + "x", 3,
       "record 1 is all zero bytes; it ends 1 byte into a record (1537 "
       "bytes, not whole records of 512)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    dir.Write("USERLOG.BBS", c.bytes);
    for (bool json : {false, true}) {
      ToolResult r = json ? Tool({"dump", "--json", "USERLOG.BBS"})
                          : Tool({"dump", "USERLOG.BBS"});
      const std::vector<std::string> lines = Lines(r.out);
      ASSERT_EQ(lines.size(), c.rows + (json ? 0 : 1)) << r.err;
      // The number on the last line shows that the rows run on past a zero record to the last
      // whole one.
      EXPECT_TRUE(lines.back().starts_with(json ? "{\"record\":" +
                                                      std::to_string(c.rows - 1)
                                                : std::to_string(c.rows - 1)))
          << lines.back();
      if (*c.damage == '\0') {
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
      } else {
        // The rows are printed all the same; only the exit code and the message tell of the
        // damage.
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, std::string("queldran-tool dump: USERLOG.BBS is "
                                     "damaged: ") +
                             c.damage + backups);
      }
    }
    // Dump must leave even a damaged file exactly as it found it.
    EXPECT_EQ(dir.Read("USERLOG.BBS"), c.bytes);
  }
}

}  // namespace
}  // namespace queldran::testing
