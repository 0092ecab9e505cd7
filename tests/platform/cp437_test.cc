/*
 * Checks the conversion between code page 437 bytes and UTF-8, and the plain ASCII substitute for
 * each byte. All 256 bytes go through the round trip and the ASCII check, while tables pin chosen
 * glyphs and refused input.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstring>

namespace queldran {
namespace {

TEST(Cp437Test, EveryByteSurvivesTheWayToUtf8AndBack) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string utf8 = Cp437ToUtf8(all);
  // Nothing that could act on a terminal: no C0 control and no DEL.
  for (char c : utf8) {
    // A plain char may be signed, which would make the bytes of multi-byte glyphs negative and
    // fail the range check.
    uint8_t u = static_cast<uint8_t>(c);
    EXPECT_TRUE(u >= 32 && u != 127) << "control byte " << int(u);
  }
  std::string back;
  size_t bad = 99;
  ASSERT_TRUE(Utf8ToCp437(utf8, &back, &bad));
  EXPECT_EQ(back, all);
}

TEST(Cp437Test, GlyphsAreThoseOfThePcScreen) {
  struct Case {
    uint8_t b;
    const char* utf8;
    char ascii;
  };
  const Case cases[] = {
      {1, "\u263A", '?'},  {13, "\u266A", '?'},  {31, "\u25BC", 'v'},
      {'A', "A", 'A'},     {127, "\u2302", '?'}, {128, "\u00C7", 'C'},
      {179, "\u2502", '|'}, {196, "\u2500", '-'}, {201, "\u2554", '+'},
      {205, "\u2550", '-'}, {219, "\u2588", '#'}, {225, "\u00DF", 's'},
      {255, "\u00A0", ' '},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(Cp437Utf8(c.b), c.utf8) << int(c.b);
    EXPECT_EQ(Cp437Ascii(c.b), c.ascii) << int(c.b);
  }
  // The table samples a few substitutes; this covers the rest, since each one must be printable
  // ASCII.
  for (int b = 0; b < 256; ++b) {
    char a = Cp437Ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(a >= 32 && a <= 126) << b;
  }
}

TEST(Cp437Test, TextOutsideTheCodePageIsRefusedWhereItStands) {
  struct Case {
    const char* utf8;
    // Counted in bytes of the UTF-8 text, at the start of the refused sequence.
    size_t badOffset;  // SIZE_MAX: converts
    const char* cp437;
  };
  const Case cases[] = {
      {"Caf\u00E9", SIZE_MAX, "Caf\x82"},
      {"a\tb", SIZE_MAX, "a\tb"},  // control characters stand for themselves
      {"ab\u20AC", 2, nullptr},    // the euro sign has no byte
      {"a\xC3", 1, nullptr},       // cut sequence
      {"\xC0\xAF", 0, nullptr},    // overlong form of "/"
      {"x\xED\xA0\x80", 1, nullptr},  // a surrogate
  };
  for (const Case& c : cases) {
    std::string out;
    // Starts at the value the converting rows expect, so a successful conversion must leave it
    // untouched.
    size_t bad = SIZE_MAX;
    bool ok = Utf8ToCp437(c.utf8, &out, &bad);
    EXPECT_EQ(ok, c.badOffset == SIZE_MAX) << c.utf8;
    EXPECT_EQ(bad, c.badOffset) << c.utf8;
    // Refused rows have a null cp437, which must not be compared with a string.
    if (ok) {
      EXPECT_EQ(out, c.cp437);
    }
  }
}

}  // namespace
}  // namespace queldran
