// queldran-make-board: writes a board for the demo or the benchmark.
//
//   queldran-make-board sample DIR      a sysop, three users, and a table of
//                                       updates and new users
//   queldran-make-board bench DIR N     N users, and a table of N records:
//                                       half update a user, half are new
//   queldran-make-board realistic DIR USERS RECORDS
//                                       USERS users under first-and-last
//                                       names, and a table of RECORDS
//                                       records that update and add users
//                                       by turns: the benchmark's board
//   queldran-make-board warnings DIR USERS RECORDS
//                                       the realistic board, with a table
//                                       that makes warnings as a board's
//                                       own tables do: over-range priv and
//                                       logons, strange A flags (some 5,200
//                                       at 25000 records)
//   queldran-make-board onehash DIR USERS RECORDS
//                                       the same board, with names that all
//                                       fall in one bucket of the name index
//
// realistic and warnings take up to 65000 users and records: more than
// queldran or the tool take, to show how they refuse such files.
//
// It writes USERLOG.BBS, USERLOG.PTR and USERLOG.DBF into DIR (which must
// exist); QUELDRAN.CFG is the caller's.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "dbf/dbf_layout.h"
#include "userlog/name_index.h"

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


// Names as a board has them: a first name and a last name, shuffled so
// that neighbouring records do not share a stem.
const char* const kFirstNames[] = {
    "JAMES", "MARY", "JOHN", "PATRICIA", "ROBERT", "JENNIFER", "MICHAEL",
    "LINDA", "WILLIAM", "ELIZABETH", "DAVID", "BARBARA", "RICHARD", "SUSAN",
    "JOSEPH", "JESSICA", "THOMAS", "SARAH", "CHARLES", "KAREN", "CHRISTOPHER",
    "NANCY", "DANIEL", "LISA", "MATTHEW", "BETTY", "ANTHONY", "MARGARET",
    "MARK", "SANDRA", "DONALD", "ASHLEY", "STEVEN", "KIMBERLY", "PAUL",
    "EMILY", "ANDREW", "DONNA", "JOSHUA", "MICHELLE", "KENNETH", "DOROTHY",
    "KEVIN", "CAROL", "BRIAN", "AMANDA", "GEORGE", "MELISSA", "EDWARD",
    "DEBORAH", "RONALD", "STEPHANIE", "TIMOTHY", "REBECCA", "JASON", "SHARON",
    "JEFFREY", "LAURA", "RYAN", "CYNTHIA", "JACOB", "KATHLEEN", "GARY", "AMY",
    "NICHOLAS", "SHIRLEY", "ERIC", "ANGELA", "JONATHAN", "HELEN", "STEPHEN",
    "ANNA", "LARRY", "BRENDA", "JUSTIN", "PAMELA", "SCOTT", "NICOLE",
    "BRANDON", "EMMA", "BENJAMIN", "SAMANTHA", "SAMUEL", "KATHERINE",
    "GREGORY", "CHRISTINE", "FRANK", "DEBRA", "ALEXANDER", "RACHEL",
    "RAYMOND", "CATHERINE", "PATRICK", "CAROLYN", "JACK", "JANET", "DENNIS",
    "RUTH", "JERRY", "MARIA"};
