// The table layout and the header built from it: a genuine dBase III
// header that passes the importer's checksum, with one field per decoded
// value at the position the import reads it from.
#include "dbf/dbf_layout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/dbf_fixture.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

// Checks the dBase table layout from several sides: the header bytes written from it, the
// positions and names of its fields, and the records filled in through it. The header tests read a
// freshly written header byte by byte, while the layout tests compare the field table with a
// separately written list of the stretches the import decodes. The record builder is then tested
// for alignment and refusals. Finally a complete file goes through the Python library dbfread, so
// that a reader sharing none of this code has to agree with the result.
uint16_t Le16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

class HeaderTest : public ::testing::Test {
 protected:
  // A count of 70000 does not fit in 16 bits, so both halves of the header's record count are put
  // to use: 70000 = 1 * 65536 + 4464.
  void SetUp() override { WriteDbfHeader(header, 70000, {2025, 7, 9}); }
  // Descriptors count from 1 because the main header fills the first 32 bytes: descriptor 1 starts
  // at byte 32 and descriptor 125 at 4000.
  const uint8_t* Descriptor(int i) const { return header + 32 * i; }
  uint8_t header[kDbfHeaderLength];
};

TEST_F(HeaderTest, MainHeaderIsDbaseThree) {
  EXPECT_EQ(header[0], 0x03);
  EXPECT_EQ(header[1], 125);  // 2025 - 1900
  EXPECT_EQ(header[2], 7);
  EXPECT_EQ(header[3], 9);
  EXPECT_EQ(Le16(header + 4) | Le16(header + 6) << 16, 70000);
  // The header length is 32 + 125 * 32 + 1 = 4033, the last byte being the 0x0D that ends the
  // descriptors. The record length of 838 is one deletion flag and 837 bytes of fields.
  EXPECT_EQ(Le16(header + 8), 4033);
  EXPECT_EQ(Le16(header + 10), 838);
  for (int b = 12; b < 32; ++b) EXPECT_EQ(header[b], 0) << b;
  EXPECT_EQ(header[4032], 0x0D);
}

TEST_F(HeaderTest, DescriptorsFollowTheTable) {
  // The loop indexes 125 entries, so a table of another size has to stop the test here.
  ASSERT_EQ(DbfFields().size(), 125u);
  for (int i = 1; i <= 125; ++i) {
    const DbfField& f = DbfFields()[i - 1];
    const uint8_t* d = Descriptor(i);
    // All 11 bytes are taken, NULs included, so leftovers behind a short name would show up as a
    // difference.
    std::string name(reinterpret_cast<const char*>(d), 11);
    EXPECT_EQ(name, std::string(f.name) +
                        std::string(11 - std::strlen(f.name), '\0'));
    EXPECT_EQ(d[11], f.type) << f.name;
    EXPECT_EQ(d[16], f.length) << f.name;
    EXPECT_EQ(d[17], 0) << f.name;
    // Byte 18 is left out because descriptors 1 and 125 may carry the checksum balance there; the
    // checksum test looks at it.
    for (int b :
         {12, 13, 14, 15, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31}) {
      EXPECT_EQ(d[b], 0) << f.name << " byte " << b;
    }
  }
}

// The checksum as the importer computes it, written out afresh.  Its
// balance lies in reserved byte 18 of descriptors 1 and 125 only.
TEST_F(HeaderTest, DescriptorChecksumIs51393) {
  // Each byte is weighted with its descriptor's number, so exchanging two different descriptors
  // generally changes the sum. Bytes 12 to 15 and 20 to 31 do not take part. The total stays far
  // below 32 bits, and only its low 16 bits are compared.
  uint32_t sum = 0;
  for (int i = 1; i <= 125; ++i) {
    const uint8_t* d = Descriptor(i);
    for (int j = 0; j < 12; ++j) sum += static_cast<uint32_t>(i) * d[j];
    for (int j = 16; j < 20; ++j) sum += static_cast<uint32_t>(i) * d[j];
    // Weights 1 and 125 work together as fine and coarse steps: a balance of 300, for instance, is
    // 2 * 125 + 50 * 1.
    if (i != 1 && i != 125) {
      EXPECT_EQ(d[18], 0) << i;
    }
  }
  EXPECT_EQ(sum % 65536, 51393u);
}

