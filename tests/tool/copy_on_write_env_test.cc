// The Env preview runs the importer through: every call answers as the
// board's own Env answers it on a copy of the board, and the board itself
// never changes.
#include "copy_on_write_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/host_env.h"
#include "platform/io_errors.h"
#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

namespace fs = std::filesystem;

// What a sequence of calls answered, in order: result codes and bytes.
using Trace = std::vector<std::string>;

// The whole of a file as `env` shows it, or its open error.
std::string Shown(Env& env, const std::string& name) {
  FileHandle f = kNoFile;
  // A failed open is returned as text rather than asserted, so a missing file becomes one more
  // answer in the trace that both environments have to give alike.
  if (uint8_t err = env.OpenFile(name, OpenMode::kRead, &f)) {
    return "open " + std::to_string(err);
  }
  std::string bytes;
  uint8_t buffer[64];
  // A successful read of zero bytes marks the end of the file. The count starts at 1 only to let
  // the loop run the first time.
  for (uint32_t got = 1; got > 0;) {
    if (uint8_t err = env.ReadFile(f, buffer, sizeof buffer, &got)) {
      // The error is put after the bytes already read, so the trace shows where reading stopped,
      // and the break still goes through CloseFile.
      bytes += "<read " + std::to_string(err) + ">";
      break;
    }
    bytes.append(reinterpret_cast<char*>(buffer), got);
  }
  env.CloseFile(f);
  return bytes;
}

// Hands back the result code alone. The count of bytes written is dropped, so what really landed
// in the file is seen by a later Shown.
uint8_t Put(Env& env, FileHandle f, const std::string& bytes) {
  uint32_t put = 0;
  return env.WriteFile(f, reinterpret_cast<const uint8_t*>(bytes.data()),
                       static_cast<uint32_t>(bytes.size()), &put);
}

// The calls of a case run twice, once through the copies and once on a real twin, so they must be
// repeatable and touch files only through the Env they are given.
struct Case {
  const char* what;
  std::function<void(Env&, Trace&)> calls;
};

void Add(Trace& t, uint8_t err) { t.push_back(std::to_string(err)); }

