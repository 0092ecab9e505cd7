// export, then queldran in update mode: the user file comes back byte for
// byte for every user whose values the table can carry, and export names
// the users for whom it cannot, with the values that would change.
#include <functional>

#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// Sends boards of generated or hand-changed users through export and import, then compares the
// 512-byte user records before and after. ExportAndImport keeps the order the tests rely on: the
// board first, then the table made from it, then the import, after which USERLOG.BBS holds the
// result that After or dir.Read fetches. kEdges and kLosses hold changes on either side of what
// the table can carry, and UsersChangedBy turns either list into a board with case k at record k +
// 1. Record 0 is the sysop, whom the import leaves alone, so the checks by record start at 1.
class RoundTripTest : public ToolTest {
 protected:
  // Exports the board to USERLOG.DBF and imports it again in update mode;
  // `raw` keeps the dates that are no calendar dates and the bytes after a
  // text's NUL, which a table read by queldran alone carries back.
  ToolResult ExportAndImport(const std::vector<UserlogRecord>& users,
                             const std::string& config = "MODE=UPDATE\r\n",
                             bool raw = true) {
    Board(users, config);
    std::vector<std::string> args = {"export", "--force", "USERLOG.BBS",
                                     "USERLOG.DBF"};
    // The option goes in at index 1, right behind the word export and before --force and the file
    // names.
    if (raw) args.insert(args.begin() + 1, "--raw");
    ToolResult r = Tool(args);
    // EXPECT rather than ASSERT: gtest's fatal assertions return without a value, which a function
    // returning ToolResult does not allow. A failed export is therefore still followed by the
    // import.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Import(), 0) << dir.Read("ERROR.LOG");
    return r;
  }
  UserlogRecord After(size_t k) {
    UserlogRecord r;
    // Record k fills bytes 512 * k to 512 * k + 511, so record 2 starts at byte 1024. The file
    // must hold more than k records: copy throws std::out_of_range when the start lies past the
    // end.
    dir.Read("USERLOG.BBS").copy(reinterpret_cast<char*>(r.data()), 512,
                                 512 * k);
    return r;
  }
};

TEST_F(RoundTripTest, VariedUserFileComesBackByteForByte) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    std::vector<UserlogRecord> users = UserMaker(seed).Board(300);
    ToolResult r = ExportAndImport(users);
    EXPECT_EQ(r.err, "") << "seed " << seed;
    EXPECT_EQ(dir.Read("USERLOG.BBS"), UserFileOf(users)) << "seed " << seed;
    // Every user was found and rewritten, none refused or warned about.
    std::string log = dir.Read("ERROR.LOG");
    // 299 of the 300, because record 0, the sysop, is not imported.
    EXPECT_NE(log.find("Totals: 0 records APPENDED, 299 records UPDATED."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Warning"), std::string::npos) << log;
    // Emptied so that the searches for the next seed see the text of its own run and cannot match
    // this one's totals.
    dir.Write("ERROR.LOG", "");
  }
}

TEST_F(RoundTripTest, PointersTakenFromTheTableAreTheUsersOwn) {
  std::vector<UserlogRecord> users = UserMaker(7).Board(50);
  // The config argument replaces the default text instead of adding to it, so MODE=UPDATE has to
  // be given again.
  ExportAndImport(users, "MODE=UPDATE\r\nOVERWRITE_POINTERS=TRUE\r\n");
  EXPECT_EQ(dir.Read("USERLOG.BBS"), UserFileOf(users));
}

using Change = std::function<void(UserlogRecord&)>;

// Fills the whole name area, the name and text_61 together, so the caller puts the NULs between
// them into the string. A short area is padded with blanks and a longer one is cut at
// kNameAreaSize.
void SetName(UserlogRecord& u, const std::string& area) {
  std::string a = area;
  a.resize(kNameAreaSize, ' ');
  a.copy(reinterpret_cast<char*>(u.data()), kNameAreaSize);
}

// Pads with NULs where SetName pads with blanks, so an empty string clears the whole address area.
void SetAddress(UserlogRecord& u, const std::string& area) {
  std::string a = area;
  a.resize(kAddressAreaSize, '\0');
  a.copy(reinterpret_cast<char*>(u.data() + kAddressAreaOffset),
         kAddressAreaSize);
}