const char* const kLastNames[] = {
    "SMITH", "JOHNSON", "WILLIAMS", "BROWN", "JONES", "GARCIA", "MILLER",
    "DAVIS", "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ", "GONZALEZ",
    "WILSON", "ANDERSON", "THOMAS", "TAYLOR", "MOORE", "JACKSON", "MARTIN",
    "LEE", "PEREZ", "THOMPSON", "WHITE", "HARRIS", "SANCHEZ", "CLARK",
    "RAMIREZ", "LEWIS", "ROBINSON", "WALKER", "YOUNG", "ALLEN", "KING",
    "WRIGHT", "SCOTT", "TORRES", "NGUYEN", "HILL", "FLORES", "GREEN", "ADAMS",
    "NELSON", "BAKER", "HALL", "RIVERA", "CAMPBELL", "MITCHELL", "CARTER",
    "ROBERTS", "GOMEZ", "PHILLIPS", "EVANS", "TURNER", "DIAZ", "PARKER",
    "CRUZ", "EDWARDS", "COLLINS", "REYES", "STEWART", "MORRIS", "MORALES",
    "MURPHY", "COOK", "ROGERS", "GUTIERREZ", "ORTIZ", "MORGAN", "COOPER",
    "PETERSON", "BAILEY", "REED", "KELLY", "HOWARD", "RAMOS", "KIM", "COX",
    "WARD", "RICHARDSON", "WATSON", "BROOKS", "CHAVEZ", "WOOD", "JAMES",
    "BENNETT", "GRAY", "MENDOZA", "RUIZ", "HUGHES", "PRICE", "ALVAREZ",
    "CASTILLO", "SANDERS", "PATEL", "MYERS", "LONG", "ROSS", "FOSTER",
    "JIMENEZ", "POWELL", "JENKINS", "PERRY", "RUSSELL", "SULLIVAN", "BELL",
    "COLEMAN", "BUTLER", "HENDERSON", "BARNES", "GONZALES", "FISHER",
    "VASQUEZ", "SIMMONS", "ROMERO", "JORDAN", "PATTERSON", "ALEXANDER",
    "HAMILTON", "GRAHAM", "REYNOLDS", "GRIFFIN", "WALLACE", "MORENO", "WEST",
    "COLE", "HAYES", "BRYANT", "HERRERA", "GIBSON", "ELLIS", "TRAN", "MEDINA",
    "AGUILAR", "STEVENS", "MURRAY", "FORD", "CASTRO", "MARSHALL", "OWENS",
    "HARRISON", "FERNANDEZ", "MCDONALD", "WOODS", "WASHINGTON", "KENNEDY",
    "WELLS", "VARGAS", "HENRY", "CHEN", "FREEMAN", "WEBB", "TUCKER", "GUZMAN",
    "BURNS", "CRAWFORD", "OLSON", "SIMPSON", "PORTER", "HUNTER", "GORDON",
    "MENDEZ", "SILVA", "SHAW", "SNYDER", "MASON", "DIXON", "MUNOZ", "HUNT",
    "HICKS", "HOLMES", "PALMER", "WAGNER", "BLACK", "ROBERTSON", "BOYD",
    "ROSE", "STONE", "SALAZAR", "FOX", "WARREN", "MILLS", "MEYER", "RICE",
    "SCHMIDT", "GARZA", "DANIELS", "FERGUSON", "NICHOLS", "STEPHENS", "SOTO",
    "WEAVER", "RYAN", "GARDNER", "PAYNE", "GRANT", "DUNN", "KELLEY",
    "SPENCER", "HAWKINS", "ARNOLD", "PIERCE", "VAZQUEZ", "HANSEN", "PETERS",
    "SANTOS", "HART", "BRADLEY", "KNIGHT", "ELLIOTT", "CUNNINGHAM", "DUNCAN",
    "ARMSTRONG", "HUDSON", "CARROLL", "LANE", "RILEY", "ANDREWS", "ALVARADO",
    "RAY", "DELGADO", "BERRY", "PERKINS", "HOFFMAN", "JOHNSTON", "MATTHEWS",
    "PENA", "RICHARDS", "CONTRERAS", "WILLIS", "CARPENTER", "LAWRENCE",
    "SANDOVAL", "GUERRERO", "GEORGE", "CHAPMAN", "RIOS", "ESTRADA", "ORTEGA",
    "WATKINS", "GREENE", "NUNEZ", "WHEELER", "VALDEZ", "HARPER", "BURKE",
    "LARSON", "SANTIAGO", "MALDONADO", "MORRISON", "FRANKLIN", "CARLSON",
    "AUSTIN", "DOMINGUEZ", "CARR", "LAWSON", "JACOBS", "OBRIEN", "LYNCH",
    "SINGH", "VEGA", "BISHOP", "MONTGOMERY", "OLIVER", "JENSEN", "HARVEY",
    "WILLIAMSON", "GILBERT", "DEAN", "SIMS", "ESPINOZA", "HOWELL", "LI",
    "WONG", "REID", "HANSON", "LE", "MCCOY", "GARRETT", "BURTON", "FULLER",
    "WANG", "WEBER", "WELCH", "ROJAS", "LUCAS", "MARQUEZ", "FIELDS", "PARK",
    "YANG", "LITTLE", "BANKS", "PADILLA", "DAY", "WALSH", "BOWMAN", "SCHULTZ",
    "LUNA", "FOWLER", "MEJIA", "DAVIDSON", "ACOSTA", "BREWER", "MAY",
    "HOLLAND", "JUAREZ", "NEWMAN", "PEARSON", "CURTIS", "CORTEZ", "DOUGLAS",
    "SCHNEIDER", "JOSEPH", "BARRETT", "NAVARRO", "FIGUEROA", "KELLER",
    "AVILA", "WADE", "MOLINA", "STANLEY", "HOPKINS", "CAMPOS", "BARNETT",
    "BATES", "CHAMBERS", "CALDWELL", "BECK", "LAMBERT", "MIRANDA", "BYRD",
    "CRAIG", "AYALA", "LOWE", "FRAZIER", "POWERS", "NEAL", "LEONARD",
    "GREGORY", "CARRILLO", "SUTTON", "FLEMING", "RHODES", "SHELTON",
    "SCHWARTZ", "NORRIS", "JENNINGS", "WATTS", "DURAN", "WALTERS", "COHEN",
    "MCDANIEL", "MORAN", "PARKS", "STEELE", "VAUGHN", "BECKER", "HOLT",
    "DELEON", "BARKER", "TERRY", "HALE", "LEON", "HAIL", "BENSON", "HAYNES",
    "HORTON", "MILES", "LYONS", "PHAM", "GRAVES", "BUSH", "THORNTON", "WOLFE",
    "WARNER", "CABRERA", "MCKINNEY", "MANN", "ZIMMERMAN", "DAWSON", "LARA",
    "FLETCHER", "PAGE", "MCCARTHY", "LOVE", "ROBLES", "CERVANTES", "SOLIS",
    "ERICKSON", "REEVES", "CHANG", "KLEIN", "SALINAS", "FUENTES", "BALDWIN",
    "DANIEL", "SIMON", "VELASQUEZ", "HARDY", "HIGGINS", "AGUIRRE", "LIN",
    "CUMMINGS", "CHANDLER", "SHARP", "BARBER", "BOWEN", "OCHOA", "DENNIS",
    "ROBBINS", "LIU", "RAMSEY", "FRANCIS", "GRIFFITH", "PAUL", "BLAIR",
    "OCONNOR", "CARDENAS", "PACHECO", "CROSS", "CALDERON", "QUINN", "MOSS",
    "SWANSON", "CHAN", "RIVAS", "KHAN", "RODGERS", "SERRANO", "FITZGERALD",
    "ROSALES", "STEVENSON", "CHRISTENSEN", "MANNING", "GILL", "CURRY",
    "MCKINNEY", "HARMON", "GOODMAN", "COLON"};

