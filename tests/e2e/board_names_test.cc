// Names that would reach another file than the one the run reports: a NUL
// in the configuration, a log named as a board file, links planted under
// the scratch names, a host file that is a link, a scratch name taken by a
// directory.  Each run ends as told and leaves every other file as it was.
#include <cstdio>
#include <filesystem>
#include <map>

#include "e2e_board.h"

namespace queldran::testing {
namespace {

namespace fs = std::filesystem;

// Every entry under `root`: a file's bytes, "<dir>", or a link's target
// (never followed).
std::map<std::string, std::string> Entries(const std::string& root) {
  std::map<std::string, std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (e.is_symlink()) {
      entries[name] = "<link to " + fs::read_symlink(e.path()).string() + ">";
    } else if (e.is_directory()) {
      entries[name] = "<dir>";
    } else {
      entries[name] = std::string();
      std::FILE* f = std::fopen(e.path().c_str(), "rb");
      if (f == nullptr) continue;
      char buf[4096];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) {
        entries[name].append(buf, n);
      }
      std::fclose(f);
    }
  }
  return entries;
}

class BoardNamesTest : public E2eTest {
 protected:
  // A board of two users whose table renames one, with an earlier log.
  static void Board(const TempDir& d, const std::string& config) {
    d.Write("QUELDRAN.CFG", config);
    d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
    d.Write("USERLOG.PTR", std::string(128, '\x07'));
    d.Write("ERROR.LOG", "an earlier run\r\n");
    WriteDbfFile(d.File("USERLOG.DBF"),
                 {TableRecord("", ""), TableRecord("A", "B")});
    d.Write(".stdin", "");
  }
};

// A NUL anywhere in a line, or a log that names one of the board's files,
// ends the run at that line before any file is touched.
TEST_F(BoardNamesTest, ConfigurationNamesThatReachOtherFilesEndTheRun) {
  for (const RefusedConfig& c : RefusedConfigs()) {
    TempDir board;
    Board(board, c.config);
    const auto before = Entries(board.path());
    EXPECT_EQ(RunAt(board), 3) << c.error << "\n" << output;
    EXPECT_NE(output.find("<< ERROR >> Config file error at " + c.error),
              std::string::npos)
        << output;
    EXPECT_EQ(Entries(board.path()), before) << c.error;
  }
}

// A link planted under a scratch name is unlinked, not written through:
// its target keeps its bytes and the run's result is whole.
TEST_F(BoardNamesTest, ALinkUnderAScratchNameIsNeverWrittenThrough) {
  for (const char* scratch : {"ULOGBBS.NEW", "ULOGPTR.NEW", "ULOGBBS.BAK",
                              "ULOGPTR.BAK"}) {
    TempDir board, elsewhere;
    Board(board, "MODE=OVERWRITE\r\n");
    elsewhere.Write("PRECIOUS", "not the board's");
    fs::create_symlink(elsewhere.File("PRECIOUS"), board.File(scratch));
    const std::string users = board.Read("USERLOG.BBS");
    EXPECT_EQ(RunAt(board), 0) << scratch << "\n" << output;
    EXPECT_EQ(elsewhere.Read("PRECIOUS"), "not the board's") << scratch;
    EXPECT_FALSE(fs::is_symlink(board.File(scratch))) << scratch;
    // The fresh user file: the sysop's record and the one user appended.
    const std::string fresh = board.Read("USERLOG.BBS");
    EXPECT_EQ(fresh.size(), 2u * 512) << scratch;
    EXPECT_EQ(fresh.substr(0, 512), HostRecord("SYSOP", 1)) << scratch;
    EXPECT_EQ(board.Read("ULOGBBS.BAK"), users) << scratch;
    EXPECT_EQ(board.Read("ULOGPTR.BAK"), std::string(128, '\x07')) << scratch;
    EXPECT_FALSE(board.Exists("ULOGBBS.NEW"));
    EXPECT_FALSE(board.Exists("ULOGPTR.NEW"));
  }
}

// A host file that is a link is refused in every mode before anything is
// copied or written: the link, its target and the board stay as they were.
TEST_F(BoardNamesTest, ALinkedHostFileIsRefusedInEveryMode) {
  for (const char* host : {"USERLOG.BBS", "USERLOG.PTR"}) {
    for (const char* mode : {"UPDATE", "APPEND", "OVERWRITE"}) {
      TempDir board, elsewhere;
      Board(board, std::string("MODE=") + mode + "\r\n");
      fs::rename(board.File(host), elsewhere.File(host));
      fs::create_symlink(elsewhere.File(host), board.File(host));
      const auto before = Entries(board.path());
      const auto target = elsewhere.Read(host);
      EXPECT_EQ(RunAt(board), 4) << host << " " << mode << "\n" << output;
      EXPECT_NE(output.find(std::string("<< ERROR >> ") + host +
                            " is a symbolic link\n\"" + host +
                            "\" is a link, and the run works only on the file "
                            "itself: point TBBS_PATH at the folder that "
                            "holds it"),
                std::string::npos)
          << output;
      auto after = Entries(board.path());
      // The log tells the refusal; nothing else changed.
      EXPECT_NE(after["ERROR.LOG"].find(std::string(host) +
                                        " is a symbolic link"),
                std::string::npos);
      after["ERROR.LOG"] = before.at("ERROR.LOG");
      // The board's lock file is left behind, empty, by every run.
      EXPECT_EQ(after["QUELDRAN.LCK"], "");
      after.erase("QUELDRAN.LCK");
      EXPECT_EQ(after, before) << host << " " << mode;
      EXPECT_EQ(elsewhere.Read(host), target);
    }
  }
}

// A scratch name held by a directory ends an overwrite run under that name
// before either host file changes.
TEST_F(BoardNamesTest, AScratchNameHeldByADirectoryIsNamedAndChangesNothing) {
  for (const char* scratch : {"ULOGBBS.NEW", "ULOGPTR.NEW"}) {
    TempDir board;
    Board(board, "MODE=OVERWRITE\r\n");
    fs::create_directory(board.File(scratch));
    const std::string users = board.Read("USERLOG.BBS");
    const std::string pointers = board.Read("USERLOG.PTR");
    EXPECT_EQ(RunAt(board), 4) << scratch << "\n" << output;
    EXPECT_NE(output.find(std::string("<< ERROR >> File access denied: ") +
                          scratch),
              std::string::npos)
        << output;
    // Both host files as they were, so no way back is needed.
    EXPECT_EQ(output.find("The files as they were before this run"),
              std::string::npos)
        << output;
    EXPECT_EQ(board.Read("USERLOG.BBS"), users);
    EXPECT_EQ(board.Read("USERLOG.PTR"), pointers);
    EXPECT_TRUE(fs::is_directory(board.File(scratch)));
    EXPECT_FALSE(board.Exists(std::string(scratch) == "ULOGBBS.NEW"
                                  ? "ULOGPTR.NEW"
                                  : "ULOGBBS.NEW"));
  }
}

}  // namespace
}  // namespace queldran::testing
