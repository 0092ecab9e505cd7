// preview's "what queldran would show" against what the built queldran
// shows in batch on a copy of the same board: line for line, byte for
// byte, on boards that fail in every way a sysop meets, and on good runs.
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "e2e/e2e_board.h"
#include "support/temp_dir.h"

namespace queldran::testing {
namespace {

namespace fs = std::filesystem;

// Every file under `root` with its bytes, but the empty lock file that
// preview takes as queldran would, under the name queldran would.
std::map<std::string, std::string> Snapshot(const std::string& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().string().ends_with("QUELDRAN.LCK") && e.is_regular_file() &&
        e.file_size() == 0) {
      continue;
    }
    std::ifstream in(e.path(), std::ios::binary);
    std::ostringstream bytes;
    if (e.is_regular_file()) bytes << in.rdbuf();
    files[fs::relative(e.path(), root).string()] =
        e.is_regular_file() ? bytes.str() : "<dir>";
  }
  return files;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The clock line opens every run; two runs a moment apart may read the
// clock a second apart, so it is compared by its place and shape only.
bool IsClockLine(const std::string& line) {
  return line.size() > 5 && (line.ends_with("a.m.") || line.ends_with("p.m."));
}

std::vector<std::string> WithoutClock(std::vector<std::string> lines) {
  if (!lines.empty() && IsClockLine(lines.front())) {
    lines.erase(lines.begin());
  }
  return lines;
}

// The lines with the board's directory, which the two copies spell each
// their own way, named alike ("the working directory ...").
std::vector<std::string> WithBoardNamed(std::vector<std::string> lines,
                                        const std::string& board) {
  for (std::string& line : lines) {
    for (size_t at = line.find(board); at != std::string::npos;
         at = line.find(board, at)) {
      line.replace(at, board.size(), "<board>");
    }
  }
  return lines;
}

// A board in `d`: host files and table in the working directory.
void GoodBoard(const TempDir& d) {
  d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n");
  d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2));
  d.Write("USERLOG.PTR", std::string(128, '\x07'));
  WriteDbfFile(d.File("USERLOG.DBF"),
               {TableRecord("", ""), TableRecord("A", "B")});
}

// The same board with its host files moved into `sub`.
void HostFilesIn(const TempDir& d, const std::string& sub) {
  fs::create_directories(d.File(sub));
  for (const char* f : {"USERLOG.BBS", "USERLOG.PTR"}) {
    fs::rename(d.File(f), d.File(sub + "/" + f));
  }
}

struct Case {
  const char* what;
  std::function<void(const TempDir&)> spoil;
  int exitCode;  // -1: whatever queldran ends with
  const char* drives = "";  // QUELDRAN_DRIVE_ settings, for the shell
  bool log = false;  // the log's section is compared with the run's log
};

const Case kCases[] = {
    {"a good update", [](const TempDir&) {}, 0},
    {"a good overwrite",
     [](const TempDir& d) { d.Write("QUELDRAN.CFG", "MODE=OVERWRITE\r\n"); }, 0},
    {"a good append with its log on standard output",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG", "MODE=APPEND\r\nERROR_LOG=\r\n");
     },
     0},
    {"TBBS_PATH without its separator",
     [](const TempDir& d) {
       HostFilesIn(d, "BOARD");
       d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nTBBS_PATH=BOARD\r\n");
     },
     1},
    {"a relative TBBS_PATH that names nothing",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nTBBS_PATH=HOST\\\r\n");
     },
     1},
    {"a relative TBBS_PATH that holds the host files",
     [](const TempDir& d) {
       HostFilesIn(d, "HOST");
       d.Write("QUELDRAN.CFG", "MODE=OVERWRITE\r\nTBBS_PATH=host\\\r\n");
     },
     0},
    {"an absolute TBBS_PATH that names nothing",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG",
               "MODE=UPDATE\r\nTBBS_PATH=/nonexistent-queldran-board/\r\n");
     },
     1},
    {"a drive letter that names no folder",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nTBBS_PATH=C:\\TBBS\\\r\n");
     },
     1},
    {"a drive letter mapped to the board's folder",
     [](const TempDir& d) {
       HostFilesIn(d, "TBBS");
       d.Write("QUELDRAN.CFG",
               "MODE=APPEND\r\nTBBS_PATH=D:\\TBBS\\\r\n"
               "ERROR_LOG=D:\\ERROR.LOG\r\n");
     },
     0, "QUELDRAN_DRIVE_D=\"$PWD\""},
    {"a table of another layout",
     [](const TempDir& d) {
       std::string image =
           DbfImage({TableRecord("", ""), TableRecord("A", "B")});
       PutLe16(image, 10, 800);
       WriteRawFile(d.File("USERLOG.DBF"), image);
     },
     2},
    {"no table",
     [](const TempDir& d) { fs::remove(d.File("USERLOG.DBF")); }, 1},
    {"no table under a relative name",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nDBF_USERLOG=data\\users.dbf\r\n");
     },
     1},
    {"no pointer file",
     [](const TempDir& d) { fs::remove(d.File("USERLOG.PTR")); }, 1},
    {"a bad configuration line",
     [](const TempDir& d) { d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\n;x\r\n  \r\n"); },
     3},
    {"no configuration",
     [](const TempDir& d) { fs::remove(d.File("QUELDRAN.CFG")); }, 1},
    {"a duplicate user",
     [](const TempDir& d) {
       d.Write("USERLOG.BBS", HostRecord("SYSOP", 1) + HostRecord("A", 2) +
                                  HostRecord("B", 3) + HostRecord("A", 4));
     },
     6},
    {"a log in a directory that is not there",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nERROR_LOG=NODIR\\ERROR.LOG\r\n");
     },
     -1},
    {"a directory where the table should be",
     [](const TempDir& d) {
       fs::remove(d.File("USERLOG.DBF"));
       fs::create_directory(d.File("USERLOG.DBF"));
     },
     -1},
    // Lines by the thousand, far more than preview keeps back at once: the
    // log it predicts is compared too.
    {"a good update and append of many users",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG", "MODE=UPDATE\r\nMODE=APPEND\r\n");
       std::string users = HostRecord("SYSOP", 1);
       std::vector<DbfRecordBuilder> table = {TableRecord("", "")};
       for (int k = 0; k < 1500; ++k) {
         const std::string name = "USER " + std::to_string(k);
         users += HostRecord(name, static_cast<char>(2 + k % 50));
         table.push_back(TableRecord(name, "NEW " + std::to_string(k)));
         table.push_back(TableRecord("", "ADDED " + std::to_string(k)));
       }
       d.Write("USERLOG.BBS", users);
       WriteDbfFile(d.File("USERLOG.DBF"), table);
     },
     0, "", /*log=*/true},
    {"an overwrite of an empty user file",
     [](const TempDir& d) {
       d.Write("QUELDRAN.CFG", "MODE=OVERWRITE\r\n");
       d.Write("USERLOG.BBS", "");
     },
     4},
};