// n distinct first-and-last names in a fixed shuffled order.
std::vector<std::string> RealisticNames(int n) {
  std::vector<std::string> all;
  for (const char* last : kLastNames) {
    for (const char* first : kFirstNames) {
      std::string name = std::string(first) + " " + last;
      if (name.size() <= 29) all.push_back(name);
    }
  }
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  // A fixed linear congruential shuffle, the same on every host.
  uint32_t state = 12345;
  for (size_t i = all.size() - 1; i > 0; --i) {
    state = state * 1103515245u + 12345u;
    std::swap(all[i], all[(state >> 8) % (i + 1)]);
  }
  // A board larger than the list of names (only the oversized boards are)
  // goes on with the same names numbered, " 2", " 3", ...: the names of
  // every smaller board stay what they were.
  const size_t distinct = all.size();
  for (size_t j = distinct; all.size() < static_cast<size_t>(n); ++j) {
    const std::string suffix = " " + std::to_string(j / distinct + 1);
    all.push_back(all[j % distinct].substr(0, 29 - suffix.size()) + suffix);
  }
  all.resize(static_cast<size_t>(n));
  return all;
}

// Fills `out` up to n with the names that begin as `name` does up to `at`
// and end in capital letters, in order, whose bucket in the run's name
// index is `bucket`.  The hash is taken a letter at a time, so that names
// that share a beginning share its work.
void NamesOfBucket(std::string& name, size_t at, uint32_t hash,
                   uint16_t bucket, size_t n, std::vector<std::string>& out) {
  if (at + 1 == name.size()) {
    for (char c = 'A'; c <= 'Z' && out.size() < n; ++c) {
      if (queldran::NameHashBucket(queldran::NameHashStep(
              hash, static_cast<uint8_t>(c))) == bucket) {
        name[at] = c;
        out.push_back(name);
      }
    }
    return;
  }
  for (char c = 'A'; c <= 'Z' && out.size() < n; ++c) {
    name[at] = c;
    NamesOfBucket(name, at + 1,
                  queldran::NameHashStep(hash, static_cast<uint8_t>(c)),
                  bucket, n, out);
  }
}

