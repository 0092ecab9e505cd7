// The character sets repair reads tables in: their names as people, GDAL
// and ESRI spell them, dBase's language-driver bytes, and each set's way
// into code page 437, checked byte for byte against the system's iconv.
#include "code_pages.h"

#include <gtest/gtest.h>

#include "other_programs.h"
#include "platform/cp437.h"

namespace queldran::tool {
namespace {

using queldran::testing::RunIn;
using queldran::testing::TempDir;
using queldran::testing::Works;

// Case, blanks, hyphens and underscores make no difference, and a set may carry a prefix such as
// CP, IBM, OEM or Windows. The prefix has to suit the number, though: "ANSI 1252" is taken while
// "ANSI 437" and "CP88591" are not, and "4370" is not read as 437 with something after it.
TEST(CodePagesTest, NamesAreReadAsTheProgramsSpellThem) {
  const struct {
    const char* name;
    CodePage page;
  } taken[] = {
      {"UTF-8", CodePage::kUtf8},          {"utf8", CodePage::kUtf8},
      {"Utf_8", CodePage::kUtf8},          {"437", CodePage::k437},
      {"CP437", CodePage::k437},           {"cp437", CodePage::k437},
      {"IBM437", CodePage::k437},          {"OEM 437", CodePage::k437},
      {"850", CodePage::k850},             {"CP850", CodePage::k850},
      {"IBM-850", CodePage::k850},         {"852", CodePage::k852},
      {"CP852", CodePage::k852},           {"1252", CodePage::k1252},
      {"CP1252", CodePage::k1252},         {"ANSI 1252", CodePage::k1252},
      {"Windows-1252", CodePage::k1252},   {"win1252", CodePage::k1252},
      {"ISO-8859-1", CodePage::kIso8859_1}, {"iso8859_1", CodePage::kIso8859_1},
      {"88591", CodePage::kIso8859_1},     {" 1252 ", CodePage::k1252},
  };
  for (const auto& c : taken) {
    // Set anew for each name. For the names of 437 this is already the answer, so there only the
    // returned value shows that the name was understood.
    CodePage page = CodePage::k437;
    EXPECT_TRUE(ParseCodePageName(c.name, &page)) << c.name;
    EXPECT_EQ(page, c.page) << c.name;
  }
  // latin1 names bytes MariaDB keeps whatever they mean; the rest are sets
  // repair does not convert, or no names at all.
  for (const char* name : {"latin1", "LATIN-1", "", "CP", "ANSI", "1251",
                           "ANSI 437", "CP88591", "UTF-16", "KOI8-R", "4370",
                           "OEM"}) {
    // None of the refused names could mean 852, so finding it unchanged afterwards shows that a
    // refusal leaves the caller's page alone.
    CodePage page = CodePage::k852;
    EXPECT_FALSE(ParseCodePageName(name, &page)) << name;
    EXPECT_EQ(page, CodePage::k852) << name;
  }
  // The name the tool prints for a set must be one it also accepts, so that a user can copy it
  // from a message into --encoding. The sets are listed by hand: a new one has to be added here.
  for (CodePage page : {CodePage::k437, CodePage::kUtf8, CodePage::k850,
                        CodePage::k852, CodePage::k1252,
                        CodePage::kIso8859_1}) {
    CodePage back = CodePage::kUtf8;
    EXPECT_TRUE(ParseCodePageName(CodePageName(page), &back));
    EXPECT_EQ(back, page) << CodePageName(page);
  }
}

// A byte that declares no known set gives false and leaves the page as it was. 0x01 and 0x00 both
// end with 437, the first because the table says so and the second because nothing was said, so
// callers have to look at the returned value to tell them apart.
TEST(CodePagesTest, LanguageDriverBytes) {
  const struct {
    uint8_t driver;
    bool declares;
    CodePage page;
  } cases[] = {
      {0x00, false, CodePage::k437}, {0x01, true, CodePage::k437},
      {0x02, true, CodePage::k850},  {0x03, true, CodePage::k1252},
      {0x57, true, CodePage::k1252}, {0x58, true, CodePage::k1252},
      {0x59, true, CodePage::k1252}, {0x64, true, CodePage::k852},
      {0xC9, false, CodePage::k437}, {0x7F, false, CodePage::k437},
  };
  for (const auto& c : cases) {
    CodePage page = CodePage::k437;
    EXPECT_EQ(CodePageOfLanguageDriver(c.driver, &page), c.declares)
        << int{c.driver};
    EXPECT_EQ(page, c.page) << int{c.driver};
  }
}

// Two kinds of failure are kept apart. In 1252 the byte 0x81 stands for no character, which is
// kNotInPage, while 0x80 is the euro sign, a real character that 437 lacks, which is kNotIn437.
// UTF-8 follows suit: a sequence cut short is the first kind, a whole euro sign the second. Bytes
// below 0x80 pass unchanged, control characters included.
TEST(CodePagesTest, TextsComeIntoCodePage437OrNameTheByteThatCannot) {
  const struct {
    CodePage page;
    std::string text;
    std::string cp437;  // or, when trouble is not kNone, the bytes before it
    Cp437Trouble trouble;
    // Index in the source text of the first byte that fails, counted from 0. For "EUR" and a euro
    // sign in 1252 it is 3. For a UTF-8 sequence it is the index of its first byte.
    size_t bad;
  } cases[] = {
      {CodePage::k1252, "JOS\xC9 M\xDCLLER", "JOS\x90 M\x9ALLER",
       Cp437Trouble::kNone, 0},
      {CodePage::kIso8859_1, "JOS\xC9 M\xDCLLER", "JOS\x90 M\x9ALLER",
       Cp437Trouble::kNone, 0},
      {CodePage::k850, "JOS\x90 M\x9ALLER", "JOS\x90 M\x9ALLER",
       Cp437Trouble::kNone, 0},
      {CodePage::k852, "JOS\x90 M\x9ALLER", "JOS\x90 M\x9ALLER",
       Cp437Trouble::kNone, 0},
      {CodePage::kUtf8, "JOS\xC3\x89 M\xC3\x9CLLER", "JOS\x90 M\x9ALLER",
       Cp437Trouble::kNone, 0},
      {CodePage::k437, "\x01\x90\xFF", "\x01\x90\xFF", Cp437Trouble::kNone, 0},
      {CodePage::k1252, std::string("a\0\x1F\x7F", 4),
       std::string("a\0\x1F\x7F", 4), Cp437Trouble::kNone, 0},
      {CodePage::k1252, "\xA0\xDF\xB1", "\xFF\xE1\xF1", Cp437Trouble::kNone,
       0},
      {CodePage::k850, "\xB0\xC9\xDB\x9C", "\xB0\xC9\xDB\x9C",
       Cp437Trouble::kNone, 0},  // shades, box, block, pound
      {CodePage::k850, "A\xB5", "A", Cp437Trouble::kNotIn437, 1},  // A-acute
      {CodePage::k852, "\x85", "", Cp437Trouble::kNotIn437, 0},    // u-ring
      {CodePage::k1252, "M\x81X", "M", Cp437Trouble::kNotInPage, 1},
      {CodePage::k1252, "\x8D", "", Cp437Trouble::kNotInPage, 0},
      {CodePage::k1252, "EUR\x80", "EUR", Cp437Trouble::kNotIn437, 3},
      {CodePage::kIso8859_1, "\x85", "", Cp437Trouble::kNotIn437, 0},
      {CodePage::kUtf8, "X\xC3", "X", Cp437Trouble::kNotInPage, 1},
      {CodePage::kUtf8, "\xE2\x82\xAC", "", Cp437Trouble::kNotIn437, 0},
  };
  for (const auto& c : cases) {
    // The text is shown as UTF-8 so that a failure message can be read whatever set the case is
    // in.
    SCOPED_TRACE(std::string(CodePageName(c.page)) + " " +
                 CodePageToUtf8(c.page, c.text));
    std::string out;
    // No case expects 99, so a failure that forgets to report its position is caught. After a
    // success the value is not looked at.
    size_t bad = 99;
    Cp437Trouble trouble = Cp437Trouble::kNone;
    EXPECT_EQ(ToCp437(c.page, c.text, &out, &bad, &trouble),
              c.trouble == Cp437Trouble::kNone);
    // Checked for failures too: what was converted before the bad byte stays in the output, "A"
    // for the 850 text "A\xB5".
    EXPECT_EQ(out, c.cp437);
    EXPECT_EQ(trouble, c.trouble);
    if (c.trouble != Cp437Trouble::kNone) {
      EXPECT_EQ(bad, c.bad);
    }
  }
}

// Every upper-half byte of each one-byte set against iconv: the character
// it is, and where 437 has that character, the 437 byte of the same glyph.
TEST(CodePagesTest, EachByteIsTheCharacterIconvSaysAndKeepsItsGlyph) {
  if (!Works("command -v iconv")) {
    GTEST_SKIP() << "iconv is missing: the tables are not checked against it";
  }
  // The set and the name iconv knows it by. 437 is in the list as well, where each byte has to
  // come back as itself.
  const struct {
    CodePage page;
    const char* iconvName;
  } pages[] = {{CodePage::k850, "CP850"},
               {CodePage::k852, "CP852"},
               {CodePage::k1252, "CP1252"},
               {CodePage::kIso8859_1, "ISO-8859-1"},
               {CodePage::k437, "CP437"}};
  TempDir dir;
  for (const auto& p : pages) {
    SCOPED_TRACE(p.iconvName);
    // One byte a line; -c leaves out a byte the set has no character for.
    std::string lines;
    // Gives 128 lines of one byte each. A line end is the same byte in all these sets, so when
    // iconv drops a byte its line stays, only empty, and the lines still count off the bytes from
    // 0x80 up.
    for (int b = 0x80; b < 0x100; ++b) {
      lines += static_cast<char>(b);
      lines += '\n';
    }
    dir.Write("bytes", lines);
    std::string utf8;
    // Some iconv builds answer 1 for the bytes -c left out.
    int code = RunIn(dir.path(),
                     std::string("iconv -c -f ") + p.iconvName +
                         " -t UTF-8 bytes 2>/dev/null",
                     &utf8);
    ASSERT_TRUE(code == 0 || code == 1) << code;
    size_t at = 0;
    for (int b = 0x80; b < 0x100; ++b) {
      size_t end = utf8.find('\n', at);
      // Without this stop a missing line would make end + 1 wrap round to 0, and the search would
      // begin again at the first line.
      ASSERT_NE(end, std::string::npos) << b;
      std::string want = utf8.substr(at, end - at);
      at = end + 1;
      const std::string byte(1, static_cast<char>(b));
      std::string got = CodePageToUtf8(p.page, byte);
      // Where iconv had no character, the set's table must give U+FFFD, the replacement character,
      // whose UTF-8 form is these three bytes.
      EXPECT_EQ(got, want.empty() ? "\xEF\xBF\xBD" : want) << b;
      std::string cp437;
      size_t bad = 0;
      Cp437Trouble trouble;
      // A converted byte is turned back into UTF-8 and must be the character iconv named: 0xC9 in
      // 1252 becomes 0x90 in 437, and both are E-acute.
      if (ToCp437(p.page, byte, &cp437, &bad, &trouble)) {
        EXPECT_EQ(Cp437ToUtf8(cp437), want) << b;
      } else {
        // An empty line from iconv means the byte has no meaning in its own set. Otherwise the
        // character exists and 437 is what lacks it.
        EXPECT_EQ(trouble, want.empty() ? Cp437Trouble::kNotInPage
                                        : Cp437Trouble::kNotIn437)
            << b;
        // 437 has no byte for the character iconv named.
        std::string back;
        if (!want.empty()) {
          // Asks the general conversion as well, so that a byte is not refused when 437 does have
          // its character.
          EXPECT_FALSE(Utf8ToCp437(want, &back, nullptr)) << b;
        }
      }
    }
  }
}

}  // namespace
}  // namespace queldran::tool
