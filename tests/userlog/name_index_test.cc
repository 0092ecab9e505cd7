#include "userlog/name_index.h"

#include <algorithm>
#include <bit>

#include "board_fixture.h"
#include "driver/driver.h"
#include "userlog/userlog_file.h"

namespace queldran::testing {
namespace {

// The sum of a name's bytes, each weighted by its position, kept to 16
// bits: a weak hash that many names share, which the cases below build
// names around to show that the index tells them apart all the same.
uint16_t WeightedSum(std::string_view name) {
  uint16_t h = 0;
  for (size_t p = 1; p <= name.size(); ++p) {
    h = static_cast<uint16_t>(h + p * static_cast<uint8_t>(name[p - 1]));
  }
  return h;
}

// Names of capital letters, of the length of `name`, that begin as `name`
// does up to `at` and fall in bucket `bucket` of the index, in order, until
// `out` holds n: names made as an attack on the index would make them.
// The hash is taken a letter at a time, so a shared beginning is hashed
// once.
void NamesOfBucket(std::string& name, size_t at, uint32_t hash,
                   uint16_t bucket, size_t n, std::vector<std::string>& out) {
  for (char c = 'A'; c <= 'Z' && out.size() < n; ++c) {
    name[at] = c;
    const uint32_t next = NameHashStep(hash, static_cast<uint8_t>(c));
    if (at + 1 < name.size()) {
      NamesOfBucket(name, at + 1, next, bucket, n, out);
    } else if (NameHashBucket(next) == bucket) {
      out.push_back(name);
    }
  }
}

// n names of six letters after "CRAFTED " that share the bucket of the
// first of them.
std::vector<std::string> NamesOfOneBucket(size_t n) {
  std::string name = "CRAFTED AAAAAA";
  uint32_t hash = kNameHashStart;
  for (size_t p = 0; p < 8; ++p) {
    hash = NameHashStep(hash, static_cast<uint8_t>(name[p]));
  }
  std::vector<std::string> names;
  NamesOfBucket(name, 8, hash, NameBucket(name), n, names);
  return names;
}

// The most name comparisons one lookup, addition or removal may make in a
// tree of n entries: its height, which a balanced tree keeps below
// 1.45 log2(n + 2), is less than this bound.
uint64_t Bound(size_t n) { return 2 * std::bit_width(n + 1); }

class NameIndexTest : public BoardTest {
 protected:
  void Open(const std::vector<std::string>& names) {
    dir.Write("USERLOG.BBS", UserFile(names));
    rs->counters.bbsUserCount = static_cast<uint16_t>(names.size());
    OpenUserFile(*rs);
  }
  int Build() {
    return ExitOf([&] { IndexUserFile(*rs); });
  }
};

TEST_F(NameIndexTest, RefusesADuplicateNamingTheLaterRecord) {
  struct Case {
    std::vector<std::string> names;
    const char* message;
  };
  const Case cases[] = {
      {{"SYSOP", "A", "B", "A"}, "Duplicate user in USERLOG.BBS: user #3"},
      {{"SYSOP", "", "B", ""}, "Duplicate user in USERLOG.BBS: user #3"},
  };
  for (const Case& c : cases) {
    rs = std::make_unique<RunState>(env);
    SetMode(true, false);
    Open(c.names);
    EXPECT_EQ(Build(), 6);
    EXPECT_NE(env.Stderr().find(c.message), std::string::npos) << env.Stderr();
  }
}

TEST_F(NameIndexTest, FindsTheFirstMatchAmongNamesOfOneSum) {
  // "AD" and "CC" share a sum (65 + 2*68 = 67 + 2*67 = 201).
  ASSERT_EQ(WeightedSum("AD"), WeightedSum("CC"));
  ASSERT_EQ(WeightedSum("AD"), WeightedSum("EB"));
  SetMode(true, false);
  Open({"SYSOP", "AD", "CC", "JOHN SMITH"});
  ASSERT_EQ(Build(), -1);
  EXPECT_EQ(rs->nameIndex.count, 4);
  EXPECT_EQ(FindName(rs->nameIndex, "AD"), 1);
  EXPECT_EQ(FindName(rs->nameIndex, "CC"), 2);
  EXPECT_EQ(FindName(rs->nameIndex, "EB"), -1);
  EXPECT_EQ(FindName(rs->nameIndex, "SYSOP"), 0);
  // Looked up as the builder stores names: upper-cased.
  EXPECT_EQ(FindName(rs->nameIndex, "john smith"), 3);
}

// Names built to share one weighted sum (one added to a byte and taken
// from the next, twice over, leaves the sum as it was) are kept apart all
// the same: each is found as its own record, a further name of that sum
// is not found, and a second copy is a duplicate.
TEST_F(NameIndexTest, ManyNamesOfOneSumAreEachFound) {
  std::vector<std::string> names = {"SYSOP"};
  const std::string stem = "MMMMMMMMMMMMMMMM";
  for (int k = 0; names.size() < 2001; ++k) {
    std::string name = stem;
    int rest = k;
    for (int g = 0; g < 4; ++g, rest /= 7) {
      const int v = rest % 7 - 3;
      name[4 * g] = static_cast<char>(name[4 * g] + v);
      name[4 * g + 1] = static_cast<char>(name[4 * g + 1] - v);
      name[4 * g + 2] = static_cast<char>(name[4 * g + 2] - v);
      name[4 * g + 3] = static_cast<char>(name[4 * g + 3] + v);
    }
    ASSERT_EQ(WeightedSum(name), WeightedSum(stem));
    names.push_back(name);
  }
  SetMode(true, true);
  Open(names);
  ASSERT_EQ(Build(), -1) << env.Stderr();
  for (size_t i = 1; i < names.size(); ++i) {
    ASSERT_EQ(FindName(rs->nameIndex, Pstr<30>(names[i])),
              static_cast<int16_t>(i))
        << names[i];
  }
  std::string other = stem;
  other[0] = static_cast<char>(other[0] + 5);  // outside the names above
  other[1] = static_cast<char>(other[1] - 5);
  other[2] = static_cast<char>(other[2] - 5);
  other[3] = static_cast<char>(other[3] + 5);
  ASSERT_EQ(WeightedSum(other), WeightedSum(stem));
  EXPECT_EQ(FindName(rs->nameIndex, Pstr<30>(other)), -1);

  rs = std::make_unique<RunState>(env);
  SetMode(true, true);
  names.push_back(names[1000]);
  Open(names);
  EXPECT_EQ(Build(), 6);
  EXPECT_NE(env.Stderr().find("Duplicate user in USERLOG.BBS: user #2001"),
            std::string::npos);
}

// Names made to share one bucket of the index cost each lookup, addition
// and rename a number of name comparisons that grows with the logarithm of
// their count: a chain of the bucket would cost half the count on average
// for a name it holds, and the whole count for one it does not.
TEST_F(NameIndexTest, NamesOfOneBucketCostFewComparisons) {
  const size_t n = 1500;
  std::vector<std::string> crafted = NamesOfOneBucket(n + 300);
  ASSERT_EQ(crafted.size(), n + 300);
  for (const std::string& name : crafted) {
    ASSERT_EQ(NameBucket(name), NameBucket(crafted[0])) << name;
  }
  std::vector<std::string> names = {"SYSOP"};
  names.insert(names.end(), crafted.begin(), crafted.begin() + n);
  SetMode(true, false);
  Open(names);
  ASSERT_EQ(Build(), -1) << env.Stderr();
  const uint64_t bound = Bound(names.size());
  // Each record is looked up as a duplicate, then added.
  EXPECT_LE(rs->nameIndex.comparisons, 2 * bound * names.size());

  NameIndex& index = rs->nameIndex;
  for (size_t i = 1; i < names.size(); ++i) {
    index.comparisons = 0;
    ASSERT_EQ(FindName(index, Pstr<30>(names[i])), static_cast<int16_t>(i));
    ASSERT_LE(index.comparisons, bound) << names[i];
  }
  for (size_t i = n; i < n + 100; ++i) {
    index.comparisons = 0;
    ASSERT_EQ(FindName(index, Pstr<30>(crafted[i])), -1);
    ASSERT_LE(index.comparisons, bound) << crafted[i];
  }
  // Renames take each record out of its place and put it in another.
  for (size_t i = 0; i < 100; ++i) {
    index.comparisons = 0;
    RenameEntry(index, static_cast<uint16_t>(1 + i),
                Pstr<30>(crafted[n + 100 + i]));
    ASSERT_LE(index.comparisons, 2 * bound);
  }
  // Additions go in among them.
  for (size_t i = 0; i < 100; ++i) {
    index.comparisons = 0;
    AddName(index, Pstr<30>(crafted[n + 200 + i]));
    ASSERT_LE(index.comparisons, bound);
  }
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_EQ(FindName(index, Pstr<30>(crafted[n + 100 + i])),
              static_cast<int16_t>(1 + i));
    EXPECT_EQ(FindName(index, Pstr<30>(crafted[i])), -1);
    EXPECT_EQ(FindName(index, Pstr<30>(crafted[n + 200 + i])),
              static_cast<int16_t>(names.size() + i));
  }
  EXPECT_EQ(FindName(index, "SYSOP"), 0);
}

// Additions and renames in any order, among names of one bucket and a few
// of others, with names that two records hold at once: after every step
// each name finds the first record in record order that holds it, as a
// scan of the records would.
TEST_F(NameIndexTest, LookupsAgreeWithAScanThroughAnyAdditionsAndRenames) {
  std::vector<std::string> pool = NamesOfOneBucket(40);
  pool.insert(pool.end(), {"ANN", "BOB", "CARL", "DORA"});
  SetMode(true, false);
  Open({"SYSOP"});
  ASSERT_EQ(Build(), -1);
  NameIndex& index = rs->nameIndex;
  std::vector<std::string> records = {"SYSOP"};
  uint32_t state = 2024;
  auto next = [&](uint32_t below) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % below;
  };
  for (int step = 0; step < 4000; ++step) {
    const std::string& name = pool[next(static_cast<uint32_t>(pool.size()))];
    if (records.size() < 400 && next(3) == 0) {
      AddName(index, Pstr<30>(name));
      records.push_back(name);
    } else {
      const uint16_t r = static_cast<uint16_t>(
          next(static_cast<uint32_t>(records.size())));
      RenameEntry(index, r, Pstr<30>(name));
      records[r] = name;
    }
    ASSERT_EQ(index.count, records.size());
    for (const std::string& probe : pool) {
      const auto at = std::find(records.begin(), records.end(), probe);
      const int16_t expected =
          at == records.end() ? -1
                              : static_cast<int16_t>(at - records.begin());
      ASSERT_EQ(FindName(index, Pstr<30>(probe)), expected)
          << "step " << step << ", " << probe;
    }
  }
}

