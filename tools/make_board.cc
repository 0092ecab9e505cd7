// queldran-make-board: writes a board for the demo or the benchmark.
//
//   queldran-make-board sample DIR      a sysop, three users, and a table of
//                                       updates and new users
//   queldran-make-board bench DIR N     N users, and a table of N records:
//                                       half update a user, half are new
//
// It writes USERLOG.BBS, USERLOG.PTR and USERLOG.DBF into DIR (which must
// exist); QUELDRAN.CFG is the caller's.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "dbf/dbf_layout.h"

namespace {

using queldran::DbfRecord;
using queldran::UserlogRecord;

struct Field {
  const char* name;
  std::string value;
};

// One table record: blanks, then each value in its field, numbers
// right-aligned as dBase stores them.
DbfRecord TableRecord(const std::vector<Field>& fields) {
  DbfRecord r;
  r.fill(' ');
  for (const Field& f : fields) {
    const queldran::DbfField* d = queldran::FindDbfField(f.name);
    if (d == nullptr || f.value.size() > d->length) {
      std::fprintf(stderr, "bad field %s\n", f.name);
      std::exit(2);
    }
    size_t at = d->position + (d->type == 'N' ? d->length - f.value.size() : 0);
    std::memcpy(r.data() + at, f.value.data(), f.value.size());
  }
  return r;
}

// A user as the host keeps him: the name area and a few of the values.
UserlogRecord HostUser(const std::string& name, uint8_t priv, uint16_t logons) {
  UserlogRecord r{};
  std::string area = name + std::string(1, '\0') + "Somewhere" +
                     std::string(1, '\0');
  queldran::PutText(r, queldran::kNameAreaOffset, queldran::kNameAreaSize, area);
  r[queldran::kPrivOffset] = priv;
  queldran::PutWord(r, queldran::kLogonsOffset, logons);
  r[queldran::kTWidthOffset] = 80;
  r[queldran::kPagelenOffset] = 23;
  for (int i = 443; i < 512; ++i) r[i] = static_cast<uint8_t>(i);  // host's own
  return r;
}

void WriteFile(const std::string& path, const void* data, size_t n,
               std::ios::openmode mode = std::ios::trunc) {
  std::ofstream out(path, std::ios::binary | mode);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void WriteBoard(const std::string& dir, const std::vector<UserlogRecord>& users,
                const std::vector<DbfRecord>& table) {
  std::string bbs;
  for (const auto& u : users) bbs.append(reinterpret_cast<const char*>(u.data()), u.size());
  WriteFile(dir + "/USERLOG.BBS", bbs.data(), bbs.size());
  uint8_t ptr[128] = {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 7, 7};
  WriteFile(dir + "/USERLOG.PTR", ptr, sizeof ptr);
  uint8_t header[queldran::kDbfHeaderLength];
  queldran::WriteDbfHeader(header, static_cast<uint32_t>(table.size()),
                           {1995, 3, 20});
  std::string dbf(reinterpret_cast<const char*>(header), sizeof header);
  for (const auto& r : table) dbf.append(reinterpret_cast<const char*>(r.data()), r.size());
  dbf += static_cast<char>(queldran::kDbfEndOfFile);
  WriteFile(dir + "/USERLOG.DBF", dbf.data(), dbf.size());
}

const std::vector<Field> kNoFlagChange = {
    {"A1_FLAGS", "--------"}, {"A2_FLAGS", "--------"},
    {"A3_FLAGS", "--------"}, {"A4_FLAGS", "--------"}};

std::vector<Field> With(std::vector<Field> a, const std::vector<Field>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

void Sample(const std::string& dir) {
  std::vector<UserlogRecord> users = {
      HostUser("SYSOP", 255, 1200), HostUser("JOHN SMITH", 20, 14),
      HostUser("MARY JONES", 30, 210), HostUser("OLD TIMER", 10, 3)};
  std::vector<DbfRecord> table = {
      TableRecord({{"USER_NAME", "(record 0 is never imported)"}}),
      // John gets more rights and keeps his name.
      TableRecord(With(kNoFlagChange,
                       {{"OLD_NAME", "JOHN SMITH"}, {"USER_NAME", "JOHN SMITH"},
                        {"PRIV", "50"}, {"LOGONS", "15"}, {"T_WIDTH", "80"},
                        {"PAGELEN", "24"}, {"ADDR1", "12 High Street"},
                        {"ADDR2", "Springfield"}})),
      // Mary changes her name.
      TableRecord(With(kNoFlagChange,
                       {{"OLD_NAME", "MARY JONES"}, {"USER_NAME", "Mary Smith"},
                        {"PRIV", "30"}, {"LOGONS", "211"}, {"A1_FLAGS", "xx.-----"}})),
      // A new caller (no OLD_NAME: appended).
      TableRecord(With(kNoFlagChange,
                       {{"USER_NAME", "new caller"}, {"TEXT_61", "Shelbyville"},
                        {"PRIV", "10"}, {"TIME_LIMIT", "60"},
                        {"DATE_468", "19950320"}, {"STAMP0_D", "19950320"},
                        {"STAMP0_T", "1405"}})),
      // An update of somebody the board does not know: appended as well.
      TableRecord(With(kNoFlagChange,
                       {{"OLD_NAME", "NEVER HERE"}, {"USER_NAME", "ANN EXAMPLE"},
                        {"LOGONS", "70000"}})),
      // The sysop's record is never rewritten.
      TableRecord(With(kNoFlagChange,
                       {{"OLD_NAME", "SYSOP"}, {"USER_NAME", "SYSOP"}})),
  };
  WriteBoard(dir, users, table);
}

void Bench(const std::string& dir, int n) {
  std::vector<UserlogRecord> users;
  users.push_back(HostUser("SYSOP", 255, 1));
  char name[32];
  for (int i = 1; i < n; ++i) {
    std::snprintf(name, sizeof name, "USER %05d OF THE BOARD", i);
    users.push_back(HostUser(name, 10, static_cast<uint16_t>(i)));
  }
  std::vector<DbfRecord> table;
  table.push_back(TableRecord({}));
  for (int i = 1; i < n; ++i) {
    char user[32];
    if (i % 2 == 0) {
      std::snprintf(name, sizeof name, "USER %05d OF THE BOARD", i);
      std::snprintf(user, sizeof user, "user %05d of the board", i);
      table.push_back(TableRecord(With(kNoFlagChange,
          {{"OLD_NAME", name}, {"USER_NAME", user}, {"LOGONS", "99"}})));
    } else {
      std::snprintf(user, sizeof user, "NEW CALLER %05d", i);
      table.push_back(TableRecord(With(kNoFlagChange,
          {{"USER_NAME", user}, {"PRIV", "10"}})));
    }
  }
  WriteBoard(dir, users, table);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "sample") == 0) {
    Sample(argv[2]);
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "bench") == 0) {
    int n = std::atoi(argv[3]);
    if (n < 1 || n > 25000) {
      std::fprintf(stderr, "N must be 1..25000\n");
      return 2;
    }
    Bench(argv[2], n);
    return 0;
  }
  std::fprintf(stderr, "usage: queldran-make-board sample DIR | bench DIR N\n");
  return 2;
}