// Overwrites stamp k with its five bytes in the order month, day, year, hour, minute; {12, 31, 99,
// 23, 59} is one minute to midnight on the last day of the year 99. The index is not checked, so k
// must name a stamp the record has.
void SetStamp(UserlogRecord& u, int k, std::array<uint8_t, 5> v) {
  std::copy(v.begin(), v.end(), u.data() + kStampsOffset + kStampSize * k);
}

struct EdgeCase {
  const char* what;
  Change change;
};

// Each at an edge of what the table carries: all come back exactly.
const EdgeCase kEdges[] = {
    {"byte values at 255",
     [](UserlogRecord& u) {
       for (uint16_t at : {kPrivOffset, kTermNullsOffset, kTWidthOffset,
                           kTimeLimitOffset, kCallLimitOffset,
                           kCallTodayOffset}) {
         u[at] = 255;
       }
     }},
    {"16-bit values at their limits",
     [](UserlogRecord& u) {
       for (uint16_t at : {kLogonsOffset, kLMsgReadOffset, kNetCreditOffset,
                           kNetDebitOffset, kBc0LHrsOffset, kLotHrsOffset,
                           kBc0RHrsOffset, kPtr133Offset, kAgedCubbyOffset}) {
         PutWord(u, at, 65535);
       }
       // 1440 minutes are a full day, the highest value carried; kLosses has 1441 as the first
       // that is not.
       PutWord(u, kMinsLimitOffset, 1440);
       PutWord(u, kMinsTodayOffset, 1440);
       for (int g = 0; g < kBcGroupCount; ++g) {
         PutWord(u, static_cast<uint16_t>(kBcGroupsOffset + kBcGroupStep * g),
                 65535);
       }
     }},
    {"32-bit values at the ends of ten digits",
     [](UserlogRecord& u) {
       PutLong(u, kNum304Offset, 2147483647);
       // With its minus sign this takes ten characters, as 2147483647 does without one. One less,
       // -1000000000, needs eleven and stands in kLosses.
       PutLong(u, kNum314Offset, -999999999);
       PutLong(u, kNum324Offset, -1);
       PutLong(u, kNum371Offset, 0);
       PutLong(u, kUlPtrOffset, -999999999);
     }},
    {"pagelen 9", [](UserlogRecord& u) { u[kPagelenOffset] = 9; }},
    {"pagelen 10", [](UserlogRecord& u) { u[kPagelenOffset] = 10; }},
    {"pagelen 11", [](UserlogRecord& u) { u[kPagelenOffset] = 11; }},
    {"pagelen 254", [](UserlogRecord& u) { u[kPagelenOffset] = 254; }},
    {"minutes at their limits",
     [](UserlogRecord& u) {
       // This minutes byte goes up to 99, with 100 a case in kLosses, while the other minutes here
       // are set to 59.
       u[kBc0LMinsOffset] = 99;
       u[kLotMinsOffset] = 59;
       u[kBc0RMinsOffset] = 59;
       for (int g = 0; g < kBcGroupCount; ++g) {
         u[kBcGroupsOffset + kBcGroupStep * g + kBcMinutesDelta] = 59;
       }
     }},
    {"protocols 11, expert level 3",
     [](UserlogRecord& u) {
       u[kUpProtoOffset] = 11;
       u[kDownProtoOffset] = 11;
       u[kExpertLvlOffset] = 3;
     }},
    {"every ruled bit set",
     [](UserlogRecord& u) {
       // 0x4B is bits 0, 1, 3 and 6, and 0x7F is bits 0 to 6. The bits left out here, such as 0x04
       // of bits_62 and 0x80 of bits_72, are ones the table has no field for, and setting them is
       // a loss case.
       u[kBits62Offset] = 0x4B;
       u[kBits72Offset] = 0x7F;
       u[kBits238Offset] = 0xC0;
       // mep_fse takes bits 5 and 6, so its value 2 is 0x40. Setting both bits, 0x60, would make
       // it 3, which does not come back.
       u[kBits242Offset] = 0xD2;  // flag_467, mep_fse 2, mep_point, style 2
       u[kBits246Offset] = 0x03;
     }},
    {"every ruled bit clear",
     [](UserlogRecord& u) {
       for (uint16_t at : {kBits62Offset, kBits72Offset, kBits238Offset,
                           kBits242Offset, kBits246Offset}) {
         u[at] = 0;
       }
     }},
    {"A-flags all set, none, mixed",
     [](UserlogRecord& u) {
       u[kA1FlagsOffset] = 0xFF;
       u[kA2FlagsOffset] = 0x00;
       u[kA3FlagsOffset] = 0x5A;
       u[kA4FlagsOffset] = 0x81;
     }},
    {"stamps and dates at their limits, and empty",
     [](UserlogRecord& u) {
       SetStamp(u, 0, {12, 31, 99, 23, 59});
       SetStamp(u, 1, {0, 0, 0, 0, 0});
       SetStamp(u, 2, {0, 0, 0, 14, 5});  // a time without a date
       SetStamp(u, 3, {1, 15, 0, 0, 0});  // the year 2000
       u[kDate468Offset] = 0;
       u[kDate468Offset + 1] = 0;
       u[kDate468Offset + 2] = 0;
       u[kDate830Offset] = 12;
       u[kDate830Offset + 1] = 31;
       u[kDate830Offset + 2] = 80;
     }},
    {"name and text_61 of 30 characters, cut at 49",
     [](UserlogRecord& u) {
       // The name takes bytes 0 to 29 and its NUL byte 30, the 18 letters of text_61 bytes 31 to
       // 48, and the last NUL byte 49.
       SetName(u, std::string(30, 'N') + '\0' + std::string(18, 't') + '\0');
     }},
    {"short name without text_61",
     [](UserlogRecord& u) { SetName(u, std::string("ABCD\0\0", 6)); }},
    {"seven address lines of 30, cut as the builder cuts them",
     [](UserlogRecord& u) {
       std::string a;
       // Four full lines with their NULs take 4 * 31 = 124 bytes, so the line "5" starts at byte
       // 124 and the lines after it are empty.
       for (char c : {'1', '2', '3', '4'}) a += std::string(30, c) + '\0';
       a += std::string("5\0\0", 3);
       SetAddress(u, a);
     }},
    {"no address at all", [](UserlogRecord& u) { SetAddress(u, ""); }},
    {"text_384 of 63 characters",
     [](UserlogRecord& u) {
       std::string t(63, 'q');
       t.copy(reinterpret_cast<char*>(u.data() + kText384Offset), 63);
       // The text uses every byte up to the last of its 64, which must stay NUL to end it.
       u[kText384Offset + 63] = 0;
     }},
    {"raw characters: NULs, blanks, 255",
     [](UserlogRecord& u) {
       // The length has to be given: the literal starts with a NUL, and without the 8 the string
       // would be empty.
       std::string t("\0 \xFF\0x  \0", 8);
       t.copy(reinterpret_cast<char*>(u.data() + kText91Offset), 8);
       u[kText128HeadOffset] = 0;
       u[kText275LastOffset] = 0xFF;
       u[kChar478Offset] = 0;
     }},
};

