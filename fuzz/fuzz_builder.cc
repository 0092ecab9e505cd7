// BuildUserlogRecord over an arbitrary base record, from an ImportRecord
// that is either decoded from an arbitrary dBase record or filled field by
// field with arbitrary values (some beyond what decoding lets through).
//
// Input: 512 bytes of base record (zeros if the input is shorter), one
// byte that chooses the kind, then the dBase record or the field values.
//
// Whatever the values, the bytes the builder never writes (the pointer
// fields and the host's own bytes) keep the base's values, the address
// area ends with a NUL, and the bits no flag rules are clear.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "config/config_file.h"
#include "console/screen.h"
#include "convert/field_table.h"
#include "convert/field_warnings.h"
#include "convert/import_record.h"
#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "platform/mem_env.h"
#include "platform/test_env.h"
#include "report/message_log.h"
#include "text/run_end.h"

namespace queldran::fuzz {
namespace {

void Expect(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_builder: %s\n", what);
  std::abort();
}

template <int Cap>
void Fill(FuzzedDataProvider& p, Pstr<Cap>& text) {
  text = p.ConsumeRandomLengthString(Cap);
}

template <typename T>
void Fill(FuzzedDataProvider& p, T& number) {
  number = p.ConsumeIntegral<T>();
}

void Fill(FuzzedDataProvider& p, PackedDate& d) {
  Fill(p, d.month);
  Fill(p, d.day);
  Fill(p, d.year);
}

void Fill(FuzzedDataProvider& p, PackedDateTime& d) {
  Fill(p, d.month);
  Fill(p, d.day);
  Fill(p, d.year);
  Fill(p, d.hour);
  Fill(p, d.minute);
}

// Every value of the record, row by row of the field table; a stamp is
// filled once, by the row of its date.
void FillRaw(FuzzedDataProvider& p, ImportRecord& in) {
  for (const FieldRow& row : kFieldTable) {
    if (row.read == FieldRead::kStampTime) continue;
    std::visit([&p](auto* value) { Fill(p, *value); }, row.slot(in));
  }
}

void CheckRecord(const UserlogRecord& base, const UserlogRecord& r,
                 bool decoded) {
  const RecordRange untouched[] = {{kPtr133Offset, kPtr133Offset + 1},
                                   {248, 255},
                                   {384, 385},
                                   {443, 511}};
  for (const RecordRange& range : untouched) {
    for (int i = range.first; i <= range.last; ++i) {
      Expect(r[i] == base[i], "a byte the builder never writes changed");
    }
  }
  Expect(r[kAddressAreaOffset + kAddressAreaSize - 1] == 0,
         "the address area does not end with a NUL");
  Expect(std::count(r.begin() + kAddressAreaOffset,
                    r.begin() + kAddressAreaOffset + kAddressAreaSize,
                    0) >= kAddressLineCount,
         "an address line lost its NUL");
  Expect(r[kText384Offset + kText384Size - 1] == 0,
         "text_384 has no terminator");
  Expect(std::find(r.begin(), r.begin() + kNameAreaSize, 0) !=
             r.begin() + kNameAreaSize,
         "the name area has no NUL");
  Expect((r[kBits62Offset] & ~0x4B) == 0, "a stray bit in byte 62");
  Expect((r[kBits72Offset] & 0x80) == 0, "bit 7 of byte 72 set");
  Expect((r[kBits238Offset] & ~0xC0) == 0, "a stray bit in byte 238");
  Expect((r[kBits246Offset] & ~0x03) == 0, "a stray bit in byte 246");
  Expect(r[kUpProtoOffset] <= kMaxProtocol && r[kDownProtoOffset] <= kMaxProtocol,
         "a protocol above 11");
  // Decoding holds mep_style and mep_fse to 0..2, so bits 2-3 stay clear;
  // raw values may carry into them, as the additions always did.
  if (decoded) {
    Expect((r[kBits242Offset] & 0x0C) == 0, "bits 2-3 of byte 242 set");
  }
}

}  // namespace
}  // namespace queldran::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace queldran;
  using namespace queldran::fuzz;
  UserlogRecord base{};
  const size_t baseBytes = std::min(size, base.size());
  std::copy_n(data, baseBytes, base.begin());
  data += baseBytes;
  size -= baseBytes;
  const bool decoded = size == 0 || data[0] % 2 == 0;
  if (size > 0) {
    ++data;
    --size;
  }

  MemEnv files;
  TestEnv env(files);
  env.AbortOnTerminalBreach();
  // The warnings go to the screen, as in a run before its log is open, so
  // that their texts are held to the terminal too.
  ConsoleState screen;
  const bool debug = false, aborting = false;
  const Console console{env, screen, debug, aborting};
  const RunSettings settings{};
  FileHandle logFile = kNoFile;
  bool logOpen = false, logToStdout = false;
  const MessageLog log{console,     logFile,
                       logOpen,     logToStdout,
                       settings.errorLogName,
                       settings.logLevel,
                       nullptr};
  LoggedWarnings warnings(log, 1);
  ImportRecord in;
  UserlogRecord record = base;
  try {
    DrawScreen(console);
    if (decoded) {
      DbfRecord dbf;
      dbf.fill(' ');
      std::copy_n(data, std::min(size, dbf.size()), dbf.begin());
      DecodeImportRecord(dbf, in, warnings);
    } else {
      FuzzedDataProvider p(data, size);
      FillRaw(p, in);
    }
    BuildUserlogRecord(in, record, warnings);
  } catch (const RunEnd&) {
    std::fprintf(stderr, "fuzz_builder: the build ended the run\n");
    std::abort();
  }
  CheckRecord(base, record, decoded);
  return 0;
}