// n distinct names that all fall in one bucket of the run's name index, as
// names made to attack it would: a 22-letter stem and six letters more,
// searched by the index's own hash.  Of the 26^6 endings one in 65536 is
// kept, some 4,700 names a stem; further stems differ in their first
// letter.
std::vector<std::string> OneHashNames(int n) {
  std::string name(28, 'A');
  for (int p = 0; p < 22; ++p) name[p] = static_cast<char>('C' + p * 7 % 22);
  const uint16_t bucket = queldran::NameBucket(name.substr(0, 22));
  std::vector<std::string> names;
  for (char first = 'A'; names.size() < static_cast<size_t>(n); ++first) {
    name[0] = first;
    uint32_t hash = queldran::kNameHashStart;
    for (size_t p = 0; p < 22; ++p) {
      hash = queldran::NameHashStep(hash, static_cast<uint8_t>(name[p]));
    }
    NamesOfBucket(name, 22, hash, bucket, static_cast<size_t>(n), names);
  }
  return names;
}

// How often a table's values make warnings.
enum class Warnings {
  kFew,   // now and then a logons count too high or a strange flag
  kReal,  // as a board's own table: a priv or logons above its limit in
          // about one record of seven, a strange flag in one of sixteen
};

// A table record with what a sysop's table holds for a user.
DbfRecord UserRow(const std::string& oldName, const std::string& userName,
                  int i, Warnings warnings) {
  char priv[8] = "20", logons[8], date[12];
  const char* a2 = "--------";
  const char* a3 = "--------";
  // Now and then a value the import has to cut, with its warning.
  int logonCount = i % 100 == 7 ? 70000 : i % 5000;
  if (warnings == Warnings::kReal) {
    // Tables kept by hand or by other programs: privs from a scale up to
    // 999, logons counted past 65535, flags typed as Y, 1 or blank.
    if (i % 13 == 4) std::snprintf(priv, sizeof priv, "%d", 300 + i % 700);
    if (i % 20 == 9) logonCount = 65536 + i % 30000;
    if (i % 30 == 13) a2 = "x-1-----";
    if (i % 90 == 17) a3 = "YY------";
    if (i % 80 == 21) a3 = "-- -----";
  }
  std::snprintf(logons, sizeof logons, "%d", logonCount);
  std::snprintf(date, sizeof date, "199%d%02d%02d", i % 10, i % 12 + 1,
                i % 28 + 1);
  std::vector<Field> fields = {
      {"USER_NAME", userName},   {"TEXT_61", "SPRINGFIELD"},
      {"PRIV", priv},            {"A1_FLAGS", "x-------"},
      {"A2_FLAGS", a2},          {"A3_FLAGS", a3},
      {"A4_FLAGS", i % 250 == 3 ? "-------?" : "-------."},
      {"T_WIDTH", "80"},
      {"LOGONS", logons},        {"EXPERT_LVL", "2"},
      {"FLAG_121", "T"},         {"FLAG_145", "Y"},
      {"TIME_LIMIT", "60"},      {"STAMP0_D", date},
      {"STAMP0_T", "1405"},      {"STAMP1_D", date},
      {"STAMP1_T", "0930"},      {"CALL_LIMIT", "10"},
      {"MINS_LIMIT", "120"},     {"PAGELEN", "24"},
      {"UP_PROTO", "3"},         {"DOWN_PROTO", "3"},
      {"DATE_468", date},        {"ADDR1", "12 HIGH STREET"},
      {"ADDR2", "SPRINGFIELD"},  {"ADDR3", "555-0100"},
      {"DATE_830", date}};
  if (!oldName.empty()) fields.push_back({"OLD_NAME", oldName});
  return TableRecord(fields);
}