const Case kCases[] = {
    {"a file written where it was opened for reading and writing",
     [](Env& e, Trace& t) {
       FileHandle f = kNoFile;
       Add(t, e.OpenFile("USERS", OpenMode::kReadWrite, &f));
       uint8_t b[2];
       uint32_t got = 0;
       Add(t, e.ReadFile(f, b, 2, &got));
       // This first write comes after a read on the same handle, so the copy has to take over the
       // position as well as the bytes. With one position for both, XY replaces 23 and the cut to
       // 5 leaves 01XY4.
       Add(t, Put(e, f, "XY"));
       Add(t, e.TruncateFile(f, 5));
       Add(t, e.SyncFile(f));
       Add(t, e.CloseFile(f));
       t.push_back(Shown(e, "users"));
     }},
    {"a log opened for writing at its end",
     [](Env& e, Trace& t) {
       FileHandle f = kNoFile;
       Add(t, e.OpenFile("LOG", OpenMode::kWrite, &f));
       uint64_t size = 0;
       Add(t, e.FileSize(f, &size));
       // Moving to the reported size makes the write an append: nine bytes of old lines, then
       // +new. The size therefore has to be right before a copy exists.
       Add(t, e.SeekFile(f, size));
       uint8_t b[1];
       uint32_t got = 0;
       Add(t, e.ReadFile(f, b, 1, &got));  // a file for writing only
       Add(t, Put(e, f, "+new"));
       Add(t, e.CloseFile(f));
       t.push_back(Shown(e, "LOG"));
     }},
    {"creates: new, over a file, in a missing directory, over a directory",
     [](Env& e, Trace& t) {
       FileHandle f = kNoFile;
       Add(t, e.CreateNewFile("USERS", &f));
       Add(t, e.CreateNewFile("FRESH", &f));
       Add(t, Put(e, f, "fresh"));
       Add(t, e.CloseFile(f));
       // Created and closed without a write, so the Shown of USERS below tells whether the old ten
       // digits are gone on both sides.
       Add(t, e.CreateFile("USERS", &f));
       Add(t, e.CloseFile(f));
       Add(t, e.CreateFile("NODIR/X", &f));
       Add(t, e.CreateFile("SUB", &f));
       Add(t, e.CreateNewFile("SUB/IN", &f));
       Add(t, e.CloseFile(f));
       t.push_back(Shown(e, "FRESH") + "|" + Shown(e, "USERS") + "|" +
                   Shown(e, "sub/in"));
       // FRESH is never on the board itself, so a search has to look at the new files too.
       t.push_back(std::to_string(e.FindFirst("FRESH")));
     }},
    {"erases and moves",
     [](Env& e, Trace& t) {
       Add(t, e.EraseFile("GONE"));
       Add(t, e.EraseFile("SUB"));
       Add(t, e.EraseFile("LOG"));
       // The second erase must fail or succeed as on the twin, although the board still holds LOG:
       // the layer has to remember what was erased.
       Add(t, e.EraseFile("LOG"));
       t.push_back(std::to_string(e.FindFirst("LOG")));
       t.push_back(Shown(e, "LOG"));
       // From here on the board's own directory no longer matches what the calls should see. Each
       // later move has to start from the names as the earlier ones left them.
       Add(t, e.RenameFile("USERS", "SUB/USERS"));
       Add(t, e.RenameFile("SUB/USERS", "SUB/IN"));
       Add(t, e.RenameFile("GONE", "ELSEWHERE"));
       Add(t, e.ReplaceFile("SUB/IN", "SUB"));
       Add(t, e.ReplaceFile("SUB/IN", "SUB/USERS"));
       Add(t, e.ReplaceFile("SUB/USERS", "NODIR/USERS"));
       t.push_back(Shown(e, "USERS") + "|" + Shown(e, "SUB/USERS") + "|" +
                   Shown(e, "SUB/IN"));
       bool link = true;
       Add(t, e.IsLink("SUB/USERS", &link));
       Add(t, e.IsLink("USERS", &link));
     }},
    {"opens that fail as on the board",
     [](Env& e, Trace& t) {
       FileHandle f = kNoFile;
       Add(t, e.OpenFile("GONE", OpenMode::kReadWrite, &f));
       Add(t, e.OpenFile("SUB", OpenMode::kReadWrite, &f));
       Add(t, e.OpenFile("NODIR/X", OpenMode::kWrite, &f));
       Add(t, e.OpenFile("USERS", OpenMode::kRead, &f));
       Add(t, Put(e, f, "no"));
       Add(t, e.TruncateFile(f, 0));
       Add(t, e.CloseFile(f));
       // Closing a handle twice is part of the comparison, so the layer must give the same code
       // for a handle that is no longer open.
       Add(t, e.CloseFile(f));
     }},
    {"locks, where the directory is there and where it is not",
     [](Env& e, Trace& t) {
       FileHandle f = kNoFile;
       uint32_t holder = 0;
       Add(t, e.LockFile("SUB/LOCK", &f, &holder));
       Add(t, e.CloseFile(f));
       Add(t, e.LockFile("NODIR/LOCK", &f, &holder));
     }},
};

// The cases count on these names: SUB exists because a file is written in it, while NODIR, GONE
// and FRESH are not there at the start.
void MakeBoard(const TempDir& d) {
  d.Write("USERS", "0123456789");
  d.Write("LOG", "old lines");
  d.Write("SUB/IN", "inside");
}