// The sysop, then one user per case, each changed as its case says.
template <typename Case, size_t N>
std::vector<UserlogRecord> UsersChangedBy(uint32_t seed, const Case (&cases)[N]) {
  // One maker supplies every user in order, so the same seed and list of cases give the same board
  // again.
  UserMaker maker(seed);
  std::vector<UserlogRecord> users = {maker.Make("SYSOP")};
  for (size_t k = 0; k < N; ++k) {
    // The sysop already holds index 0, which puts case k at record k + 1. The tests look the cases
    // up by that shift, so nothing else may be added in between.
    UserlogRecord u = maker.Make(maker.NameNumber(k + 1));
    cases[k].change(u);
    users.push_back(u);
  }
  return users;
}

TEST_F(RoundTripTest, EdgeValuesComeBackExactly) {
  std::vector<UserlogRecord> users = UsersChangedBy(11, kEdges);
  ToolResult r = ExportAndImport(users);
  EXPECT_EQ(r.err, "");
  for (size_t k = 0; k < std::size(kEdges); ++k) {
    // Compared record by record, not as a whole file, so that a failure names the case it belongs
    // to.
    EXPECT_EQ(Bytes(After(k + 1)), Bytes(users[k + 1])) << kEdges[k].what;
  }
}

// The changed text must be the first field named after "would change " in the warning, because the
// test searches for the two joined together.
struct LossCase {
  const char* what;
  Change change;
  const char* changed;  // as export names it
};