// The names are read into a block of the build's own: the user record
// buffer, which the record operations fill, is not touched.
TEST_F(NameIndexTest, TheBuildLeavesTheRecordBufferAlone) {
  SetMode(true, false);
  Open({"SYSOP", "A", "JANE DOE"});
  rs->userlogRecord.fill(0xEE);
  ASSERT_EQ(Build(), -1);
  UserlogRecord untouched;
  untouched.fill(0xEE);
  EXPECT_EQ(rs->userlogRecord, untouched);
}

TEST_F(NameIndexTest, OverwriteModeIndexesOnlyTheSysop) {
  SetMode(false, false, true);
  Open({"SYSOP", "A", "B"});
  ASSERT_EQ(Build(), -1);
  EXPECT_EQ(rs->nameIndex.count, 1);
  EXPECT_EQ(FindName(rs->nameIndex, "A"), -1);
}

TEST_F(NameIndexTest, EmptyUserFileLeavesTheIndexEmpty) {
  SetMode(true, false);
  Open({});
  ASSERT_EQ(Build(), -1);
  EXPECT_EQ(rs->nameIndex.count, 0);
  EXPECT_EQ(FindName(rs->nameIndex, ""), -1);
}

TEST_F(NameIndexTest, ThirtyCharacterNamesAreFoundAgain) {
  const std::string name30(30, 'N');
  std::string record = NamedRecord(name30);  // its NUL stands in byte 30
  dir.Write("USERLOG.BBS", NamedRecord("SYSOP") + record);
  rs->counters.bbsUserCount = 2;
  SetMode(true, true);
  OpenUserFile(*rs);
  ASSERT_EQ(Build(), -1);
  EXPECT_EQ(FindName(rs->nameIndex, Pstr<30>(name30)), 1);
}