TEST(CopyOnWriteEnvTest, AnswersAsTheBoardAndLeavesItAsItWas) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Both directories are made anew for each case, so no case sees what an earlier one changed.
    // The twin takes the real writes that the board must not show.
    TempDir board, same;
    MakeBoard(board);
    MakeBoard(same);
    const std::vector<std::string> before = board.List();
    const std::string users = board.Read("USERS"), log = board.Read("LOG");

    std::unique_ptr<Env> boardEnv = NewHostEnv(board.path());
    MemEnv scratch;
    Trace viaCopies, onTheBoard;
    {
      // The inner scope destroys the layer before the open files of scratch are counted, so a
      // handle still open there afterwards is a leak.
      tool::CopyOnWriteEnv copies(*boardEnv, scratch);
      c.calls(copies, viaCopies);
      EXPECT_EQ(copies.CopyFailure(), "");
    }
    std::unique_ptr<Env> sameEnv = NewHostEnv(same.path());
    c.calls(*sameEnv, onTheBoard);

    EXPECT_EQ(viaCopies, onTheBoard);
    // The list catches names added or removed; the reads after it catch changed contents under the
    // same name.
    EXPECT_EQ(board.List(), before);
    EXPECT_EQ(board.Read("USERS"), users);
    EXPECT_EQ(board.Read("LOG"), log);
    EXPECT_EQ(board.Read("SUB/IN"), "inside");
    EXPECT_EQ(scratch.OpenCount(), 0);
  }
}

// A file only read is read where it lies: no copy is made of it.
TEST(CopyOnWriteEnvTest, AFileOnlyReadIsNotCopied) {
  TempDir board;
  MakeBoard(board);
  std::unique_ptr<Env> boardEnv = NewHostEnv(board.path());
  MemEnv scratch;
  tool::CopyOnWriteEnv copies(*boardEnv, scratch);
  FileHandle f = kNoFile;
  // Opened for writing too, which shows that the mode alone starts no copy.
  ASSERT_EQ(copies.OpenFile("USERS", OpenMode::kReadWrite, &f), kIoOk);
  uint8_t b[4];
  uint32_t got = 0;
  ASSERT_EQ(copies.ReadFile(f, b, 4, &got), kIoOk);
  EXPECT_EQ(got, 4u);
  ASSERT_EQ(copies.CloseFile(f), kIoOk);
  EXPECT_FALSE(scratch.FindFirst("*"));
}

// A board that cannot be read while the run reads it is named, with the
// error, so that what the run said then is not passed off as a prediction.
TEST(CopyOnWriteEnvTest, AFailedReadOfTheBoardIsNamed) {
  struct Fault {
    FileOp op;
    bool write;  // reached by a write (the copy), else by a read
  };
  // A read can fail in a plain read or while the copy is being made, and the open can fail when
  // the first write goes back to the board for the copy.
  for (const Fault& fault : {Fault{FileOp::kRead, false},
                             Fault{FileOp::kRead, true},
                             Fault{FileOp::kOpen, true}}) {
    TempDir board;
    MakeBoard(board);
    TestEnv boardEnv(board.path());
    MemEnv scratch;
    tool::CopyOnWriteEnv copies(boardEnv, scratch);
    FileHandle f = kNoFile;
    ASSERT_EQ(copies.OpenFile("USERS", OpenMode::kReadWrite, &f), kIoOk);
    // Set only after the file is open, so the open above succeeds and the fault meets the call
    // under test.
    boardEnv.FailWhen([&](const FileCall& call) -> uint8_t {
      return call.op == fault.op ? kIoHardwareFailure : 0;
    });
    uint8_t b[4];
    uint32_t got = 0;
    const uint8_t err =
        fault.write ? Put(copies, f, "x") : copies.ReadFile(f, b, 4, &got);
    EXPECT_EQ(err, kIoHardwareFailure);
    EXPECT_EQ(copies.CopyFailure(), "USERS");
    EXPECT_EQ(copies.CopyFailureError(), kIoHardwareFailure);
    // The fault is lifted before the close, so that closing is not disturbed by it.
    boardEnv.FailWhen([](const FileCall&) -> uint8_t { return 0; });
    copies.CloseFile(f);
    EXPECT_EQ(board.Read("USERS"), "0123456789");
  }
}

}  // namespace
}  // namespace queldran::testing
