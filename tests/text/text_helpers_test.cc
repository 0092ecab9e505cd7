#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace queldran {
namespace {

TEST(IntToText, Numbers) {
  EXPECT_EQ(IntToText(0), "0");
  EXPECT_EQ(IntToText(-5), "-5");
  EXPECT_EQ(IntToText(uint16_t{40000}), "40000");
  EXPECT_EQ(IntToText(int16_t{-32768}), "-32768");
  EXPECT_EQ(IntToText(INT32_MAX), "2147483647");
  EXPECT_EQ(IntToText(INT32_MIN), "-2147483648");
}

struct NumberCase {
  const char* text;
  int32_t value;
};

class TextToLongCases : public ::testing::TestWithParam<NumberCase> {};

TEST_P(TextToLongCases, Reads) {
  EXPECT_EQ(TextToLong(GetParam().text), GetParam().value)
      << '"' << GetParam().text << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextToLongCases,
    ::testing::Values(
        NumberCase{"", 0}, NumberCase{"0", 0}, NumberCase{"12", 12},
        NumberCase{" 12", 12}, NumberCase{"   -3", -3}, NumberCase{"12 ", 0},
        NumberCase{"\t5", 0}, NumberCase{"+7", 7}, NumberCase{"-7", -7},
        NumberCase{"+ 7", 0}, NumberCase{"--7", 0}, NumberCase{"-", 0},
        NumberCase{"+", 0}, NumberCase{"   ", 0}, NumberCase{"abc", 0},
        NumberCase{"12x", 0}, NumberCase{"2147483647", 2147483647},
        NumberCase{"2147483648", 0}, NumberCase{"-2147483647", -2147483647},
        NumberCase{"-2147483648", 0}, NumberCase{"99999999999", 0},
        NumberCase{"$", 0}, NumberCase{"-$", 0}, NumberCase{"$1F", 31},
        NumberCase{"$1f", 31}, NumberCase{"-$10", -16},
        NumberCase{"$7FFFFFFF", 2147483647}, NumberCase{"$FFFFFFFF", -1},
        NumberCase{"$80000000", INT32_MIN}, NumberCase{"-$80000000", INT32_MIN},
        NumberCase{"$100000000", 0}, NumberCase{"$000000001", 1},
        NumberCase{"$G", 0}, NumberCase{"$1 ", 0}, NumberCase{"$ 1", 0},
        NumberCase{"1$", 0}));

TEST(TextToInt, KeepsTheLow16Bits) {
  EXPECT_EQ(TextToInt("70000"), 4464);
  EXPECT_EQ(TextToInt("65535"), -1);
  EXPECT_EQ(TextToInt("-1"), -1);
  EXPECT_EQ(TextToInt("32768"), -32768);
  EXPECT_EQ(TextToInt(" +3"), 3);
  EXPECT_EQ(TextToInt("3 "), 0);
}

TEST(PadToWidth, CutsOrFillsOnTheRight) {
  EXPECT_EQ(PadToWidth("abc", 5, '*'), "abc**");
  EXPECT_EQ(PadToWidth("abcdef", 3, '*'), "abc");
  EXPECT_EQ(PadToWidth("abc", 0, '*'), "");
  EXPECT_EQ(PadToWidth("", 2, ' '), "  ");
  EXPECT_EQ(PadToWidth("ab", 4, '\0'), std::string("ab\0\0", 4));
  EXPECT_EQ(PadToWidth("x", 255, '.').Length(), 255);
}

TEST(LeftPart, FirstCharacters) {
  EXPECT_EQ(LeftPart(2, "abc"), "ab");
  EXPECT_EQ(LeftPart(5, "abc"), "abc");
  EXPECT_EQ(LeftPart(0, "abc"), "");
}

TEST(UpperCaseText, OnlyAsciiLetters) {
  EXPECT_EQ(UpperCaseText("abz-AZ 09;{`}"), "ABZ-AZ 09;{`}");
  // 0x82 and 0xE9 are accented letters in code page 437 and in Latin-1.
  EXPECT_EQ(UpperCaseText("\x82\xe9q"), "\x82\xe9Q");
}

struct TrimCase {
  char side;
  char ch;
  const char* text;
  const char* result;
};

class TrimCharCases : public ::testing::TestWithParam<TrimCase> {};

TEST_P(TrimCharCases, Trims) {
  const TrimCase& c = GetParam();
  EXPECT_EQ(TrimChar(c.side, c.ch, c.text), c.result)
      << c.side << " '" << c.text << "'";
}

INSTANTIATE_TEST_SUITE_P(
    Table, TrimCharCases,
    ::testing::Values(TrimCase{'r', ' ', "  ab  ", "  ab"},
                      TrimCase{'R', ' ', "  ab  ", "  ab"},
                      TrimCase{'L', ' ', "  ab  ", "ab  "},
                      TrimCase{'l', ' ', "  ab  ", "ab  "},
                      TrimCase{'B', ' ', "  ab  ", "ab"},
                      TrimCase{'A', ' ', " a b ", "ab"},
                      TrimCase{'a', 'x', "xaxxbx", "ab"},
                      TrimCase{'X', ' ', " a b ", " a b "},
                      TrimCase{'R', ' ', "    ", ""},
                      TrimCase{'B', ' ', "    ", ""},
                      TrimCase{'R', ' ', "", ""},
                      TrimCase{'R', ' ', "ab \t", "ab \t"},
                      TrimCase{'R', '*', "ab**", "ab"}));

TEST(TrimChar, BlanksDoNotTakeNuls) {
  EXPECT_EQ(TrimChar('R', ' ', std::string("ab \0", 4)),
            std::string("ab \0", 4));
}

TEST(Replicate, CountsAbove80GiveOneCharacter) {
  EXPECT_EQ(Replicate(0, '='), "");
  EXPECT_EQ(Replicate(3, '='), "===");
  EXPECT_EQ(Replicate(78, '=').Str(), std::string(78, '='));
  EXPECT_EQ(Replicate(80, '-').Str(), std::string(80, '-'));
  EXPECT_EQ(Replicate(81, '-'), "-");
  EXPECT_EQ(Replicate(255, '-'), "-");
}

class ClockTest : public ::testing::Test {
 protected:
  ClockTest() : env(dir.path()) {}
  void SetTime(uint8_t h, uint8_t m, uint8_t s) {
    ClockReading c;
    c.hour = h;
    c.minute = m;
    c.second = s;
    env.SetClock(c);
  }
  testing::TempDir dir;
  TestEnv env;
};

TEST_F(ClockTest, TimeTexts) {
  struct {
    uint8_t h, m, s;
    const char* text;
  } cases[] = {
      {0, 5, 9, "0:05:09 a.m."},   {0, 0, 0, "0:00:00 a.m."},
      {9, 30, 0, "9:30:00 a.m."},  {10, 0, 0, "10:00:00 a.m."},
      {11, 59, 59, "11:59:59 a.m."}, {12, 0, 0, "12:00:00 p.m."},
      {12, 30, 5, "12:30:05 p.m."}, {13, 7, 3, " 1:07:03 p.m."},
      {21, 4, 5, " 9:04:05 p.m."}, {22, 10, 10, "10:10:10 p.m."},
      {23, 59, 59, "11:59:59 p.m."},
  };
  for (const auto& c : cases) {
    SetTime(c.h, c.m, c.s);
    EXPECT_EQ(TimeText(env), c.text);
  }
}

TEST_F(ClockTest, DateText) {
  // The TestEnv clock starts on Friday 1 December 1995.
  EXPECT_EQ(DateText(env), "Friday December 1, 1995");
  ClockReading c;
  c.year = 2003;
  c.month = 1;
  c.day = 26;
  c.dayOfWeek = 0;
  env.SetClock(c);
  EXPECT_EQ(DateText(env), "Sunday January 26, 2003");
  c.month = 9;
  c.dayOfWeek = 3;
  env.SetClock(c);
  EXPECT_EQ(DateText(env), "Wednesday September 26, 2003");
}

}  // namespace
}  // namespace queldran