// What a table cannot carry: export names it, and the import does change
// it.
const LossCase kLosses[] = {
    {"a bit of bits_62 that no flag rules",
     [](UserlogRecord& u) { u[kBits62Offset] |= 0x04; }, "bits_62"},
    {"bit 7 of bits_72", [](UserlogRecord& u) { u[kBits72Offset] |= 0x80; },
     "bits_72"},
    {"bits 2-3 of bits_242",
     [](UserlogRecord& u) { u[kBits242Offset] |= 0x0C; }, "bits_242"},
    {"mep_fse 3", [](UserlogRecord& u) { u[kBits242Offset] |= 0x60; },
     "bits_242"},
    {"expert_lvl 4", [](UserlogRecord& u) { u[kExpertLvlOffset] = 4; },
     "expert_lvl"},
    {"pagelen 255", [](UserlogRecord& u) { u[kPagelenOffset] = 255; },
     "pagelen"},
    {"up_proto 12", [](UserlogRecord& u) { u[kUpProtoOffset] = 12; },
     "up_proto"},
    {"mins_limit 1441",
     [](UserlogRecord& u) { PutWord(u, kMinsLimitOffset, 1441); },
     "mins_limit"},
    {"bc0_l_mins 100", [](UserlogRecord& u) { u[kBc0LMinsOffset] = 100; },
     "bc0_l_mins"},
    {"num_304 below ten digits",
     [](UserlogRecord& u) { PutLong(u, kNum304Offset, -1000000000); },
     "num_304"},
    {"a stamp in month 13", [](UserlogRecord& u) { SetStamp(u, 4, {13, 1, 95, 0, 0}); },
     "stamps"},
    {"text_384 ending in a blank",
     [](UserlogRecord& u) {
       std::string t("ab \0", 4);
       t.copy(reinterpret_cast<char*>(u.data() + kText384Offset), 4);
     },
     "text_384"},
    {"an address line ending in a blank",
     [](UserlogRecord& u) { SetAddress(u, std::string("12 HIGH ST \0", 12)); },
     "address_area"},
    {"bytes other than blanks after text_61",
     [](UserlogRecord& u) { u[kNameAreaSize - 1] = 'z'; }, "name_area"},
};

TEST_F(RoundTripTest, WhatTheTableCannotCarryIsNamedAndDoesChange) {
  std::vector<UserlogRecord> users = UsersChangedBy(12, kLosses);
  ToolResult r = ExportAndImport(users);
  std::vector<std::string> warnings = Lines(r.err);
  // One warning line per case, in record order, and none for the sysop. It must be an ASSERT,
  // since the loop indexes warnings by case number.
  ASSERT_EQ(warnings.size(), std::size(kLosses)) << r.err;
  for (size_t k = 0; k < std::size(kLosses); ++k) {
    // The " (" after the number keeps record 1 from matching the line of record 10.
    EXPECT_NE(warnings[k].find("user record " + std::to_string(k + 1) + " ("),
              std::string::npos)
        << warnings[k];
    EXPECT_NE(warnings[k].find(std::string("would change ") +
                               kLosses[k].changed),
              std::string::npos)
        << kLosses[k].what << ": " << warnings[k];
    // The other half of the claim: the record really does differ after the import, so the warning
    // was no false alarm.
    EXPECT_NE(Bytes(After(k + 1)), Bytes(users[k + 1])) << kLosses[k].what;
  }
  EXPECT_NE(r.out.find(std::to_string(std::size(kLosses)) +
                       " would not come back exactly"),
            std::string::npos)
      << r.out;
}

// A name the update could not look up as the table holds it (here with
// lower-case letters) gets no OLD_NAME: the record is left alone, and no
// other user, such as the one with the upper-case name, is hit instead.
TEST_F(RoundTripTest, NameTheUpdateCannotFindIsLeftAlone) {
  UserMaker maker(13);
  std::vector<UserlogRecord> users = {maker.Make("SYSOP"), maker.Make("Bob"),
                                      maker.Make("BOB")};
  ToolResult r = ExportAndImport(users);
  EXPECT_EQ(r.err, "");
  // The whole file is compared, which covers both the skipped Bob and the BOB that a lookup
  // ignoring case could have hit.
  EXPECT_EQ(dir.Read("USERLOG.BBS"), UserFileOf(users));
  EXPECT_NE(dir.Read("ERROR.LOG").find("dbf record #1, OLD_NAME is blank"),
            std::string::npos);
}