TEST_F(NameIndexTest, RenamedEntryIsFoundUnderItsNewNameOnly) {
  SetMode(true, false);
  Open({"SYSOP", "OLD", "OTHER"});
  ASSERT_EQ(Build(), -1);
  RenameEntry(rs->nameIndex, 1, "NEW");
  EXPECT_EQ(FindName(rs->nameIndex, "NEW"), 1);
  EXPECT_EQ(FindName(rs->nameIndex, "OLD"), -1);
  EXPECT_EQ(FindName(rs->nameIndex, "OTHER"), 2);
}

TEST_F(NameIndexTest, NameReadFailuresCarryTheirTags) {
  SetMode(true, false);
  Open({"SYSOP", "A"});
  rs->counters.bbsUserCount = 3;  // one record more than the file holds
  EXPECT_EQ(Build(), 4);
  EXPECT_NE(env.Stderr().find(
                "<< ERROR >> Program Error: Tried to read beyond eof: "
                "USERLOG.BBS 8"),
            std::string::npos)
      << env.Stderr();
}

// The names are read many records at a time.  A read that fails or ends
// early stops the build only at the first record whose name it did not
// deliver: the records before it are indexed and checked first, so a
// duplicate among them is what the run reports.
TEST_F(NameIndexTest, ABlockReadEndsTheBuildAtTheRecordItBelongsTo) {
  struct Case {
    const char* name;
    int duplicateAt;      // record repeating record 1's name; 0 for none
    uint8_t ioError;      // of the second block read; 0: it is short
    uint32_t shortBytes;  // with ioError 0: the bytes it delivers
    int exitCode;
    const char* message;
    int indexed;  // entries in the index when the build ends
  };
  const Case cases[] = {
      {"second block fails", 0, 162, 0, 4,
       "<< ERROR >> unknown I/O error (162) filename: USERLOG.BBS 8", 128},
      {"second block ends in record 138", 0, 0, 10 * 512 + 29, 4,
       "<< ERROR >> Program Error: Tried to read beyond eof: USERLOG.BBS 8",
       138},
      {"second block ends after record 138's name", 0, 0, 10 * 512 + 30, 4,
       "<< ERROR >> Program Error: Tried to read beyond eof: USERLOG.BBS 8",
       139},
      {"a duplicate before the short end", 135, 0, 10 * 512 + 29, 6,
       "<< ERROR >> Duplicate user in USERLOG.BBS: user #135", 135},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rs = std::make_unique<RunState>(env);
    SetMode(true, false);
    std::vector<std::string> names = {"SYSOP"};
    for (int i = 1; i < 300; ++i) {
      names.push_back(i == c.duplicateAt ? "USER 1"
                                         : "USER " + std::to_string(i));
    }
    Open(names);
    int reads = 0;
    env.FailWhen([&](const FileCall& call) -> uint8_t {
      if (call.op != FileOp::kRead || ++reads != 2) return 0;
      return c.ioError;
    });
    if (c.ioError == 0) {
      // Open, then seek and read of the first block, then the second
      // block's seek: its read is the call after those.
      env.FailCall(env.Calls().size() + 4, 0, c.shortBytes);
    }
    EXPECT_EQ(Build(), c.exitCode);
    EXPECT_NE(env.Stderr().find(c.message), std::string::npos) << env.Stderr();
    EXPECT_EQ(rs->nameIndex.count, c.indexed);
    env.FailWhen(nullptr);
    if (rs->userlogFile != kNoFile) CloseUserlog(rs->UserFile());
  }
}

}  // namespace
}  // namespace queldran::testing
