// Writes the seed corpus of the fuzz targets: a few inputs of each kind
// that reach the interesting paths at once, so that the short CI runs
// spend their time beyond the first checks.
//
//   build-fuzz/fuzz/fuzz_make_corpus fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/dbf_fixture.h"

namespace {

using queldran::testing::DbfImage;
using queldran::testing::DbfRecordBuilder;
using queldran::testing::PutLe16;

void Put(const std::filesystem::path& dir, const std::string& name,
         const std::string& bytes) {
  std::filesystem::create_directories(dir);
  std::FILE* f = std::fopen((dir / name).c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
    std::perror(name.c_str());
    std::exit(1);
  }
  std::fclose(f);
}

// A user with a value in most fields, some of them out of range.
DbfRecordBuilder FullUser() {
  DbfRecordBuilder r;
  r.Set("OLD_NAME", "ALICE").Set("USER_NAME", "Alicia Smith")
      .Set("TEXT_61", "Springfield").Set("TEXT_91", "PASSWORD")
      .Set("PRIV", "250").Set("A1_FLAGS", "YN-x--YY").Set("A2_FLAGS", "--------")
      .Set("A3_FLAGS", "YYYYYYYY").Set("A4_FLAGS", "nnnn????")
      .Set("TERM_NULLS", "3").Set("FLAG_121", "T").Set("FLAG_124", "y")
      .Set("T_WIDTH", "80").Set("TEXT_128", "ABCDEF").Set("LOGONS", "99999")
      .Set("EXPERT_LVL", "7").Set("L_MSG_READ", "-1").Set("FLAG_147", "Y")
      .Set("TIME_LIMIT", "300").Set("STAMP0_D", "19951201")
      .Set("STAMP0_T", "2359").Set("STAMP9_D", "20991331")
      .Set("STAMP9_T", "9999").Set("TEXT_275", "12345678")
      .Set("PTR_133", "65536").Set("NUM_304", "-999999999")
      .Set("NUM_314", "9999999999").Set("NUM_324", "42")
      .Set("MINS_LIMIT", "1441").Set("LOT_MINS", "60").Set("BC0_L_MINS", "99")
      .Set("PAGELEN", "11").Set("TEXT_384", "a comment with trailing blanks   ")
      .Set("UP_PROTO", "-1").Set("DOWN_PROTO", "12").Set("MEP_STYLE", "2")
      .Set("MEP_POINT", "1").Set("MEP_FSE", "2").Set("FLAG_467", "T")
      .Set("DATE_468", "19950229").Set("CHAR_478", "\x1b")
      .Set("AGED_CUBBY", "12").Set("UL_PTR", "-5")
      .Set("BC1_L_HRS", "65535").Set("BC9_C_MINS", "59").Set("DATE_830", "00000000");
  const char* address[] = {"ADDR1", "ADDR2", "ADDR3", "ADDR4",
                           "ADDR5", "ADDR6", "ADDR7"};
  for (const char* a : address) r.Set(a, std::string(30, 'x'));
  return r;
}

// Names that would act on a terminal if they reached it as they are.
DbfRecordBuilder HostileUser() {
  DbfRecordBuilder r;
  r.SetAt(1, "\x1b[2J\x1b]0;title\x07\r\n\b");
  r.SetAt(31, std::string("\x80\x85\x8d\x90\x9b\x9c\x9d\x9f\x00\xff", 10));
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s CORPUS_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];

  const std::filesystem::path config = root / "config";
  Put(config, "all_keys",
      "MODE=UPDATE\r\nMODE=APPEND\r\nTBBS_PATH=\r\nDBF_USERLOG=USERLOG.DBF\r\n"
      "ERROR_LOG=ERROR.LOG\r\nLOGLEVEL=5\r\nOVERWRITE_POINTERS=FALSE\r\n"
      "DEBUG=FALSE\r\n");
  Put(config, "debug_overwrite",
      "DEBUG=TRUE\r\nMODE=OVERWRITE\r\nLOGLEVEL=4;quieter\r\n; a comment\r\n"
      "OVERWRITE_POINTERS=TRUE\r\n\x1aMODE=APPEND\r\n");
  Put(config, "unix_lines",
      "mode=append\nerror_log=\ntbbs_path=C:\\TBBS\\\nDEBUG=ON\n");
  Put(config, "bad_level", "; LOGLEVEL must be 1..5\r\nLOGLEVEL=0\r\n");
  Put(config, "no_equals", "MODE = UPDATE\r\nNOEQUALS\r\n");
  Put(config, "long_line",
      "DBF_USERLOG=" + std::string(140, 'X') + "\r\nLOGLEVEL=65539\r\n");
  Put(config, "cr_only", "LOGLEVEL=3\rERROR_LOG=LOGS/RUN.LOG\r=\r;\r");

  const std::filesystem::path dbf = root / "dbf";
  Put(dbf, "empty_table", DbfImage({DbfRecordBuilder()}));
  Put(dbf, "three_users",
      DbfImage({DbfRecordBuilder(), FullUser(), HostileUser()}));
  std::string damaged = DbfImage({DbfRecordBuilder(), FullUser()});
  PutLe16(damaged, 10, 837);  // record length
  Put(dbf, "bad_record_length", damaged);
  // Records alone: the target puts them behind a valid header.  The
  // hostile name is appended, then refused as a duplicate; BOB's new name
  // is the sysop's, refused too: both refusals quote the names.
  DbfRecordBuilder rename;
  rename.Set("OLD_NAME", "bob").Set("USER_NAME", "Sysop");
  Put(dbf, "records_only", FullUser().Bytes() + HostileUser().Bytes() +
                               HostileUser().Bytes() + rename.Bytes());

  const std::filesystem::path builder = root / "builder";
  std::string base;
  for (int i = 0; i < 512; ++i) base += static_cast<char>(i * 7 + 1);
  Put(builder, "decoded_full", base + '\0' + FullUser().Bytes());
  Put(builder, "decoded_hostile", std::string(512, '\0') + '\0' +
                                      HostileUser().Bytes());
  std::string raw;
  for (int i = 0; i < 700; ++i) raw += static_cast<char>(255 - i % 256);
  Put(builder, "raw_values", base + '\1' + raw);
  return 0;
}
