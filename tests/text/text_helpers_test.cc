/*
 * Pins down how the text helpers turn numbers into text and back, pad, cut, trim and capitalise,
 * and spell out a time or date. Most tests compare against fixed results, many of them held in
 * tables. The word reading of decimals is instead compared with PlainDecimal on a large generated
 * list, so that function serves as the reference there. The clock tests first set a reading in a
 * TestEnv and then ask for its text, so the host's own clock plays no part.
 */
#include "text/text_helpers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace queldran {
namespace {

// The typed arguments matter: 40000 taken as a signed 16-bit number would print as -25536.
// INT32_MIN is here because its magnitude does not fit an int32_t.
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

// Leading blanks are skipped, but a tab is not, and one sign may follow directly before the
// digits. Anything left over, even a trailing blank, makes the whole result 0, so 0 does not tell
// a refused text from a real zero. Decimals stop at a magnitude of 2147483647, which refuses even
// "-2147483648", while hex may fill all 32 bits: "$FFFFFFFF" is -1. Hex is limited by value, not
// by digit count, as "$000000001" shows.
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

// 70000 - 65536 = 4464; 65535 and 32768 have bit 15 set and so come out negative.
TEST(TextToInt, KeepsTheLow16Bits) {
  EXPECT_EQ(TextToInt("70000"), 4464);
  EXPECT_EQ(TextToInt("65535"), -1);
  EXPECT_EQ(TextToInt("-1"), -1);
  EXPECT_EQ(TextToInt("32768"), -32768);
  EXPECT_EQ(TextToInt(" +3"), 3);
  EXPECT_EQ(TextToInt("3 "), 0);
}

// PlainDecimalWord<W> of the text in the last W bytes of a word whose
// front bytes hold `front` (they must not matter).
template <size_t W>
bool WordOf(const std::string& text, uint64_t front, int32_t* value) {
  // With W = 3 the text lands in bytes 5 to 7 and bytes 0 to 4 keep `front`. The text must hold at
  // least W bytes, and W may be at most 8.
  uint64_t word = front;
  std::memcpy(reinterpret_cast<char*>(&word) + (8 - W), text.data(), W);
  return PlainDecimalWord<W>(word, value);
}

// The word reading agrees with PlainDecimal, answer and value, on every
// text of one to eight characters it is given: the shapes of a table's
// numbers, the ones PlainDecimal refuses, and many made from a mix of
// blanks, digits and the bytes next to them in the code table.
template <size_t W>
void ExpectWordReadsAsPlainDecimal(const std::vector<std::string>& cases) {
  for (const std::string& text : cases) {
    if (text.size() != W) continue;
    // 0x39 is the character '9', so front bytes leaking into the result would pass for digits
    // there.
    for (uint64_t front :
         {uint64_t{0}, ~uint64_t{0}, uint64_t{0x3939393939393939}}) {
      int32_t want = -7, got = -7;
      const bool plain = PlainDecimal(text, &want);
      // A mismatch leaves this function at once, so each width reports only its first failing
      // text.
      ASSERT_EQ(WordOf<W>(text, front, &got), plain) << '"' << text << '"';
      if (plain) {
        EXPECT_EQ(got, want) << '"' << text << '"';
      }
    }
  }
}

TEST(PlainDecimalWord, ReadsAsPlainDecimal) {
  std::vector<std::string> cases = {
      "0", "9", " ", "a", "/", ":", "-", "$", std::string(1, '\0'),
      "12", " 7", "  ", "7 ", "-1", "1a", "\x80" "1", "\xB9" "1",
      "255", " 25", "  0", "2 5", "+25", "$FF", "300",
      "65535", "   70", "     ", " 1 2 ", "99999", "0000 ", "  -12", "12345",
      "        ", "99999999", " 1234567", "1234567 ", "       0", "0000000/",
  };
  // Every text of up to three characters over blanks, digits, the bytes
  // just outside the digits and one far away; longer ones from a fixed
  // sequence, so a failure names the same text every run.
  const std::string alphabet = std::string(" 09/:05\xB0", 8) + '\0';
  for (char a : alphabet) {
    cases.push_back(std::string(1, a));
    for (char b : alphabet) {
      // The braces make a text of the two characters; parentheses would mean a count and a fill
      // character.
      cases.push_back(std::string{a, b});
      for (char c : alphabet) cases.push_back(std::string{a, b, c});
    }
  }
  uint32_t seed = 12345;
  for (int n = 0; n < 40000; ++n) {
    std::string text;
    const size_t width = 4 + n % 5;
    // Runs from 0 to `width` inclusive, so texts of nothing but blanks occur too. For n = 12 the
    // width is 6 and there are 2 blanks, then 4 digits.
    const size_t blanks = (n / 5) % (width + 1);
    for (size_t i = 0; i < width; ++i) {
      seed = seed * 1103515245u + 12345u;
      // The low bits of such a generator repeat after short periods, so the upper half is used.
      const uint32_t r = seed >> 16;
      // Mostly well-formed (blanks, then digits), now and then one odd byte.
      char ch = i < blanks ? ' ' : static_cast<char>('0' + r % 10);
      if (r % 23 == 0) ch = alphabet[r % alphabet.size()];
      text += ch;
    }
    cases.push_back(text);
  }
  // The width is a template argument, so each one needs its own call; each call picks the texts of
  // its length from the shared list.
  ExpectWordReadsAsPlainDecimal<1>(cases);
  ExpectWordReadsAsPlainDecimal<2>(cases);
  ExpectWordReadsAsPlainDecimal<3>(cases);
  ExpectWordReadsAsPlainDecimal<4>(cases);
  ExpectWordReadsAsPlainDecimal<5>(cases);
  ExpectWordReadsAsPlainDecimal<6>(cases);
  ExpectWordReadsAsPlainDecimal<7>(cases);
  ExpectWordReadsAsPlainDecimal<8>(cases);
}

// The explicit length of 4 keeps the NUL padding in the expected text, which would otherwise end
// at the first NUL.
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

// '`' and '{' stand directly before 'a' and after 'z', so a range one too wide would show.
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

// The side is accepted in either case: L, R and B trim the left, the right or both ends, and A
// takes the character out everywhere, also from the middle. An unknown side such as 'X' leaves the
// text alone. Only `ch` itself is trimmed, so a final tab shields the blank before it.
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

// The text ends in a NUL, which is no blank, so the blank before it must stay as well.
TEST(TrimChar, BlanksDoNotTakeNuls) {
  EXPECT_EQ(TrimChar('R', ' ', std::string("ab \0", 4)),
            std::string("ab \0", 4));
}

// 80 is the last count honoured; 81 gives a single character, not a text cut to 80.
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
  // Must stay declared before `env`, whose constructor takes this directory's path.
  testing::TempDir dir;
  TestEnv env;
};

// Midnight is written as hour 0, not 12. From 13 on, 12 is subtracted and a one-digit result gets
// a leading blank: 21 gives " 9", while 9 in the morning stays "9".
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
  // Year and day carry over from the reading above. The weekday's name follows `dayOfWeek`,
  // counted from Sunday as 0, and is not worked out from the date.
  c.month = 9;
  c.dayOfWeek = 3;
  env.SetClock(c);
  EXPECT_EQ(DateText(env), "Wednesday September 26, 2003");
}

}  // namespace
}  // namespace queldran
