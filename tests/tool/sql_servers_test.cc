// A sysop who keeps the user table in an SQL database: the exported table
// loaded into PostgreSQL (pgdbf), SQLite (to-csv and .import) and MariaDB
// (dbf2mysql), one user's field changed there with UPDATE, the table
// brought back out in each form those servers write, from-csv, and an
// update run must change exactly that field of exactly that user.  Each
// server is started by its test on a Unix socket in a directory of its
// own and stopped again; a missing program skips the test with its name.
#include <string>
#include <vector>

#include "dbf/dbf_layout.h"
#include "other_programs.h"
#include "tool_fixture.h"

namespace queldran::testing {
namespace {

constexpr uint8_t kNewPriv = 77;
constexpr size_t kPrivOffset = 58;  // PRIV's byte in the user record

// A single-quoted word for /bin/sh.
std::string Quoted(const std::string& s) {
  std::string t = "'";
  for (char c : s) t += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return t + "'";
}

// The command prefix that runs a server's programs as an ordinary user:
// PostgreSQL refuses to run as root.
std::string AsPlainUser() {
  std::string uid;
  RunIn(".", "id -u", &uid);
  return uid == "0\n" ? "runuser -u nobody -- " : "";
}

// A PostgreSQL server of its own, stopped when the test ends.  Its
// directory is handed to the plain user it runs as.
class Postgres {
 public:
  Postgres() {
    RunIn(".", "ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1",
          &bin_);
    bin_.erase(bin_.find_last_not_of('\n') + 1);
    pgCtl_ = bin_ + "/pg_ctl";
  }
  // Why the tests cannot have one here, or "".
  std::string Missing() const {
    if (bin_.empty() || !Works("test -x " + bin_ + "/initdb")) {
      return "PostgreSQL (initdb, pg_ctl) is missing "
             "(scripts/install-test-deps.sh installs it)";
    }
    if (!Works("command -v pgdbf") || !Works("command -v psql")) {
      return "pgdbf or psql is missing (scripts/install-test-deps.sh "
             "installs them)";
    }
    return "";
  }
  // "" when it runs, else why not.
  std::string Start() {
    std::string output;
    if (RunIn(dir_.path(),
              "chown nobody . 2>/dev/null; " + AsPlainUser() + bin_ +
                  "/initdb -D data -U postgres -E UTF8 --no-locale -A trust "
                  "2>&1 && " +
                  AsPlainUser() + pgCtl_ +
                  " -D data -l log -w -o \"-c listen_addresses='' -k " +
                  dir_.path() + " -c fsync=off\" start 2>&1",
              &output) != 0) {
      return "PostgreSQL does not start: " + output + dir_.Read("log");
    }
    running_ = true;
    return "";
  }
  ~Postgres() {
    if (running_) {
      RunIn(dir_.path(), AsPlainUser() + pgCtl_ + " -D data -m fast -w stop");
    }
  }
  // psql, connected, with its options and the rest of the command.
  std::string Psql(const std::string& rest) const {
    return "psql -X -q -v ON_ERROR_STOP=1 -h " + dir_.path() +
           " -U postgres -d postgres " + rest;
  }