// `users` users (the sysop first) under the first names, and a table of
// `records` records: record 0 is never imported, then by turns an update
// of the next user under his own name and a new user under the next free
// name.
void BenchmarkBoard(const std::string& dir, int users, int records,
                    const std::vector<std::string>& names, Warnings warnings) {
  std::vector<UserlogRecord> log;
  log.push_back(HostUser("SYSOP", 255, 1));
  for (int i = 1; i < users; ++i) {
    log.push_back(HostUser(names[static_cast<size_t>(i - 1)], 10,
                           static_cast<uint16_t>(i)));
  }
  std::vector<DbfRecord> table;
  table.push_back(TableRecord({}));
  int updated = 0, added = 0;
  for (int i = 1; i < records; ++i) {
    if (i % 2 == 1 && updated + 1 < users) {
      const std::string& name = names[static_cast<size_t>(updated++)];
      table.push_back(UserRow(name, name, i, warnings));
    } else {
      table.push_back(
          UserRow("", names[static_cast<size_t>(users - 1 + added++)], i,
                  warnings));
    }
  }
  WriteBoard(dir, log, table);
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
  if (argc == 5 && (std::strcmp(argv[1], "realistic") == 0 ||
                    std::strcmp(argv[1], "warnings") == 0 ||
                    std::strcmp(argv[1], "onehash") == 0)) {
    const bool oneHash = std::strcmp(argv[1], "onehash") == 0;
    // The one-hash names run out at 78125; the others go on.
    const int most = oneHash ? 25000 : 65000;
    int users = std::atoi(argv[3]);
    int records = std::atoi(argv[4]);
    if (users < 1 || users > most || records < 1 || records > most) {
      std::fprintf(stderr, "USERS and RECORDS must be 1..%d\n", most);
      return 2;
    }
    const int names = users + records;
    BenchmarkBoard(argv[2], users, records,
                   oneHash ? OneHashNames(names) : RealisticNames(names),
                   argv[1][0] == 'w' ? Warnings::kReal : Warnings::kFew);
    return 0;
  }
  std::fprintf(stderr,
               "usage: queldran-make-board sample DIR | bench DIR N |\n"
               "       realistic DIR USERS RECORDS | warnings DIR USERS "
               "RECORDS |\n"
               "       onehash DIR USERS RECORDS\n");
  return 2;
}