// The same through the programs as a sysop runs them.
TEST_F(RoundTripTest, ThroughTheBuiltPrograms) {
  std::vector<UserlogRecord> users = UserMaker(21).Board(40);
  Board(users);
  std::string output;
  ASSERT_EQ(RunIn(dir.path(),
                  std::string("'") + QUELDRAN_TOOL_BINARY +
                      "' export --raw USERLOG.BBS USERLOG.DBF",
                  &output),
            0)
      << output;
  // Input comes from /dev/null, so the program finds end of file at once and cannot wait for a
  // key.
  ASSERT_EQ(RunIn(dir.path(),
                  std::string("'") + QUELDRAN_BINARY + "' </dev/null", &output),
            0)
      << output;
  EXPECT_EQ(dir.Read("USERLOG.BBS"), UserFileOf(users));
}

// Without --raw, export writes what every dBase reader reads right: over
// users of random bytes (dates that are no calendar dates, texts with NULs
// in them) each user either comes back exactly or is named, with the
// fields written for the other readers.
TEST_F(RoundTripTest, DefaultExportNamesEveryUserThatWouldNotComeBack) {
  std::vector<UserlogRecord> users = UserMaker(4).Board(200);
  ToolResult r = ExportAndImport(users, "MODE=UPDATE\r\n", /*raw=*/false);
  std::string back = dir.Read("USERLOG.BBS");
  // Equal sizes keep every substr in the loop within the file; a start past the end would throw.
  ASSERT_EQ(back.size(), UserFileOf(users).size());
  size_t named = 0, changed = 0;
  for (size_t k = 1; k < users.size(); ++k) {
    bool same = back.substr(512 * k, 512) == Bytes(users[k]);
    bool warned = r.err.find("user record " + std::to_string(k) + " (") !=
                  std::string::npos;
    EXPECT_TRUE(same || warned) << "user record " << k << " changed unnamed";
    named += warned;
    changed += !same;
  }
  // Without at least one changed user, the checks in the loop would pass without having tested
  // anything.
  EXPECT_GT(changed, 0u);
  // The loop has shown that no changed user goes unnamed, so equal counts also mean that no user
  // is named needlessly.
  EXPECT_EQ(named, changed);
  EXPECT_NE(r.err.find("is no calendar date: written blank"),
            std::string::npos);
  EXPECT_NE(r.err.find("the bytes after its NUL are left out"),
            std::string::npos);
  // Every D field of the table is blank or a calendar date.
  DbfTable t;
  std::string problem;
  ASSERT_EQ(ReadDbfTable(env, "USERLOG.DBF", &t, &problem), 0);
  for (const DbfRecord& rec : t.records) {
    for (const DbfField& f : DbfFields()) {
      if (f.type != 'D') continue;
      std::string v = DbfFieldValue(rec, f);
      // Blank dates are allowed, and must be passed over here because std::stoi throws on an empty
      // string.
      if (v.empty()) continue;
      int y = std::stoi(v.substr(0, 4)), m = std::stoi(v.substr(4, 2)),
          d = std::stoi(v.substr(6, 2));
      // February stands at its leap-year length, and the check below takes one day off in other
      // years: 2000 divides by 400 and keeps 29, 1900 does not and gets 28.
      static const int kDays[] = {31, 29, 31, 30, 31, 30,
                                  31, 31, 30, 31, 30, 31};
      bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
      // Must stop the test on a bad month, since m - 1 is the index into kDays on the next line.
      ASSERT_TRUE(m >= 1 && m <= 12) << v;
      EXPECT_TRUE(d >= 1 && d <= kDays[m - 1] - (m == 2 && !leap ? 1 : 0))
          << f.name << " " << v;
    }
    for (const DbfField& f : DbfFields()) {
      if (f.type == 'C') {
        EXPECT_EQ(DbfFieldBytes(rec, f).find('\0'), std::string::npos)
            << f.name;
      }
    }
  }
}

}  // namespace
}  // namespace queldran::testing
