#include "convert/field_decode.h"

#include <string>
#include <vector>

#include "config/config_file.h"
#include "console/screen.h"
#include "convert_fixture.h"
#include "platform/test_env.h"
#include "report/message_log.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

using Strings = std::vector<std::string>;

class FieldDecodeTest : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    BlankRecord();
  }
};

TEST_F(FieldDecodeTest, RawAndTextKeepWhatTheyShould) {
  Put(10, "  AB  CD   ");
  EXPECT_EQ(std::string(FieldBytes(dbfRecord, 10, 11)), "  AB  CD   ");
  // Trailing blanks go, leading blanks and inner blanks stay.
  EXPECT_EQ(std::string(FieldTrimmed(dbfRecord, 10, 11)), "  AB  CD");
  EXPECT_EQ(std::string(FieldTrimmed(dbfRecord, 500, 30)), "");
  EXPECT_EQ(std::string(FieldBytes(dbfRecord, 10, 0)), "");
  EXPECT_EQ(std::string(FieldBytes(dbfRecord, 10, -3)), "");
  // At most 64 characters.
  EXPECT_EQ(FieldBytes(dbfRecord, 100, 100).size(), 64);
  // Only trailing blanks count, not NULs.
  Put(20, Bytes({'A', 0, ' '}));
  EXPECT_EQ(std::string(FieldTrimmed(dbfRecord, 20, 3)), Bytes({'A', 0}));
}

