/*
 * Checks the DOS name helpers without touching a file or the real environment. Variables reach the
 * drive map through a lookup function, and the map with a working directory then turns a DOS name
 * into a host folder and the part still to be resolved below it. The other tests cover matching,
 * case folding and the bytes a name may hold. Most cases sit in tables, with the name printed on
 * failure to identify the row.
 */
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/io_errors.h"

namespace queldran::testing {
namespace {

TEST(DriveMapTest, TakesOneVariablePerLetterAndIgnoresEmptyOnes) {
  const std::map<std::string, std::string> vars = {
      {"QUELDRAN_DRIVE_C", "/srv/dos/c"},
      {"QUELDRAN_DRIVE_D", ""},           // set but empty: no mapping
      {"QUELDRAN_DRIVE_e", "/lower"},     // only upper-case names count
      {"QUELDRAN_DRIVE_Z", "relative/z"},
  };
  // The lookup answers null for a missing variable and "" for an empty one, and neither maps a
  // drive. Letter E stays unmapped because the map asks for QUELDRAN_DRIVE_E, which the lower-case
  // entry does not match.
  DriveMap map = DriveMap::FromVariables([&](const std::string& name) {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  });
  ASSERT_NE(map.Folder('C'), nullptr);
  EXPECT_EQ(*map.Folder('C'), "/srv/dos/c");
  ASSERT_NE(map.Folder('c'), nullptr);  // either case of the letter
  EXPECT_EQ(*map.Folder('c'), "/srv/dos/c");
  EXPECT_EQ(map.Folder('D'), nullptr);
  EXPECT_EQ(map.Folder('E'), nullptr);
  ASSERT_NE(map.Folder('Z'), nullptr);
  EXPECT_EQ(map.Folder('1'), nullptr);
  EXPECT_EQ(DriveMap::VariableName('q'), "QUELDRAN_DRIVE_Q");
}

TEST(DriveMapTest, NamesStartAtTheirDrivesFolder) {
  DriveMap map;
  map.Map('C', "/srv/dos/c");
  map.Map('R', "rel/r");
  struct Case {
    const char* name;
    uint8_t result;
    const char* start;
    const char* rest;
  };
  // Only the letter and colon are taken off, so the rest keeps its leading separator and spelling.
  // R's relative folder is joined to the working directory: "/home/sysop/board" and "rel/r" give
  // "/home/sysop/board/rel/r".
  const Case cases[] = {
      {"C:\\TBBS\\USERLOG.BBS", kIoOk, "/srv/dos/c", "\\TBBS\\USERLOG.BBS"},
      {"c:/tbbs/", kIoOk, "/srv/dos/c", "/tbbs/"},
      {"C:USERLOG.BBS", kIoOk, "/srv/dos/c", "USERLOG.BBS"},  // drive root
      {"C:", kIoOk, "/srv/dos/c", ""},
      {"R:\\X", kIoOk, "/home/sysop/board/rel/r", "\\X"},  // from the working dir
      {"D:\\TBBS\\", kIoInvalidDrive, "", "D:\\TBBS\\"},
      {"\\TBBS\\X", kIoOk, "/", "\\TBBS\\X"},
      {"TBBS\\X", kIoOk, "/home/sysop/board", "TBBS\\X"},
      {"1:\\X", kIoOk, "/home/sysop/board", "1:\\X"},  // no letter, no drive
  };
  for (const Case& c : cases) {
    // The seed shows that a failure clears the start: drive D must leave "", not "unchanged",
    // while the rest holds the whole name.
    std::string start = "unchanged";
    std::string_view rest;
    EXPECT_EQ(StartOfDosName(map, "/home/sysop/board", c.name, &start, &rest),
              c.result)
        << c.name;
    EXPECT_EQ(start, c.start) << c.name;
    EXPECT_EQ(rest, c.rest) << c.name;
  }
  map.Map('C', "");  // unmapped again
  std::string start;
  std::string_view rest;
  EXPECT_EQ(StartOfDosName(map, ".", "C:\\X", &start, &rest), kIoInvalidDrive);
}

TEST(DosNamesTest, WildcardsAndCaseFoldKnowOnlyAsciiLetters) {
  EXPECT_TRUE(WildcardMatch("*.*", "userlog"));
  EXPECT_TRUE(WildcardMatch("USERLOG.*", "userlog"));
  EXPECT_TRUE(WildcardMatch("U?ERLOG.BBS", "userlog.bbs"));
  EXPECT_FALSE(WildcardMatch("*.BAK", "userlog.bbs"));
  EXPECT_TRUE(EqualIgnoringCase("Userlog.Bbs", "USERLOG.BBS"));
  EXPECT_FALSE(EqualIgnoringCase("\x84", "\x8E"));  // a and A umlaut
  EXPECT_TRUE(HasDriveLetter("z:"));
  EXPECT_FALSE(HasDriveLetter(":\\"));
  EXPECT_FALSE(HasDriveLetter("CC:"));
}

// What each host lets a name hold: a NUL nowhere; on Windows also none of
// the bytes it reserves, and a colon only as a drive's.
TEST(DosNamesTest, NameBytesFitTheHostsRules) {
  struct Case {
    // A std::string keeps its length past a NUL, where a const char* would end at it.
    // "USER\0LOG.BBS" is 4 + 1 + 7 = 12 bytes.
    std::string name;
    bool posix, windows;
  };
  // Literals such as "\x81" "BER.LOG" are split because a hex escape takes every hex digit that
  // follows, and B and E are hex digits.
  const Case cases[] = {
      {"USERLOG.BBS", true, true},
      {"C:\\TBBS\\USERLOG.BBS", true, true},
      {"c:TBBS/", true, true},
      {"", true, true},
      {"\x81" "BER.LOG", true, true},  // code page 437 letters are letters
      {std::string("USERLOG.BBS\0", 12), false, false},
      {std::string("USER\0LOG.BBS", 12), false, false},
      {std::string("\0", 1), false, false},
      {"A<B", true, false}, {"A>B", true, false}, {"A\"B", true, false},
      {"A|B", true, false}, {"A?B", true, false}, {"A*B", true, false},
      {"A\x01" "B", true, false}, {"A\x1F" "B", true, false},
      {"\tLOG", true, false},
      {"USERLOG.BBS:STREAM", true, false},
      {"C:\\X:Y", true, false},
      {"1:X", true, false},  // no drive letter, so no drive's colon
      {":X", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameBytesFit(c.name, NameRules::kPosix), c.posix) << c.name;
    EXPECT_EQ(NameBytesFit(c.name, NameRules::kWindows), c.windows) << c.name;
  }
}

}  // namespace
}  // namespace queldran::testing