// The built program in `board`, no terminal, no drive mapped; what it
// wrote on standard output and standard error, and its exit code.
int Batch(const TempDir& board, const std::string& program,
          const std::string& args, const std::string& drives,
          std::string* stdoutText, std::string* stderrText) {
  TempDir streams;
  const std::string command = "{ env -u QUELDRAN_DRIVE_C " + drives + " '" +
                              program + "' " + args + " </dev/null >'" +
                              streams.File("out") + "' 2>'" +
                              streams.File("err") + "'; }";
  const int code = RunIn(board.path(), command);
  *stdoutText = streams.Read("out");
  *stderrText = streams.Read("err");
  return code;
}

// The section of preview's output that holds the run's lines (or those
// it would add to its log, `section`).
std::vector<std::string> Predicted(
    const std::string& out, int* exitCode,
    const std::string& section = "--- what queldran would show:") {
  std::vector<std::string> shown;
  bool in = false;
  *exitCode = -1;
  for (const std::string& line : SplitLines(out)) {
    const std::string end = "--- queldran would end with exit code ";
    if (line.starts_with(end)) *exitCode = std::stoi(line.substr(end.size()));
    if (line == section) {
      in = true;
    } else if (line.starts_with("--- ")) {
      in = false;
    } else if (in) {
      shown.push_back(line);
    }
  }
  return shown;
}

TEST(PreviewAgreesTest, PredictsTheRunsLinesByteForByte) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir forPreview, forRun;
    for (const TempDir* d : {&forPreview, &forRun}) {
      GoodBoard(*d);
      c.spoil(*d);
    }
    const auto before = Snapshot(forPreview.path());

    std::string out, previewErr, runOut, runErr;
    ASSERT_EQ(Batch(forPreview, QUELDRAN_TOOL_BINARY, "preview", c.drives, &out,
                    &previewErr),
              0)
        << previewErr;
    const int runCode = Batch(forRun, QUELDRAN_BINARY, "", c.drives, &runOut,
                              &runErr);
    if (c.exitCode >= 0) {
      EXPECT_EQ(runCode, c.exitCode) << runErr;
    }

    int predictedCode = -1;
    const std::vector<std::string> predicted = Predicted(out, &predictedCode);
    EXPECT_EQ(predictedCode, runCode) << out;
    const std::vector<std::string> shown = SplitLines(runErr);
    ASSERT_FALSE(shown.empty());
    ASSERT_FALSE(predicted.empty()) << out;
    EXPECT_EQ(IsClockLine(shown.front()), IsClockLine(predicted.front()));
    EXPECT_EQ(WithBoardNamed(WithoutClock(predicted), forPreview.path()),
              WithBoardNamed(WithoutClock(shown), forRun.path()))
        << "preview:\n" << out << "queldran:\n" << runErr;
    if (c.log) {
      int ignored = -1;
      const std::string run = forRun.Read("ERROR.LOG");
      std::string added;
      for (const std::string& line : Predicted(
               out, &ignored, "--- what queldran would add to ERROR.LOG:")) {
        added += line + "\r\n";
      }
      EXPECT_GT(run.size(), 65536u) << "more than a piece of log";
      EXPECT_EQ(LogLines(added), LogLines(run));
    }
    EXPECT_TRUE(Snapshot(forPreview.path()) == before)
        << "preview changed a file";
  }
}

}  // namespace
}  // namespace queldran::testing