TEST(DbfLayoutTest, FieldNamesAreUniqueAndFindable) {
  std::set<std::string> names;
  for (const DbfField& f : DbfFields()) {
    EXPECT_TRUE(names.insert(f.name).second) << f.name;
    // Addresses are compared, so the lookup has to return the table's own entry and not a copy.
    // Names are matched with regard to case, and an unknown one gives null.
    EXPECT_EQ(FindDbfField(f.name), &f);
  }
  EXPECT_EQ(FindDbfField("user_name"), nullptr);
  EXPECT_EQ(FindDbfField("NO_SUCH"), nullptr);
}

// Every stretch the import decodes, as (position, width), in record order.
std::vector<std::pair<int, int>> DecodedStretches() {
  std::vector<std::pair<int, int>> s = {
      {1, 30},  {31, 30}, {61, 30}, {91, 8},  {99, 3},  {102, 8}, {110, 8},
      {118, 3}, {121, 1}, {122, 1}, {123, 1}, {124, 1}, {125, 3}, {128, 6},
      {134, 5}, {139, 1}, {140, 5}, {145, 1}, {146, 1}, {147, 1}, {148, 1},
      {149, 1}, {150, 1}, {151, 1}, {152, 3}};
  // A stamp is 8 bytes of date and 4 of time, so the ten of them run from 155 to 274.
  for (int k = 0; k < 10; ++k) s.push_back({155 + 12 * k, 12});
  for (auto p : std::vector<std::pair<int, int>>{
           {275, 8},  {283, 8},  {291, 8}, {299, 5}, {304, 10}, {314, 10},
           {324, 10}, {334, 3},  {337, 3}, {340, 5}, {345, 5},  {350, 5},
           {355, 2},  {357, 5},  {362, 2}, {364, 5}, {369, 2},  {371, 10},
           {381, 3},  {384, 64}, {448, 5}, {453, 5}, {458, 1},  {459, 1},
           {460, 2},  {462, 2},  {464, 1}, {465, 1}, {466, 1},  {467, 1},
           {468, 8},  {476, 1},  {477, 1}, {478, 1}, {479, 5},  {484, 10}}) {
    s.push_back(p);
  }
  for (int k = 0; k < 7; ++k) s.push_back({494 + 30 * k, 30});
  // The 18 groups of 5 + 2 bytes fill 704 to 829, right up to the date at 830.
  for (int g = 0; g < 18; ++g) {
    s.push_back({704 + 7 * g, 5});
    s.push_back({709 + 7 * g, 2});
  }
  s.push_back({830, 8});
  return s;
}

// Each stretch is one field, or (a stamp) a date field and its time field;
// TEXT_384 is 64 wide, of which the import reads 63.
TEST(DbfLayoutTest, FieldsSitWhereTheImportReadsThem) {
  auto fields = DbfFields();
  size_t next = 0;
  for (auto [position, width] : DecodedStretches()) {
    ASSERT_LT(next, fields.size());
    EXPECT_EQ(fields[next].position, position) << fields[next].name;
    int covered = 0;
    // Takes fields until the stretch is filled: a stamp needs two, 8 + 4 = 12. A field that is too
    // wide overshoots, and the comparison below fails.
    while (covered < width && next < fields.size()) {
      covered += fields[next++].length;
    }
    EXPECT_EQ(covered, width) << "at " << position;
  }
  // Fields left over at the end would be ones the import never reads. The 115 stretches use up all
  // 125 fields, since ten of them take two.
  EXPECT_EQ(next, fields.size());
}

struct NamedField {
  const char* name;
  char type;
  int position;
};

TEST(DbfLayoutTest, FieldsCarryTheirValuesNames) {
  // The walk above sees only positions and widths, so two names exchanged between fields of equal
  // width would pass it; this sample pins names to places. The number in a name need not be the
  // position: PTR_133 sits at 299.
  for (const NamedField& n : std::vector<NamedField>{
           {"OLD_NAME", 'C', 1},     {"USER_NAME", 'C', 31},
           {"PRIV", 'N', 99},        {"A1_FLAGS", 'C', 102},
           {"FLAG_121", 'L', 121},   {"LOGONS", 'N', 134},
           {"STAMP0_D", 'D', 155},   {"STAMP0_T", 'C', 163},
           {"STAMP9_T", 'C', 271},   {"PTR_133", 'N', 299},
           {"NUM_304", 'N', 304},    {"BC0_L_MINS", 'N', 355},
           {"TEXT_384", 'C', 384},   {"NET_DEBIT", 'N', 453},
           {"DATE_468", 'D', 468},   {"CHAR_478", 'C', 478},
           {"UL_PTR", 'N', 484},     {"ADDR7", 'C', 674},
           {"BC9_C_MINS", 'N', 828}, {"DATE_830", 'D', 830}}) {
    const DbfField* f = FindDbfField(n.name);
    ASSERT_NE(f, nullptr) << n.name;
    EXPECT_EQ(f->type, n.type) << n.name;
    EXPECT_EQ(f->position, n.position) << n.name;
  }
}