 private:
  TempDir dir_;
  std::string bin_;
  std::string pgCtl_;
  bool running_ = false;
};

// A MariaDB server of its own, without networking or grant tables, stopped
// when the test ends; utf8mb4 by default, as Debian configures it.
// dbf2mysql sends the table's code page 437 bytes as they are, a latin1
// table (-C latin1) keeps them so, and a latin1 client reads them back.
class Mariadb {
 public:
  static std::string Missing() {
    if (!Works("command -v mariadbd") && !Works("test -x /usr/sbin/mariadbd")) {
      return "MariaDB (mariadbd, package mariadb-server) is missing "
             "(scripts/install-test-deps.sh installs it)";
    }
    if (!Works("command -v dbf2mysql") || !Works("command -v mariadb")) {
      return "dbf2mysql or the mariadb client is missing "
             "(scripts/install-test-deps.sh installs them)";
    }
    return "";
  }
  std::string Start() {
    std::string output;
    if (RunIn(dir_.path(),
              "mariadb-install-db --no-defaults --user=root --datadir=" +
                  dir_.path() + "/data "
              "--auth-root-authentication-method=normal --skip-test-db 2>&1",
              &output) != 0) {
      return "mariadb-install-db fails: " + output;
    }
    // Not strict: dbf2mysql inserts blank cells as '' into its NOT NULL
    // number, date and enum columns, strict mode refuses such rows, and
    // dbf2mysql does not say so.
    RunIn(dir_.path(),
          "PATH=$PATH:/usr/sbin; mariadbd --no-defaults --user=root "
          "--datadir=" + dir_.path() + "/data --socket=" + Socket() +
              " --skip-networking --skip-grant-tables --pid-file=" +
              dir_.path() + "/pid --log-error=" + dir_.path() +
              "/err.log --sql-mode= --character-set-server=utf8mb4 "
              ">/dev/null 2>&1 &");
    started_ = true;
    if (RunIn(dir_.path(), "for i in $(seq 100); do " + Client("-e 'select 1'") +
                               " >/dev/null 2>&1 && exit 0; sleep 0.1; done; "
                               "exit 1") != 0) {
      return "mariadbd does not start: " + dir_.Read("err.log");
    }
    return "";
  }
  ~Mariadb() {
    if (!started_) return;
    // Its own pid file names it: only this server is stopped.
    RunIn(dir_.path(),
          "for i in $(seq 100); do test -s pid && break; sleep 0.1; done; "
          "test -s pid && kill $(cat pid) && "
          "for i in $(seq 300); do test -e pid || break; sleep 0.1; done");
  }
  std::string Socket() const { return dir_.path() + "/sock"; }
  std::string Client(const std::string& rest) const {
    return "mariadb --no-defaults -S " + Socket() +
           " -uroot --default-character-set=latin1 " + rest;
  }

 private:
  TempDir dir_;
  bool started_ = false;
};

class SqlRoundTripTest : public ToolTest {
 protected:
  void SetUp() override {
    ExportReadableBoard(23, 12);
    // The user to change: the first whose name is plain ASCII, so that the
    // UPDATE's WHERE reads the same in every client's character set.
    for (size_t k = 2; k < table.records.size(); ++k) {
      std::string name = DbfFieldValue(table.records[k], *FindDbfField("USER_NAME"));
      bool ascii = true;
      for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
      if (ascii) {
        changed = k;
        name.erase(name.find_last_not_of(' ') + 1);
        update = "UPDATE t SET priv = " + std::to_string(kNewPriv) +
                 " WHERE user_name = '" + name + "'";
        break;
      }
    }
    ASSERT_NE(changed, 0u);
  }

  std::string Run(const std::string& command) {
    std::string output;
    EXPECT_EQ(RunIn(dir.path(), command + " 2>&1", &output), 0)
        << command << "\n" << output;
    return output;
  }

  // from-csv on what the server gave back, then a run that updates the
  // users it finds and appends any other row: the board as it was, but for
  // the changed user's PRIV.
  void ExpectOnlyTheChangedField(const std::string& file,
                                 const std::vector<std::string>& options,
                                 bool sysopRow = true) {
    std::vector<std::string> args = {"from-csv", "--force"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {file, "USERLOG.DBF"});
    ToolResult r = Tool(args);
    ASSERT_EQ(r.code, 0) << r.err << dir.Read(file).substr(0, 2000);
    Board(users, "MODE=UPDATE\r\nMODE=APPEND\r\n");
    ASSERT_EQ(Import(), 0) << dir.Read("ERROR.LOG");
    std::vector<UserlogRecord> expected = users;
    expected[changed][kPrivOffset] = kNewPriv;
    std::string bbs = dir.Read("USERLOG.BBS");
    ASSERT_EQ(bbs.size(), expected.size() * 512);
    for (size_t k = 0; k < expected.size(); ++k) {
      EXPECT_EQ(bbs.substr(k * 512, 512), Bytes(expected[k]))
          << file << ": user record " << k;
    }
    // SQL keeps no record numbers: the sysop's row is an ordinary one, and
    // queldran keeps the sysop as it does every record 0.
    std::string log = dir.Read("ERROR.LOG");
    if (sysopRow && !dir.Read(file).starts_with("RECORD")) {
      EXPECT_NE(log.find("is sysops"), std::string::npos) << log;
    }
  }

