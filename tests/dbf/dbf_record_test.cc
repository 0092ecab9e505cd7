// Reading records forward, and the file operations failing underneath the
// validation and the reads.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbf_test_fixture.h"
#include "platform/io_errors.h"

namespace queldran::testing {
namespace {

const char kBeyondEof[] =
    "<< ERROR >> Program Error: Tried to read beyond eof: USERLOG.DBF\n";

std::string Named(const std::string& name) {
  DbfRecordBuilder r;
  r.Set("USER_NAME", name).Set("LOGONS", "42");
  return r.Bytes();
}

std::string Held(const RunState& rs) {
  return std::string(rs.dbfRecord.begin(), rs.dbfRecord.end());
}

class RecordTest : public DbfTest {
 protected:
  // A good file of `records` blank records with `bytes` placed at each of
  // the given offsets.
  void WriteWith(int records,
                 const std::vector<std::pair<size_t, std::string>>& placed) {
    std::string image = DbfImage(std::vector<DbfRecordBuilder>(records));
    for (const auto& [offset, bytes] : placed)
      image.replace(offset, 838, bytes);
    WriteRawFile(DbfPath(), image);
  }
  void Validate() { ASSERT_EQ(CountAndValidate().exitCode, -1) << Shown(); }
};

TEST_F(RecordTest, ReadsStartAtRecordOneAndTakeTheDeletionFlagAsItIs) {
  std::string deleted = Named("SECOND");
  deleted[0] = '*';
  WriteWith(
      3,
      {{4033, Named("NEVER READ")}, {4871, Named("FIRST")}, {5709, deleted}});
  Validate();
  EXPECT_EQ(rs.counters.dbfUserCount, 3);

  SeekDbfRecord(rs.Dbf(), 1);
  ReadDbfRecord(rs.Dbf());
  EXPECT_EQ(Held(rs), Named("FIRST"));
  ReadDbfRecord(rs.Dbf());
  EXPECT_EQ(Held(rs), deleted);

  // Only the end-of-file byte is left behind the last record.
  EXPECT_EQ(Run([&] { ReadDbfRecord(rs.Dbf()); }).exitCode, 4);
  EXPECT_NE(Shown().find(kBeyondEof), std::string::npos) << Shown();
}

TEST_F(RecordTest, SeeksBeyondSixteenBits) {
  WriteWith(101, {{87833, Named("HUNDRED")}});
  Validate();
  SeekDbfRecord(rs.Dbf(), 100);
  ReadDbfRecord(rs.Dbf());
  EXPECT_EQ(Held(rs), Named("HUNDRED"));
}

TEST_F(RecordTest, ReadsTheLastOfTwentyFiveThousand) {
  WriteSizedDbfFile(DbfPath(), 25000);
  {
    std::fstream f(DbfPath(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(20953195);
    f << Named("LAST");
  }
  Validate();
  EXPECT_EQ(rs.counters.dbfUserCount, 25000);
  SeekDbfRecord(rs.Dbf(), 24999);
  ReadDbfRecord(rs.Dbf());
  EXPECT_EQ(Held(rs), Named("LAST"));
}

TEST_F(RecordTest, FileCutShortAfterValidationEndsTheRun) {
  WriteWith(3, {{4871, Named("FIRST")}});
  Validate();
  std::filesystem::resize_file(DbfPath(), 5709 + 400);
  SeekDbfRecord(rs.Dbf(), 1);
  ReadDbfRecord(rs.Dbf());
  EXPECT_EQ(Held(rs), Named("FIRST"));
  EXPECT_EQ(Run([&] { ReadDbfRecord(rs.Dbf()); }).exitCode, 4);
  EXPECT_NE(Shown().find(kBeyondEof), std::string::npos) << Shown();
  EXPECT_EQ(rs.dbfFile, kNoFile);
}

// The records are read ahead in blocks; a block read that fails or ends
// early ends the run only at the first record it did not deliver whole,
// after every record before it was handed out as read.
struct ReadAheadCase {
  const char* name;
  int readCall;  // which block read fails, from 1 (a short one: the first)
  uint8_t ioError;
  uint32_t shortBytes;  // with ioError 0: the read moves only this many
  int wholeRecords;     // records handed out before the run ends
  const char* shown;
};

class ReadAheadTest : public RecordTest,
                      public ::testing::WithParamInterface<ReadAheadCase> {};

TEST_P(ReadAheadTest, AFailureIsReportedAtTheRecordItBelongsTo) {
  const ReadAheadCase& c = GetParam();
  constexpr int kRecords = 200;  // more than one block
  std::vector<std::pair<size_t, std::string>> placed;
  for (int k = 1; k < kRecords; ++k) {
    placed.emplace_back(4033 + 838 * k, Named("USER " + std::to_string(k)));
  }
  WriteWith(kRecords, placed);
  Validate();
  SeekDbfRecord(rs.Dbf(), 1);
  int reads = 0;
  if (c.ioError == 0) {
    // The first block read is the next file call.
    env.FailCall(env.Calls().size() + 1, 0, c.shortBytes);
  } else {
    env.FailWhen([&](const FileCall& call) -> uint8_t {
      if (call.op != FileOp::kRead || call.name != "USERLOG.DBF") return 0;
      return ++reads == c.readCall ? c.ioError : 0;
    });
  }
  int n = 1;
  const Outcome out = Run([&] {
    for (; n < kRecords; ++n) {
      ReadDbfRecord(rs.Dbf());
      ASSERT_EQ(Held(rs), Named("USER " + std::to_string(n)));
    }
  });
  EXPECT_EQ(n - 1, c.wholeRecords);
  EXPECT_EQ(out.exitCode, 4);
  EXPECT_NE(Shown().find(std::string("<< ERROR >> ") + c.shown + "\n"),
            std::string::npos)
      << Shown();
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, ReadAheadTest,
    ::testing::Values(
        ReadAheadCase{"FirstBlockFails", 1, kIoHardwareFailure, 0, 0,
                      "unknown I/O error (162) filename: USERLOG.DBF"},
        ReadAheadCase{"SecondBlockFails", 2, kIoAccessDenied, 0, 78,
                      "File access denied: USERLOG.DBF"},
        ReadAheadCase{"FirstBlockEndsInRecordEleven", 1, 0, 838 * 10 + 5, 10,
                      "Program Error: Tried to read beyond eof: USERLOG.DBF"},
        ReadAheadCase{"FirstBlockEndsAtRecordEleven", 1, 0, 838 * 10, 10,
                      "Program Error: Tried to read beyond eof: USERLOG.DBF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RecordTest, CloseReleasesTheHandle) {
  WriteWith(2, {});
  Validate();
  CloseDbf(rs.Dbf());
  EXPECT_EQ(rs.dbfFile, kNoFile);
  EXPECT_EQ(Shown().find("ERROR"), std::string::npos);
}

// ---- Failures of the file operations ------------------------------------

enum class Step { kValidate, kSeek, kRead, kClose };

struct FaultCase {
  const char* name;
  Step step;
  int call;  // which file call of the step fails, from 1
  uint8_t ioError;
  uint32_t shortBytes;  // with ioError 0: the read moves only this many
  int exitCode;
  const char* shown;         // the fatal message, or "" for none
  const char* runtimeError;  // the start of the unchecked failure's text
};

class FaultTest : public RecordTest,
                  public ::testing::WithParamInterface<FaultCase> {};

// ValidateDbf makes its calls in this order: open, size, the main header,
// then descriptors 1 to 125.
TEST_P(FaultTest, EndsAsExpected) {
  const FaultCase& c = GetParam();
  WriteWith(3, {});
  if (c.step != Step::kValidate) {
    Validate();
    if (c.step == Step::kRead) SeekDbfRecord(rs.Dbf(), 1);
  }
  env.FailCall(env.Calls().size() + c.call, c.ioError, c.shortBytes);
  Outcome out = Run([&] {
    switch (c.step) {
      case Step::kValidate:
        ValidateDbf(rs.Dbf(), rs.Log());
        break;
      case Step::kSeek:
        SeekDbfRecord(rs.Dbf(), 1);
        break;
      case Step::kRead:
        ReadDbfRecord(rs.Dbf());
        break;
      case Step::kClose:
        CloseDbf(rs.Dbf());
        break;
    }
  });
  EXPECT_EQ(out.exitCode, c.exitCode);
  EXPECT_EQ(out.runtimeError.rfind(c.runtimeError, 0), 0u) << out.runtimeError;
  if (*c.shown != '\0') {
    EXPECT_NE(Shown().find(std::string("<< ERROR >> ") + c.shown + "\n"),
              std::string::npos)
        << Shown();
  } else {
    EXPECT_EQ(Shown().find("ERROR"), std::string::npos) << Shown();
  }
  if (c.step == Step::kClose) {
    EXPECT_EQ(rs.dbfFile, kNoFile);
  }
}

const char kEof[] = "Program Error: Tried to read beyond eof: USERLOG.DBF";

INSTANTIATE_TEST_SUITE_P(
    Calls, FaultTest,
    ::testing::Values(
        FaultCase{"OpenDenied", Step::kValidate, 1, kIoAccessDenied, 0, 4,
                  "File access denied: USERLOG.DBF", ""},
        FaultCase{"OpenNotFound", Step::kValidate, 1, kIoFileNotFound, 0, 4,
                  "File: USERLOG.DBF not found", ""},
        FaultCase{"SizeFails", Step::kValidate, 2, kIoHardwareFailure, 0, 162,
                  "", "Runtime error 162 at "},
        FaultCase{"MainHeaderFails", Step::kValidate, 3, kIoBadHandle, 0, 6, "",
                  "Runtime error 6 at "},
        FaultCase{"MainHeaderShort", Step::kValidate, 3, 0, 31, 100, "",
                  "Runtime error 100 at "},
        FaultCase{"FirstDescriptorFails", Step::kValidate, 4,
                  kIoHardwareFailure, 0, 4,
                  "unknown I/O error (162) filename: USERLOG.DBF", ""},
        FaultCase{"LastDescriptorShort", Step::kValidate, 128, 0, 31, 4, kEof,
                  ""},
        FaultCase{"SeekFails", Step::kSeek, 1, kIoBadHandle, 0, 4,
                  "File handle error", ""},
        FaultCase{"ReadFails", Step::kRead, 1, kIoAccessDenied, 0, 4,
                  "File access denied: USERLOG.DBF", ""},
        FaultCase{"ReadShort", Step::kRead, 1, 0, 837, 4, kEof, ""},
        FaultCase{"CloseFails", Step::kClose, 1, kIoHardwareFailure, 0, 4,
                  "unknown I/O error (162) filename: USERLOG.DBF", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace queldran::testing
