// What a run did to the user file, found record by record from two files
// read a few records at a time: the same changes as from the bytes whole,
// however the files' reads are cut, and each told before the files are
// read to their ends.
#include "user_diff.h"

#include <sstream>

#include "piece_env.h"
#include "platform/io_errors.h"
#include "platform/mem_env.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

// Every change as its JSON line, then the totals.
std::string Told(const tool::UserDiff& diff) {
  std::ostringstream out;
  size_t updated = 0, appended = 0, removed = 0;
  // The list form keeps only the unchanged count and the tail flag beside its changes, so the
  // other three totals are counted here, each comparison adding 0 or 1.
  for (const tool::UserChange& c : diff.changes) {
    tool::WriteUserChange(out, c, /*json=*/true);
    updated += c.kind == tool::UserChange::Kind::kUpdated;
    appended += c.kind == tool::UserChange::Kind::kAppended;
    removed += c.kind == tool::UserChange::Kind::kRemoved;
  }
  out << updated << " " << appended << " " << removed << " " << diff.unchanged
      << " " << diff.tailChanged << "\n";
  return out.str();
}

// Takes the JSON lines already gathered by the callback and adds the totals line in the same order
// and spacing as the form above, because the two texts are compared as strings.
std::string Told(const tool::UserDiffTotals& totals, const std::string& each) {
  std::ostringstream out;
  out << each << totals.updated << " " << totals.appended << " "
      << totals.removed << " " << totals.unchanged << " "
      << totals.tailChanged << "\n";
  return out.str();
}

// Each case is diffed once from whole strings, and that text is the yardstick for the record
// readers under several read limits.
TEST(UserDiffTest, ReadsAlikeHoweverTheFilesComeInPieces) {
  UserMaker maker(5);
  const std::string users = UserFileOf(maker.Board(140));
  std::string changed = users;
  // XOR with a nonzero value is sure to change the byte whatever the seed gave, so exactly records
  // 3 and 77 differ.
  changed[3 * kUserlogRecordLength + 70] ^= 0x21;
  changed[77 * kUserlogRecordLength + 2] ^= 0x01;
  // A second Board call starts again at SYSOP and the same names, but the generator has moved on.
  // These nine records follow the 140, giving 149.
  const std::string more = changed + UserFileOf(maker.Board(9));
  const struct {
    const char* what;
    std::string before, after;
    bool fresh;
  } cases[] = {
      {"the same", users, users, false},
      {"two updated", users, changed, false},
      {"updated and appended", users, more, false},
      {"a fresh file, shorter", more, users.substr(0, 30 * 512), true},
      {"a fresh file, longer", users, more, true},
      {"tails that differ", users + std::string(100, 'x'),
       changed + std::string(300, 'y'), false},
      {"tails alike", users + "tail", users + "tail", false},
      {"no file before", "", more, false},
  };
  for (const auto& c : cases) {
    const std::string whole =
        Told(tool::DiffUserFiles(c.before, c.after, c.fresh));
    // Limits of 511 and 513 end reads just short of and just past a 512-byte record, so records
    // are split at shifting places.
    for (uint32_t limit : {0u, 1u, 511u, 513u, 70000u}) {
      SCOPED_TRACE(std::string(c.what) + ", reads of " +
                   std::to_string(limit));
      MemEnv files;
      // With no bytes before, the file is not made at all; the reader must then act as for an
      // empty file and report no error.
      if (!c.before.empty()) files.PutFile("BEFORE.BBS", c.before);
      files.PutFile("AFTER.BBS", c.after);
      PieceEnv env(files, limit);
      tool::UserRecordReader before(env, "BEFORE.BBS");
      tool::UserRecordReader after(env, "AFTER.BBS");
      EXPECT_EQ(tool::SameUserBytes(before, after), c.before == c.after);
      // The comparison above has moved both readers on, so without rewinding the diff would not
      // start at record 0.
      before.Rewind();
      after.Rewind();
      std::ostringstream each;
      const tool::UserDiffTotals totals = tool::DiffUserRecords(
          before, after, c.fresh, [&each](const tool::UserChange& change) {
            tool::WriteUserChange(each, change, /*json=*/true);
          });
      EXPECT_EQ(before.error(), kIoOk);
      EXPECT_EQ(after.error(), kIoOk);
      EXPECT_EQ(Told(totals, each.str()), whole);
    }
  }
}

TEST(UserDiffTest, EachChangeIsToldBeforeTheFilesAreReadWhole) {
  UserMaker maker(9);
  const std::string users = UserFileOf(maker.Board(600));
  std::string changed = users;
  // One change sits in the first piece and one in the very last record, so the two callbacks mark
  // the start and the end of the reading.
  changed[1 * kUserlogRecordLength + 300] ^= 0x04;
  changed[599 * kUserlogRecordLength + 300] ^= 0x04;
  MemEnv files;
  files.PutFile("BEFORE.BBS", users);
  files.PutFile("AFTER.BBS", changed);
  PieceEnv env(files);
  tool::UserRecordReader before(env, "BEFORE.BBS");
  tool::UserRecordReader after(env, "AFTER.BBS");
  const uint64_t piece =
      tool::UserRecordReader::kPieceRecords * kUserlogRecordLength;
  std::vector<uint64_t> readWhenTold;
  const tool::UserDiffTotals totals = tool::DiffUserRecords(
      before, after, false, [&](const tool::UserChange&) {
        // Sampled inside the callback, this is what had been read from both files at the moment
        // the change was told.
        readWhenTold.push_back(env.BytesRead("BEFORE.BBS") +
                               env.BytesRead("AFTER.BBS"));
      });
  EXPECT_EQ(totals.updated, 2u);
  EXPECT_EQ(totals.unchanged, 598u);
  ASSERT_EQ(readWhenTold.size(), 2u);
  // The first change is told with a piece of each file read, of 300 KB.
  EXPECT_EQ(readWhenTold[0], 2 * piece);
  // Record 599 is the last of 600, so both files have been read to their ends by then: 2 * 600 *
  // 512 = 614400 bytes.
  EXPECT_EQ(readWhenTold[1], 2 * users.size());
  EXPECT_LE(env.LargestRead(), piece);
}

TEST(UserDiffTest, AReadErrorStopsTheComparisonAndIsTold) {
  UserMaker maker(3);
  const std::string users = UserFileOf(maker.Board(200));
  MemEnv files;
  files.PutFile("BEFORE.BBS", users);
  files.PutFile("AFTER.BBS", users);
  TestEnv env(files);
  // Only reads of the second file fail; every other call returns 0 and goes through, so the first
  // reader has records while the second has none.
  env.FailWhen([](const FileCall& call) -> uint8_t {
    return call.op == FileOp::kRead && call.name == "AFTER.BBS"
               ? kIoHardwareFailure
               : 0;
  });
  tool::UserRecordReader before(env, "BEFORE.BBS");
  tool::UserRecordReader after(env, "AFTER.BBS");
  size_t told = 0;
  tool::DiffUserRecords(before, after, false,
                        [&told](const tool::UserChange&) { ++told; });
  // The two files hold the same bytes, so a change could only come from treating the failed read
  // as the end of the file.
  EXPECT_EQ(told, 0u) << "no user is taken for removed on a failed read";
  // The error stays with the reader whose file failed, which lets a caller name the right file.
  EXPECT_EQ(before.error(), kIoOk);
  EXPECT_EQ(after.error(), kIoHardwareFailure);
}

}  // namespace
}  // namespace queldran::testing
