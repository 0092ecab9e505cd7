// preview --diff and restore through the built programs on boards in every
// mode: the preview lists exactly what the real run then writes, user by
// user, and restore brings the board back after it, or refuses, changing
// nothing, where the backups no longer stand for the board.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>

#include <functional>
#include <map>

#include "e2e/e2e_board.h"
#include "tool_fixture.h"
#include "user_diff.h"

namespace queldran::testing {
namespace {

constexpr char kPointers[] = "\x05\x05\x05\x05\x05\x05\x05\x05";

std::string OldPointers() {
  std::string p;
  for (int i = 0; i < 16; ++i) p += kPointers;
  return p;
}

// Sets a file's modification time `seconds` from now.
void Touch(const TempDir& dir, const std::string& name, int seconds) {
  const time_t t = time(nullptr) + seconds;
  struct timespec times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir.File(name).c_str(), times, 0), 0) << name;
}

// Runs a program of the build in `dir`; standard output is returned in
// *out and standard error in *err.
int Program(const TempDir& dir, const std::string& binary,
            const std::string& args, const std::string& input,
            std::string* out, std::string* err) {
  dir.Write(".stdin", input);
  std::string rest;
  int code = RunIn(dir.path(), "('" + binary + "' " + args +
                                   " < .stdin > .stdout 2> .stderr)",
                   &rest);
  EXPECT_EQ(rest, "");
  *out = dir.Read(".stdout");
  *err = dir.Read(".stderr");
  return code;
}

std::vector<std::string> JsonLines(const std::string& out) {
  std::vector<std::string> lines;
  for (const std::string& l : Lines(out)) {
    if (l.starts_with("{")) lines.push_back(l);
  }
  return lines;
}

struct BoardCase {
  const char* what;
  std::string config;
  std::vector<DbfRecordBuilder> table;  // after the placeholder record 0
  std::string keys;  // what queldran reads from its keyboard
  int exitCode;
  bool foreseen;  // preview foresees the run (no key stops it)
  std::function<void(const TempDir&)> afterRun;
  const char* refusal;  // restore's refusal, or "" when it puts back
  std::vector<std::string> someChanges;  // lines preview --diff --json has
};

// The users of the board before each run: each record the host's, with
// its own fill byte, so every byte a run rewrites shows.
std::string HostUsers() {
  return HostRecord("SYSOP", '\x01') + HostRecord("ALICE", '\x02') +
         HostRecord("BOB", '\x03') + HostRecord("CAROL", '\x04');
}

void LayOut(const TempDir& dir, const BoardCase& c) {
  dir.Write("USERLOG.BBS", HostUsers());
  dir.Write("USERLOG.PTR", OldPointers());
  std::vector<DbfRecordBuilder> table = {DbfRecordBuilder()};
  table.insert(table.end(), c.table.begin(), c.table.end());
  WriteDbfFile(dir.File("USERLOG.DBF"), table);
  dir.Write("QUELDRAN.CFG", c.config);
  // The lock that every earlier run left; each program here takes it as it
  // is, so that no file but those a run changes differs after preview.
  dir.Write("QUELDRAN.LCK", "");
}

// Every file of the board but the programs' redirected streams.
std::map<std::string, std::string> Files(const TempDir& dir) {
  std::map<std::string, std::string> files;
  for (const std::string& name : dir.List()) {
    if (!name.starts_with(".")) files[name] = dir.Read(name);
  }
  return files;
}

