// The user counts and the four layout checks, on whole files as they lie
// on disk.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dbf/dbf_layout.h"
#include "dbf_test_fixture.h"

namespace queldran::testing {
namespace {

// With the 4033-byte header, 838-byte records and one end byte that the checks accept, Image(3) is
// 4033 + 3 x 838 + 1 = 6548 bytes long.
std::string Image(int records) {
  return DbfImage(std::vector<DbfRecordBuilder>(records));
}

// Works on its own copy of the image. at() throws on an offset outside the image, so a wrong
// offset fails the test instead of writing past the end.
std::string Changed(std::string image, size_t offset, char byte) {
  image.at(offset) = byte;
  return image;
}

// Only the two length fields change, at bytes 8 and 10, low byte first. The file keeps the true
// size of two records, so it gets past the size check and reaches the check under test. 4033 + 256
// has the same low byte as 4033, so comparing one byte alone would let it through.
std::string WithHeaderLength(uint16_t headerLength, uint16_t recordLength) {
  std::string image = Image(2);
  PutLe16(image, 8, headerLength);
  PutLe16(image, 10, recordLength);
  return image;
}

// A file as long as a short one, with a good main header in front.
std::string ShortWithHeader(size_t size) {
  std::string image = Image(0);
  // Image(0) is 4034 bytes and the callers ask for 3196 to 4032, so this cuts the header short but
  // leaves its first fields good. 3196 is exactly one record less than 4034, so a size check that
  // looked only at the remainder by 838 would accept it.
  image.resize(size, '\0');
  return image;
}

constexpr char kPassed[] = "";

struct ValidationCase {
  const char* name;
  // A function rather than a string, so each image is built when its own test runs and not while
  // the table is set up.
  std::function<std::string()> file;
  int exitCode;  // -1: both steps pass
  // The fatal text without its "<< ERROR >> " prefix; not read when exitCode is -1.
  const char* shown;
  // Also compared when validation fails, since counting comes first. The values agree with (size -
  // 4033) / 838, truncated toward zero and kept in 16 bits: 3195 bytes give -838 / 838 = -1, held
  // as 65535, while 3196 bytes give -837 / 838 = 0.
  uint16_t dbfUsers;  // the count, when counting passed
};

class ValidationTest : public DbfTest,
                       public ::testing::WithParamInterface<ValidationCase> {};

TEST_P(ValidationTest, EndsAsExpected) {
  const ValidationCase& c = GetParam();
  WriteRawFile(DbfPath(), c.file());
  Outcome out = CountAndValidate();
  EXPECT_EQ(out.exitCode, c.exitCode);
  // Stays empty when the run ended through a reported error; an unchecked I/O failure would set
  // it.
  EXPECT_EQ(out.runtimeError, "");
  EXPECT_EQ(rs.counters.dbfUserCount, c.dbfUsers);
  if (c.exitCode == -1) {
    // The checksum is the last of the four checks, so its line proves that the others passed too.
    EXPECT_NE(Shown().find("dbf header checksum ok\n"), std::string::npos);
    EXPECT_EQ(Shown().find("ERROR"), std::string::npos) << Shown();
  } else {
    EXPECT_NE(Shown().find(std::string("<< ERROR >> ") + c.shown + "\n"),
              std::string::npos)
        << Shown();
    EXPECT_EQ(rs.dbfFile, kNoFile);  // closed by the fatal error
  }
}

// The checks run in the order of these four texts and the first failure ends the run. A case for a
// later check must therefore satisfy all the earlier ones.
const char kFileSize[] = "USERLOG.DBF is not the correct version (filesize)";
const char kHeaderSize[] =
    "USERLOG.DBF is not the correct version (headersize)";
const char kRecordSize[] =
    "USERLOG.DBF is not the correct version (recordsize)";
const char kChecksum[] = "USERLOG.DBF is not the correct version (checksum)";

// Descriptor 3 (TEXT_61) as the place for single-byte changes.
const size_t kD3 = DescriptorOffset(3);

INSTANTIATE_TEST_SUITE_P(
    Files, ValidationTest,
    ::testing::Values(
        ValidationCase{"NoRecords", [] { return Image(0); }, -1, kPassed, 0},
        ValidationCase{"ThreeRecords", [] { return Image(3); }, -1, kPassed, 3},
        ValidationCase{"NoEndByte",
                       [] {
                         std::string i = Image(3);
                         // Drops the end byte: the 6547 bytes left still hold three whole records,
                         // so the count is 3 and only the size check fails.
                         i.pop_back();
                         return i;
                       },
                       2, kFileSize, 3},
        ValidationCase{"ByteTooMany", [] { return Image(3) + '\x1A'; }, 2,
                       kFileSize, 3},
        ValidationCase{"HeaderLength4000",
                       [] { return WithHeaderLength(4000, 838); }, 2,
                       kHeaderSize, 2},
        ValidationCase{"HeaderLengthHighByte",
                       [] { return WithHeaderLength(4033 + 256, 838); }, 2,
                       kHeaderSize, 2},
        ValidationCase{"RecordLength837",
                       [] { return WithHeaderLength(4033, 837); }, 2,
                       kRecordSize, 2},
        ValidationCase{"FieldNameChanged",
                       [] { return Changed(Image(1), kD3 + 5, '7'); }, 2,
                       kChecksum, 1},
        ValidationCase{"FieldTypeChanged",
                       [] { return Changed(Image(1), kD3 + 11, 'M'); }, 2,
                       kChecksum, 1},
        ValidationCase{"FieldLengthChanged",
                       [] { return Changed(Image(1), kD3 + 16, 29); }, 2,
                       kChecksum, 1},
        ValidationCase{"ReservedByte19Changed",
                       [] { return Changed(Image(1), kD3 + 19, 1); }, 2,
                       kChecksum, 1},
        // Changes worth 100 x 510 + 64 x 227 + 8 x 1 = 65536 in all vanish
        // in the 16-bit sum.
        ValidationCase{"ChangesWorth65536",
                       [] {
                         std::string i = Image(1);
                         // A byte counts in the sum times the number of its descriptor. Two bytes
                         // of 255 in descriptor 100 add 51000, 227 in descriptor 64 adds 14528,
                         // and 1 in descriptor 8 adds the last 8.
                         i[DescriptorOffset(100) + 18] = '\xFF';
                         i[DescriptorOffset(100) + 19] = '\xFF';
                         i[DescriptorOffset(64) + 19] = static_cast<char>(227);
                         i[DescriptorOffset(8) + 19] = 1;
                         return i;
                       },
                       -1, kPassed, 1},
        ValidationCase{"WorkAreaBytesChanged",
                       [] {
                         std::string i = Image(1);
                         for (int d = 1; d <= 125; ++d) {
                           // The descriptor offsets that the checksum leaves out. Adding one of
                           // them to the sum would change which files are accepted.
                           for (int b : {12, 13, 14, 15, 20, 23, 24, 31}) {
                             i[DescriptorOffset(d) + b] = '\xFF';
                           }
                         }
                         return i;
                       },
                       -1, kPassed, 1},
        ValidationCase{"UnreadHeaderBytesChanged",
                       [] {
                         std::string i = Image(2);
                         i[0] = '\x83';          // version
                         // Both halves of the 32-bit record count are filled, yet two users are
                         // still expected: the count comes from the file size, not from this
                         // field.
                         PutLe16(i, 4, 0xFFFF);  // record count
                         PutLe16(i, 6, 0xFFFF);
                         // The last header byte, right after the main header and 125 descriptors
                         // of 32 bytes each: 32 + 125 x 32 = 4032.
                         i[4032] = 'X';  // terminator
                         return i;
                       },
                       -1, kPassed, 2},
        // Anything shorter than the header is the wrong layout, however
        // the size divides: no count is made of it.
        ValidationCase{"Bytes3195", [] { return std::string(3195, '\0'); }, 2,
                       kFileSize, 65535},
        ValidationCase{"Bytes3196", [] { return std::string(3196, '\0'); }, 2,
                       kFileSize, 0},
        ValidationCase{"Bytes3196GoodHeader",
                       [] { return ShortWithHeader(3196); }, 2, kFileSize, 0},
        ValidationCase{"Bytes3197", [] { return ShortWithHeader(3197); }, 2,
                       kFileSize, 0},
        ValidationCase{"Bytes4032", [] { return ShortWithHeader(4032); }, 2,
                       kFileSize, 0},
        ValidationCase{"Empty", [] { return std::string(); }, 2, kFileSize,
                       static_cast<uint16_t>(-4)}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The user counts --------------------------------------------------

struct CountCase {
  const char* name;
  int64_t bbsSize;     // -1: no USERLOG.BBS
  int64_t dbfRecords;  // -1: no dBase file
  int exitCode;        // -1: passes
  const char* shown;   // the fatal text, or the count line
};

class CountTest : public DbfTest,
                  public ::testing::WithParamInterface<CountCase> {};

TEST_P(CountTest, CountsBothFiles) {
  const CountCase& c = GetParam();
  // Only USERLOG.BBS is looked for under this path; the dBase file stays in the test directory
  // itself.
  rs.settings.tbbsPath = "BOARD/";
  std::filesystem::create_directory(dir.File("BOARD"));
  if (c.bbsSize >= 0) {
    WriteRawFile(dir.File("BOARD/USERLOG.BBS"), "");
    // The file has to exist before it can be resized. Stretching it avoids building the contents
    // in memory, which for the largest case would be 65543 x 512 = 33558016 bytes.
    std::filesystem::resize_file(dir.File("BOARD/USERLOG.BBS"),
                                 static_cast<uintmax_t>(c.bbsSize));
  }
  if (c.dbfRecords >= 0) {
    WriteSizedDbfFile(DbfPath(), static_cast<uint32_t>(c.dbfRecords));
  }
  // Level 5 is needed here, because the count line is not logged at lower levels.
  StartLog(5);
  Outcome out = Run([&] { CountBothFiles(); });
  EXPECT_EQ(out.exitCode, c.exitCode);
  std::string log = Log();
  if (c.exitCode == -1) {
    EXPECT_NE(log.find(std::string(c.shown) + "\r\n"), std::string::npos)
        << log;
  } else {
    EXPECT_NE(Shown().find(std::string("<< ERROR >> ") + c.shown + "\n"),
              std::string::npos)
        << Shown();
    // A run stopped by the limit or by an unreadable file must end before it logs any count line.
    EXPECT_EQ(log.find("Found "), std::string::npos);
  }
}

// Bytes per user in USERLOG.BBS. A partial record at the end is not counted: 25000 x 512 + 511
// bytes are still 25000 users.
constexpr int64_t kBbs = 512;

// When both files are over the limit the error names USERLOG.BBS, so that file's limit has to be
// tested first.
INSTANTIATE_TEST_SUITE_P(
    Sizes, CountTest,
    ::testing::Values(
        CountCase{"BothAtTheLimit", 25000 * kBbs, 25000, -1,
                  "Found 25000 users in TBBS userlog, and 25000 users in "
                  "USERLOG.DBF"},
        CountCase{"PartialBbsRecord", 25000 * kBbs + 511, 7, -1,
                  "Found 25000 users in TBBS userlog, and 7 users in "
                  "USERLOG.DBF"},
        CountCase{"BbsOverLimit", 25001 * kBbs, 1, 5,
                  "Too many users in USERLOG.BBS"},
        CountCase{"DbfOverLimit", 10 * kBbs, 25001, 5,
                  "Too many users in USERLOG.DBF"},
        CountCase{"BothOverLimit", 25001 * kBbs, 25001, 5,
                  "Too many users in USERLOG.BBS"},
        // A missing user file (moved away in overwrite mode) counts -1 bytes.
        CountCase{"NoBbs", -1, 3, -1,
                  "Found 0 users in TBBS userlog, and 3 users in USERLOG.DBF"},
        CountCase{"NoDbf", 2 * kBbs, -1, 4,
                  "USERLOG.DBF is not a readable file"},
        // 65536 more records than the limit allows would wrap round to a
        // count that passes if only the low 16 bits were held to it.
        CountCase{"DbfWrapsRound", 2 * kBbs, 65536 + 7, 5,
                  "Too many users in USERLOG.DBF"},
        CountCase{"BbsWrapsRound", (65536 + 7) * kBbs, 1, 5,
                  "Too many users in USERLOG.BBS"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DbfTest, CountLineNamesUserlogDbfWhateverTheFileIsCalled) {
  rs.settings.dbfName = "OTHER.DBF";
  // The contents don't matter to the count, only the size: 3 x 512 bytes make three users.
  WriteRawFile(dir.File("USERLOG.BBS"), std::string(3 * 512, 'x'));
  WriteDbfFile(dir.File("OTHER.DBF"), std::vector<DbfRecordBuilder>(2));
  StartLog(5);
  EXPECT_EQ(CountAndValidate().exitCode, -1);
  EXPECT_NE(Log().find("Found 3 users in TBBS userlog, and 2 users in "
                       "USERLOG.DBF\r\n"),
            std::string::npos);
}

// ---- The level-5 lines ------------------------------------------------

const char* const kCheckLines[] = {
    "Found 1 users in TBBS userlog, and 2 users in USERLOG.DBF",
    "dbf size checks ok",
    "dbf header size checks ok",
    "dbf record size checks ok",
    "dbf header checksum ok",
};

class LogLevelTest : public DbfTest,
                     public ::testing::WithParamInterface<uint8_t> {};

TEST_P(LogLevelTest, CheckLinesAreShownAndLoggedOnlyAtLevelFive) {
  WriteRawFile(dir.File("USERLOG.BBS"), std::string(512, 'x'));
  WriteDbfFile(DbfPath(), std::vector<DbfRecordBuilder>(2));
  StartLog(GetParam());
  // An assertion that stops the test, since the line checks below mean nothing if the run ended
  // early.
  ASSERT_EQ(CountAndValidate().exitCode, -1);
  std::string shown, logged;
  for (const char* line : kCheckLines) {
    // Joined into one text, so the search also proves that the lines follow each other in this
    // order with nothing between them. The windows end a line with "\n", the log with "\r\n".
    shown += std::string(line) + "\n";
    logged += std::string(line) + "\r\n";
  }
  EXPECT_NE(Shown().find(shown), std::string::npos) << Shown();
  std::string log = Log();
  if (GetParam() == 5) {
    EXPECT_NE(log.find(logged), std::string::npos) << log;
  } else {
    // Searched one by one: a search for the joined text would miss a single line that got into the
    // log.
    for (const char* line : kCheckLines) {
      EXPECT_EQ(log.find(line), std::string::npos) << line;
    }
  }
}

// 4 is the level just below the one that logs these lines, so it catches a threshold that is off
// by one.
INSTANTIATE_TEST_SUITE_P(Levels, LogLevelTest, ::testing::Values(1, 4, 5));

TEST_F(DbfTest, FailedCheckLogsOnlyTheLinesBeforeIt) {
  WriteRawFile(DbfPath(), WithHeaderLength(4033, 837));
  StartLog(5);
  // Validates without counting first, so no count line is logged.
  EXPECT_EQ(Run([&] { ValidateDbf(rs.Dbf(), rs.Log()); }).exitCode, 2);
  std::string log = Log();
  // The abort lines must come straight after the header size line, which shows that neither the
  // failed record size check nor the checksum check after it logged an ok line.
  EXPECT_NE(log.find("dbf size checks ok\r\ndbf header size checks ok\r\n"
                     "program aborted with error:\r\n"
                     "<< ERROR >> " +
                     std::string(kRecordSize) + "\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
}  // namespace queldran::testing