// ---- The record builder ---------------------------------------------------

TEST(DbfRecordBuilderTest, AlignsValuesAsDbaseStoresThem) {
  DbfRecordBuilder r;
  r.Set("USER_NAME", "JOHN SMITH").Set("LOGONS", "42").Set("FLAG_121", "T");
  r.SetAt(830, "19951201").MarkDeleted();
  EXPECT_EQ(r.Get("USER_NAME"), "JOHN SMITH" + std::string(20, ' '));
  // Numbers are right-aligned in their width, here 5, while character fields are filled with
  // blanks on the right. Fields never set stay blank.
  EXPECT_EQ(r.Get("LOGONS"), "   42");
  EXPECT_EQ(r.Get("FLAG_121"), "T");
  EXPECT_EQ(r.Get("DATE_830"), "19951201");
  EXPECT_EQ(r.Get("OLD_NAME"), std::string(30, ' '));
  EXPECT_EQ(r.Bytes().size(), 838u);
  EXPECT_EQ(r.Bytes()[0], '*');
  // A value wider than its field is refused rather than cut. SetAt(837, "12") would need byte 838,
  // one past the end of the record.
  EXPECT_THROW(r.Set("LOGONS", "123456"), std::invalid_argument);
  EXPECT_THROW(r.Set("NO_SUCH", "1"), std::invalid_argument);
  EXPECT_THROW(r.SetAt(837, "12"), std::invalid_argument);
}

// ---- Independent readers ----------------------------------------------------

// python3 with dbfread, where the machine has it: Debian's package installs
// it for the system python.
#ifndef _WIN32
std::string PythonWithDbfread() {
  for (const char* python : {"/usr/bin/python3", "python3"}) {
    std::string probe =
        std::string(python) + " -c 'import dbfread' 2>/dev/null";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return "";
}
#endif

TEST(DbfReaderTest, DbfreadReadsTheFixtureFiles) {
#ifdef _WIN32
  GTEST_SKIP() << "the dbfread check runs in the POSIX build (it needs a "
                  "POSIX shell); the layout is the same code on every host";
#else
  std::string python = PythonWithDbfread();
  // Python and dbfread are optional on the build machine, so their absence skips the test instead
  // of failing it.
  if (python.empty()) GTEST_SKIP() << "python3 dbfread is not installed";
  TempDir dir;
  DbfRecordBuilder a;
  a.Set("USER_NAME", "JOHN SMITH").Set("LOGONS", "42").Set("FLAG_121", "T");
  a.Set("STAMP3_D", "19951201").Set("STAMP3_T", "2359").Set("ADDR7", "END");
  DbfRecordBuilder b;
  b.Set("OLD_NAME", "MARY").Set("NUM_304", "-7").Set("DATE_830", "20010203");
  WriteDbfFile(dir.File("USERLOG.DBF"), {a, b});
  dir.Write("read.py",
            "import dbfread\n"
            "t = dbfread.DBF('USERLOG.DBF', char_decode_errors='strict')\n"
            "print(len(t.fields), t.header.recordlen, t.date)\n"
            "for r in t:\n"
            "    print([r[k] for k in ('OLD_NAME', 'USER_NAME', 'LOGONS',\n"
            "           'FLAG_121', 'STAMP3_D', 'STAMP3_T', 'ADDR7',\n"
            "           'NUM_304', 'DATE_830')])\n");
  std::string output;
  // The script opens the table by its bare name, so it has to run inside the temporary directory.
  ASSERT_EQ(RunIn(dir.path(), python + " read.py", &output), 0) << output;
  // Blank character fields come back as empty strings, blank numbers, logicals and dates as None.
  // STAMP3_T is a character field, so 2359 stays text.
  EXPECT_EQ(output,
            "125 838 1995-12-01\n"
            "['', 'JOHN SMITH', 42, True, datetime.date(1995, 12, 1), '2359', "
            "'END', None, None]\n"
            "['MARY', '', None, None, None, '', '', -7, "
            "datetime.date(2001, 2, 3)]\n");
#endif
}

}  // namespace
}  // namespace queldran::testing