TEST(BeforeAfterTest, PreviewForeseesTheRunAndRestoreUndoesIt) {
  const auto none = [](const TempDir&) {};
  const BoardCase cases[] = {
      {"update with renames", "MODE=UPDATE\r\n",
       {TableRecord("ALICE", "ALICIA", "7"), TableRecord("BOB", "BOB", "9"),
        TableRecord("NOBODY", "DAVE")},
       "", 0, true, none, "",
       {"{\"record\":1,\"name\":\"ALICIA\",\"change\":\"updated\",\"fields\":[{"
        "\"field\":\"name\",\"old\":\"ALICE\",\"new\":\"ALICIA\"}"}},
      {"appends", "MODE=APPEND\r\n",
       {TableRecord("", "DAVE", "1"), TableRecord("", "ALICE", "2"),
        TableRecord("", "ERIN")},
       "", 0, true, none, "",
       {"{\"record\":4,\"name\":\"DAVE\",\"change\":\"appended\",\"fields\":[{"
        "\"field\":\"name\",\"new\":\"DAVE\"},"}},
      {"updates and appends", "MODE=UPDATE\r\nMODE=APPEND\r\n",
       {TableRecord("BOB", "ROBERT", "3"), TableRecord("", "DAVE")},
       "", 0, true, none, "", {}},
      {"an overwrite run", "MODE=OVERWRITE\r\n",
       {TableRecord("", "DAVE", "4"), TableRecord("", "ERIN")}, "", 0, true,
       none, "",
       {"{\"record\":1,\"name\":\"ALICE\",\"change\":\"removed\","
        "\"fields\":[]}",
        "{\"record\":3,\"name\":\"CAROL\",\"change\":\"removed\","
        "\"fields\":[]}"}},
      // The key is read before the second record: one append is made.
      {"a run stopped part way", "MODE=APPEND\r\n",
       {TableRecord("", "DAVE"), TableRecord("", "ERIN")},
       std::string(5, 'k') + "\x1b", 9, false, none, "", {}},
      {"a stale backup", "MODE=UPDATE\r\n", {TableRecord("BOB", "BOB", "5")},
       "", 0, true,
       [](const TempDir& d) {
         Touch(d, "ULOGBBS.BAK", -3600);
         Touch(d, "ULOGPTR.BAK", -3600);
       },
       "it is an earlier run's backup", {}},
      {"a user file changed since", "MODE=UPDATE\r\n",
       {TableRecord("BOB", "BOB", "5")}, "", 0, true,
       [](const TempDir& d) {
         std::string u = d.Read("USERLOG.BBS");
         u[1023] = 'h';  // the host wrote to BOB's record
         d.Write("USERLOG.BBS", u);
         Touch(d, "USERLOG.BBS", 3600);
       },
       "the host has been running since", {}},
      // The same board again at once, with a table that is not there: the
      // run stops before its backups, most likely within the same second.
      {"a run that changed nothing, right after", "MODE=UPDATE\r\n",
       {TableRecord("BOB", "BOB", "5")}, "", 0, true,
       [](const TempDir& d) {
         d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nDBF_USERLOG=GONE.DBF\r\n");
         std::string out, err;
         EXPECT_EQ(Program(d, QUELDRAN_BINARY, "", "", &out, &err), 1) << err;
       },
       "the last run changed nothing", {}},
  };
  for (const BoardCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    LayOut(dir, c);
    const std::string users = HostUsers();
    const auto before = Files(dir);

    std::string out, err;
    ASSERT_EQ(Program(dir, QUELDRAN_TOOL_BINARY, "preview --diff --json", "",
                      &out, &err),
              0)
        << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(Files(dir), before) << "preview changes nothing";
    const std::vector<std::string> foreseen = JsonLines(out);
    for (const std::string& line : c.someChanges) {
      bool found = false;
      for (const std::string& l : foreseen) {
        found = found || l.starts_with(line);
      }
      EXPECT_TRUE(found) << line << "\n" << out;
    }

    EXPECT_EQ(Program(dir, QUELDRAN_BINARY, "", c.keys, &out, &err),
              c.exitCode)
        << err;
    const auto afterRun = Files(dir);
    ASSERT_NE(afterRun.at("USERLOG.BBS"), users);
    if (c.foreseen) {
      // What the run wrote, compared as preview compares.
      tool::UserDiff diff = tool::DiffUserFiles(
          users, afterRun.at("USERLOG.BBS"),
          c.config.find("OVERWRITE") != std::string::npos);
      std::ostringstream written;
      for (const tool::UserChange& change : diff.changes) {
        tool::WriteUserChange(written, change, /*json=*/true);
      }
      EXPECT_EQ(foreseen, Lines(written.str()));
    }

    c.afterRun(dir);
    const auto beforeRestore = Files(dir);
    int code = Program(dir, QUELDRAN_TOOL_BINARY, "restore", "", &out, &err);
    if (*c.refusal != '\0') {
      EXPECT_EQ(code, 1);
      EXPECT_NE(err.find(c.refusal), std::string::npos) << err;
      EXPECT_EQ(Lines(err).size(), 1u) << err;
      EXPECT_EQ(out, "");
      EXPECT_EQ(Files(dir), beforeRestore) << "a refusal changes nothing";
      code = Program(dir, QUELDRAN_TOOL_BINARY, "restore --force", "", &out,
                     &err);
    }
    ASSERT_EQ(code, 0) << err;
    EXPECT_EQ(err, "");
    EXPECT_EQ(dir.Read("USERLOG.BBS"), users);
    EXPECT_EQ(dir.Read("USERLOG.PTR"), OldPointers());
    EXPECT_EQ(dir.Read("USERLOG.BBS.before-restore"),
              beforeRestore.at("USERLOG.BBS"));
    EXPECT_NE(out.find("restore: USERLOG.BBS is ULOGBBS.BAK again (4 users); "
                       "the file it replaced is kept as "
                       "USERLOG.BBS.before-restore\n"),
              std::string::npos)
        << out;
    const bool pointersChanged =
        beforeRestore.at("USERLOG.PTR") != OldPointers();
    EXPECT_EQ(pointersChanged,
              c.config.find("OVERWRITE") != std::string::npos);
    EXPECT_NE(out.find(pointersChanged
                           ? "restore: USERLOG.PTR is ULOGPTR.BAK again (128 "
                             "bytes); the file it replaced is kept as "
                             "USERLOG.PTR.before-restore\n"
                           : "restore: USERLOG.PTR already holds what "
                             "ULOGPTR.BAK holds; left as it is\n"),
              std::string::npos)
        << out;
    EXPECT_FALSE(dir.Exists("ULOGBBS.RST"));
    EXPECT_FALSE(dir.Exists("ULOGPTR.RST"));
  }
}