TEST_F(FieldDecodeTest, ReadsStayInsideTheRecord) {
  Put(830, "12345678");
  EXPECT_EQ(std::string(FieldBytes(dbfRecord, 830, 20)), "12345678");
  EXPECT_EQ(std::string(FieldBytes(dbfRecord, 837, 5)), "8");
  EXPECT_EQ(std::string(FieldBytes(dbfRecord, 838, 5)), "");
  EXPECT_EQ(std::string(FieldBytes(dbfRecord, 65535, 32767)), "");
  EXPECT_EQ(FieldFlag(dbfRecord, 900), 0);
  EXPECT_EQ(FieldNumber(dbfRecord, 836, 10, 0, "x", warn), 78);
  PackedDateTime d = FieldDateTime(dbfRecord, 65530, warn);
  EXPECT_EQ(d.month + d.day + d.year + d.hour + d.minute, 0);
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(FieldDecodeTest, FlagIsYesOnlyForTAndY) {
  struct Case {
    char c;
    uint8_t yes;
  };
  for (Case k : {Case{'T', 1}, Case{'t', 1}, Case{'Y', 1}, Case{'y', 1},
                 Case{'F', 0}, Case{'N', 0}, Case{'1', 0}, Case{' ', 0},
                 Case{'\0', 0}}) {
    dbfRecord[5] = static_cast<uint8_t>(k.c);
    EXPECT_EQ(FieldFlag(dbfRecord, 5), k.yes) << "flag character " << int(k.c);
  }
}

TEST_F(FieldDecodeTest, NumberTexts) {
  struct Case {
    const char* text;  // ten characters wide
    int32_t value;
  };
  const Case cases[] = {
      {"        42", 42},         {"42        ", 0},
      {"4.5       ", 0},          {"-7        ", 0},
      {"        -7", -7},         {"       $1F", 31},
      {"9999999999", 0},          {"2147483647", 2147483647},
      {"          ", 0},          {"         -", 0},
      {"         $", 0},          {"$FFFFFFFF ", 0},
      {" $FFFFFFFF", -1},         {"     +0012", 12},
  };
  for (const Case& k : cases) {
    BlankRecord();
    Put(1, k.text);
    EXPECT_EQ(FieldNumber(dbfRecord, 1, 10, 0, "num", warn), k.value)
        << '"' << k.text << '"';
  }
  // A limit of 0 is no limit at all.
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(FieldDecodeTest, NumberAboveLimitIsCutAndReported) {
  Put(1, "300");
  Put(4, "255");
  Put(7, " -5");
  EXPECT_EQ(FieldNumber(dbfRecord, 1, 3, 255, "priv", warn), 255);
  EXPECT_EQ(FieldNumber(dbfRecord, 4, 3, 255, "priv", warn),
            255);  // at the limit
  EXPECT_EQ(FieldNumber(dbfRecord, 7, 3, 3, "expert_lvl", warn),
            -5);  // below: as is
  EXPECT_EQ(Warnings(),
            Strings{"Warning: user # 7: over-range value \"300\" limited to "
                    "\"255\" in field priv"});
}

TEST_F(FieldDecodeTest, SmallNumberKeepsLowByteAndReportsWithoutBlank) {
  Put(1, "13");
  Put(3, "-1");
  Put(5, "12");
  EXPECT_EQ(FieldSmallNumber(dbfRecord, 1, 2, 12, warn), 12);
  EXPECT_EQ(FieldSmallNumber(dbfRecord, 3, 2, 12, warn),
            12);  // -1 reads as 255
  EXPECT_EQ(FieldSmallNumber(dbfRecord, 5, 2, 12, warn), 12);
  EXPECT_EQ(FieldSmallNumber(dbfRecord, 3, 2, 0, warn), 255);  // no limit
  EXPECT_EQ(Warnings(),
            (Strings{"Warning: user # 7:over-range value \"13\" limited to "
                     "\"12\"",
                     "Warning: user # 7:over-range value \"255\" limited to "
                     "\"12\""}));
}

TEST_F(FieldDecodeTest, RecordNumberInWarningsIsUnsigned) {
  warn.recordNo = 40000;
  Put(1, "70000");
  FieldNumber(dbfRecord, 1, 5, 65535, "logons", warn);
  EXPECT_EQ(Warnings(),
            Strings{"Warning: user # 40000: over-range value \"70000\" "
                    "limited to \"65535\" in field logons"});
}

TEST_F(FieldDecodeTest, Dates) {
  struct Case {
    const char* text;
    PackedDate want;
    int warnings;
  };
  const Case cases[] = {
      {"        ", {0, 0, 0}, 0},
      {"19950320", {3, 20, 95}, 0},
      {"20011231", {12, 31, 1}, 0},
      {"19951320", {12, 20, 95}, 1},
      {"1995-120", {12, 20, 95}, 1},
      {"1995 3 1", {3, 1, 95}, 0},
  };
  for (const Case& k : cases) {
    BlankRecord();
    Put(40, k.text);
    PackedDate d = FieldDate(dbfRecord, 40, warn);
    EXPECT_EQ(d.month, k.want.month) << k.text;
    EXPECT_EQ(d.day, k.want.day) << k.text;
    EXPECT_EQ(d.year, k.want.year) << k.text;
  }
  EXPECT_EQ(Warnings(),
            (Strings{"Warning: user # 7:over-range value \"13\" limited to "
                     "\"12\"",
                     "Warning: user # 7:over-range value \"255\" limited to "
                     "\"12\""}));
}

TEST_F(FieldDecodeTest, DateTimePartsAndTheOrderOfTheirWarnings) {
  Put(1, "199503201745");
  PackedDateTime d = FieldDateTime(dbfRecord, 1, warn);
  EXPECT_EQ(Bytes({d.month, d.day, d.year, d.hour, d.minute}),
            Bytes({3, 20, 95, 17, 45}));
  // Month, day, year, hour, minute - whatever order they stand in.
  Put(20, "200013402460");
  d = FieldDateTime(dbfRecord, 20, warn);
  EXPECT_EQ(Bytes({d.month, d.day, d.year, d.hour, d.minute}),
            Bytes({12, 31, 0, 23, 59}));
  EXPECT_EQ(Warnings(),
            (Strings{"Warning: user # 7:over-range value \"13\" limited to "
                     "\"12\"",
                     "Warning: user # 7:over-range value \"40\" limited to "
                     "\"31\"",
                     "Warning: user # 7:over-range value \"24\" limited to "
                     "\"23\"",
                     "Warning: user # 7:over-range value \"60\" limited to "
                     "\"59\""}));
}

TEST_F(FieldDecodeTest, AFlagMerges) {
  struct Case {
    const char* text;
    uint8_t current;
    uint8_t want;
  };
  const Case cases[] = {
      {"xX.-----", 0x30, 0xD0}, {"--------", 0xA5, 0xA5},
      {"........", 0xFF, 0x00}, {"xxxxxxxx", 0x00, 0xFF},
      {".-------", 0xFF, 0x7F}, {"-------X", 0x80, 0x81},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(MergeAFlags(k.text, k.current, '1', warn), k.want) << k.text;
  }
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(FieldDecodeTest, StrangeAFlagCharactersLeaveTheFlagAndAreReported) {
  EXPECT_EQ(MergeAFlags("x?x?x?x?", 0x00, '2', warn), 0xAA);
  EXPECT_EQ(MergeAFlags("        ", 0x5C, '4', warn), 0x5C);
  Strings want(4, "Warning: user # 7, strange A2 flag value: \"x?x?x?x?\"");
  want.insert(want.end(), 8,
              "Warning: user # 7, strange A4 flag value: \"        \"");
  EXPECT_EQ(Warnings(), want);
}

// Every character of an eight-character text, against the rule one
// character at a time: x and X set their flag, "." clears it, "-" leaves
// it, and anything else leaves it with one warning each.  The texts mix
// those four with the bytes that lie next to them in the code table (and
// "x" or "X" with bit 5 changed), from a fixed sequence.
TEST_F(FieldDecodeTest, AFlagTextsMergeCharacterByCharacter) {
  const std::string alphabet = std::string("xX.-xX.-yYwW/,- ?\xF8\xD8", 20) + '\0';
  uint32_t seed = 2024;
  size_t strange = 0;
  for (int n = 0; n < 5000; ++n) {
    std::string text;
    for (int i = 0; i < 8; ++i) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t r = seed >> 16;
      // Most texts only of the four, as a table's are.
      text += alphabet[n % 3 == 0 ? r % alphabet.size() : r % 4];
    }
    const uint8_t current = static_cast<uint8_t>(seed >> 8);
    uint8_t want = current;
    for (int i = 0; i < 8; ++i) {
      const uint8_t bit = static_cast<uint8_t>(0x80 >> i);
      const char c = text[static_cast<size_t>(i)];
      if (c == 'x' || c == 'X') {
        want |= bit;
      } else if (c == '.') {
        want = static_cast<uint8_t>(want & ~bit);
      } else if (c != '-') {
        ++strange;
      }
    }
    ASSERT_EQ(MergeAFlags(Pstr<8>(text), current, '3', warn), want) << text;
  }
  EXPECT_GT(strange, 0u);
  EXPECT_EQ(Warnings().size(), strange);
}

TEST_F(FieldDecodeTest, ShortFlagTextLeavesTheMissingFlags) {
  EXPECT_EQ(MergeAFlags("x.", 0x4F, '1', warn), 0x8F);
  EXPECT_TRUE(Warnings().empty());
}

// Over-range values are level 2, strange flags level 3.
TEST_F(FieldDecodeTest, WarningLevels) {
  struct Case {
    uint8_t logLevel;
    size_t logged;
  };
  Put(1, "300");
  for (Case k : {Case{1, 0}, Case{2, 1}, Case{3, 2}}) {
    TempDir own;
    TestEnv ownEnv(own.path());
    RunSettings settings;
    settings.logLevel = k.logLevel;
    ConsoleState screen;
    const bool debug = false, aborting = false;
    FileHandle file = kNoFile;
    bool open = false, toStdout = false;
    const MessageLog messageLog{Console{ownEnv, screen, debug, aborting},
                                file,
                                open,
                                toStdout,
                                settings.errorLogName,
                                settings.logLevel,
                                nullptr};
    OpenLog(messageLog, ModeLine(settings));
    LoggedWarnings warnings(messageLog, 7);
    FieldNumber(dbfRecord, 1, 3, 255, "priv", warnings);
    MergeAFlags("?-------", 0, '1', warnings);
    CloseLog(messageLog);
    std::string log = own.Read("ERROR.LOG");
    size_t logged = 0;
    for (size_t at = log.find("Warning"); at != std::string::npos;
         at = log.find("Warning", at + 1)) {
      ++logged;
    }
    EXPECT_EQ(logged, k.logged) << "LOGLEVEL " << int(k.logLevel);
    if (k.logged == 1) {
      EXPECT_NE(log.find("over-range"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace queldran::testing