  size_t changed = 0;  // the user record whose PRIV the UPDATE changes
  std::string update;
};

TEST_F(SqlRoundTripTest, PostgresLoadedByPgdbf) {
  Postgres server;
  std::string missing = server.Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::string failed = server.Start();
  ASSERT_EQ(failed, "");
  // Without -s the cp437 bytes are no UTF-8 and psql stops on them.
  Run("pgdbf -s cp437 T.DBF | " + server.Psql("") + " >/dev/null");
  Run(server.Psql("-c " + Quoted(update)));

  struct Way {
    const char* file;
    std::string command;
    std::vector<std::string> options;
  };
  const Way ways[] = {
      {"COPY.CSV",
       server.Psql("-c " + Quoted("COPY (SELECT * FROM t ORDER BY user_name "
                                  "DESC) TO STDOUT WITH (FORMAT csv, HEADER)")),
       {}},
      {"PSQL.CSV", server.Psql("--csv -c " + Quoted("SELECT * FROM t")), {}},
      {"COPY.TSV",
       server.Psql("-c " + Quoted("COPY t TO STDOUT (FORMAT text, HEADER)")),
       {"--format=tsv"}},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.file);
    std::string out;
    ASSERT_EQ(RunIn(dir.path(), way.command + " >" + way.file, &out), 0) << out;
    ExpectOnlyTheChangedField(way.file, way.options);
  }
}

// A table whose record 0 is the placeholder, as template and from-csv
// make it: ordered by name, the placeholder's row comes last, and it is
// record 0 again, never a user.
TEST_F(SqlRoundTripTest, PostgresGivesThePlaceholderBackAsRecord0) {
  Postgres server;
  std::string missing = server.Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  std::string failed = server.Start();
  ASSERT_EQ(failed, "");
  std::vector<DbfRecord> records = table.records;
  ASSERT_TRUE(PutDbfField(records[0], *FindDbfField("OLD_NAME"), ""));
  ASSERT_TRUE(PutDbfField(records[0], *FindDbfField("USER_NAME"),
                          "(record 0 is never imported)"));
  dir.Write("T.DBF", ToolImage(records, table.lastUpdate));
  Run("pgdbf -s cp437 T.DBF | " + server.Psql("") + " >/dev/null");
  Run(server.Psql("-c " + Quoted(update)));
  Run(server.Psql("-c " + Quoted("COPY (SELECT * FROM t ORDER BY user_name "
                                 "DESC) TO STDOUT WITH (FORMAT csv, HEADER)")) +
      " >COPY.CSV");
  std::vector<std::string> rows = Lines(dir.Read("COPY.CSV"));
  ASSERT_EQ(rows.size(), records.size() + 1);
  EXPECT_NE(rows.back().find(",(record 0 is never imported),"),
            std::string::npos)
      << rows.back();
  ExpectOnlyTheChangedField("COPY.CSV", {}, /*sysopRow=*/false);
}

TEST_F(SqlRoundTripTest, SqliteThroughCsv) {
  if (!Works("command -v sqlite3")) {
    GTEST_SKIP() << "sqlite3 is missing (scripts/install-test-deps.sh "
                    "installs it)";
  }
  // SQLite keeps every cell as the text it read, RECORD included: ordered
  // by it, record 0 comes first again, where from-csv wants it.
  ASSERT_EQ(Tool({"to-csv", "T.DBF", "T.CSV"}).code, 0);
  Run("sqlite3 users.db '.import --csv T.CSV t' " + Quoted(update) +
      " '.headers on' '.mode csv' '.once SQLITE.CSV' "
      "'SELECT * FROM t ORDER BY CAST(record AS INTEGER)'");
  ExpectOnlyTheChangedField("SQLITE.CSV", {});
}

TEST_F(SqlRoundTripTest, MariadbLoadedByDbf2mysql) {
  std::string missing = Mariadb::Missing();
  if (!missing.empty()) GTEST_SKIP() << missing;
  Mariadb server;
  std::string failed = server.Start();
  ASSERT_EQ(failed, "");
  Run(server.Client("-e 'CREATE DATABASE bbs'"));
  Run("MYSQL_UNIX_PORT=" + server.Socket() +
      " dbf2mysql -C latin1 -d bbs -t t -c -U root T.DBF");
  Run(server.Client("bbs -e " + Quoted(update)));
  // A latin1 client reads the column's bytes as they are: code page 437.
  Run(server.Client("-B bbs -e 'SELECT * FROM t' >MARIADB.TSV"));
  ExpectOnlyTheChangedField("MARIADB.TSV", {"--format=tsv", "--encoding=437"});
}

}  // namespace
}  // namespace queldran::testing