// The commonest failure: an append run fills the disk that holds the
// board.  restore has no room there for its copies, and brings the board
// back all the same.  The board's directory is a file system of four pages
// of its own (a tmpfs, which takes root to mount): the two host files and
// their backups fill it, and the fifth record appended finds no room.
TEST(BeforeAfterTest, RestoreBringsBackABoardWhoseDiskTheRunFilled) {
  TempDir dir;
  const std::string disk = dir.File("disk");
  ASSERT_EQ(mkdir(disk.c_str(), 0755), 0);
  if (mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0) {
    GTEST_SKIP() << "a file system of its own cannot be mounted here: "
                 << strerror(errno);
  }
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{disk};
  const std::string users = HostUsers();
  dir.Write("disk/USERLOG.BBS", users);
  dir.Write("disk/USERLOG.PTR", OldPointers());
  std::vector<DbfRecordBuilder> table = {DbfRecordBuilder()};
  for (int k = 0; k < 12; ++k) {
    table.push_back(TableRecord("", "NEWUSER" + std::to_string(k)));
  }
  WriteDbfFile(dir.File("USERLOG.DBF"), table);
  // The configuration's values are read in capitals, as DOS spells names.
  dir.Write("QUELDRAN.CFG", "MODE=APPEND\r\nTBBS_PATH=disk/\r\n");

  std::string out, err;
  EXPECT_EQ(Program(dir, QUELDRAN_BINARY, "", "", &out, &err), 4);
  EXPECT_NE(err.find("The disk seems to be full!!"), std::string::npos)
      << err;
  ASSERT_NE(dir.Read("disk/USERLOG.BBS"), users);

  EXPECT_EQ(Program(dir, QUELDRAN_TOOL_BINARY, "restore", "", &out, &err), 0)
      << err;
  EXPECT_EQ(err, "");
  EXPECT_EQ(Lines(out),
            (std::vector<std::string>{
                "restore: no room on the disk for DISK/ULOGBBS.RST: the "
                "backups are moved into place instead, and the files they "
                "replace are not kept",
                "restore: DISK/USERLOG.BBS is DISK/ULOGBBS.BAK again (4 "
                "users); the file it replaced is not kept",
                "restore: DISK/ULOGBBS.BAK is written again",
                "restore: DISK/USERLOG.PTR already holds what "
                "DISK/ULOGPTR.BAK holds; left as it is"}));
  EXPECT_EQ(dir.Read("disk/USERLOG.BBS"), users);
  EXPECT_EQ(dir.Read("disk/ULOGBBS.BAK"), users);
  EXPECT_EQ(dir.Read("disk/USERLOG.PTR"), OldPointers());
  EXPECT_EQ(TempDir::ListOf(disk),
            (std::vector<std::string>{"QUELDRAN.LCK", "ULOGBBS.BAK",
                                      "ULOGPTR.BAK", "USERLOG.BBS",
                                      "USERLOG.PTR"}));
}

}  // namespace
}  // namespace queldran::testing
