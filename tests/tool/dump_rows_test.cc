// Dump's values of a user record against the field table and the builder:
// every bit of the record shows in the values of the rows that hold it and
// in no other, every field the builder fills shows in its own value only,
// and a byte is named after the value or the area it belongs to.  The name
// area, the address area and the stamps are read by hand-written parts;
// these tests hold those parts to the table as well.
#include "dump_rows.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "convert/convert_fixture.h"
#include "convert/field_table.h"
#include "convert/import_record.h"
#include "convert/record_builder.h"
#include "convert/record_layout.h"

namespace queldran::testing {
namespace {

using tool::UserByteName;
using tool::UserRecordValues;
using tool::UserValueName;

// The names of the values in which the dumps of two records differ.
std::set<std::string> Differing(const UserlogRecord& a,
                                const UserlogRecord& b) {
  std::vector<tool::DumpValue> va = UserRecordValues(a),
                               vb = UserRecordValues(b);
  EXPECT_EQ(va.size(), vb.size());
  std::set<std::string> names;
  for (size_t i = 0; i < va.size() && i < vb.size(); ++i) {
    EXPECT_EQ(va[i].name, vb[i].name);
    if (va[i].text != vb[i].text || va[i].json != vb[i].json) {
      names.insert(va[i].name);
    }
  }
  return names;
}

bool IsBitRow(const FieldRow& row) {
  return row.store == FieldStore::kBit || row.store == FieldStore::kBits242;
}

// Whether the row's value can stand in byte `offset`.  The builder puts
// the name in the first 30 bytes, but a stored name runs to its NUL, so the
// name, like text_61, can stand anywhere in the name area.
bool Holds(const FieldRow& row, int offset) {
  if (row.store == FieldStore::kNameArea) {
    return offset >= kNameAreaOffset &&
           offset < kNameAreaOffset + kNameAreaSize;
  }
  for (const UserBytes& piece : row.pieces) {
    if (offset >= piece.offset && offset < piece.offset + piece.size) {
      return true;
    }
  }
  return false;
}

// Texts that end at a NUL: a changed byte shows only while no NUL before
// it ends the text (or the texts before it).
bool IsNulEnded(const FieldRow& row) {
  return row.store == FieldStore::kNameArea ||
         row.store == FieldStore::kNameAreaText ||
         row.store == FieldStore::kText384 ||
         row.store == FieldStore::kAddressLine;
}

bool IsNeverWritten(int offset) {
  for (const RecordRange& r : kNeverWritten) {
    if (offset >= r.first && offset <= r.last) return true;
  }
  return false;
}

// The values that show bit `bit` of byte `offset` by the field table: the
// rows that hold the byte (a bit row only where its bits hold the bit),
// else the unruled bits of a bit-set byte, else the host's bytes.
struct Showing {
  std::set<std::string> names;
  bool nulEnded = false;
};

Showing ShowingBit(int offset, int bit) {
  Showing s;
  bool bitSetByte = false;
  for (const FieldRow& row : kFieldTable) {
    if (!Holds(row, offset)) continue;
    if (IsBitRow(row)) {
      bitSetByte = true;
      if (!(row.bits >> bit & 1)) continue;
    }
    s.names.insert(UserValueName(row));
    s.nulEnded = s.nulEnded || IsNulEnded(row);
  }
  if (s.names.empty()) {
    s.names.insert(bitSetByte ? "other_bits" : "host_bytes");
  }
  return s;
}

// Records that every bit of is flipped in: zeros, random bytes (NULs
// among them), and bytes that no single flip makes a NUL, so that every
// NUL-ended text runs to the end of its area.
std::vector<UserlogRecord> Bases() {
  UserlogRecord zeros{}, random{}, noNuls{};
  std::mt19937 rng(21);
  for (uint8_t& b : random) {
    b = rng() % 4 == 0 ? 0 : static_cast<uint8_t>(rng());
  }
  noNuls.fill(0x5A);
  return {zeros, random, noNuls};
}

TEST(DumpRowsTest, EveryBitShowsInTheValuesOfTheRowsThatHoldIt) {
  const std::vector<UserlogRecord> bases = Bases();
  for (size_t k = 0; k < bases.size(); ++k) {
    for (int offset = 0; offset < kUserlogRecordLength; ++offset) {
      for (int bit = 0; bit < 8; ++bit) {
        UserlogRecord flipped = bases[k];
        flipped[offset] ^= static_cast<uint8_t>(1 << bit);
        const std::set<std::string> changed = Differing(bases[k], flipped);
        const Showing expected = ShowingBit(offset, bit);
        const std::string where = "base " + std::to_string(k) + ", byte " +
                                  std::to_string(offset) + " bit " +
                                  std::to_string(bit);
        if (!expected.nulEnded) {
          EXPECT_EQ(changed, expected.names) << where;
          continue;
        }
        for (const std::string& name : changed) {
          EXPECT_TRUE(expected.names.contains(name)) << where << ": " << name;
        }
        // With no NUL in the record, the first text of the area runs
        // over every byte of it.
        if (k == 2) {
          EXPECT_EQ(changed.size(), 1u) << where;
        }
      }
    }
  }
}

// One value per row that the record has a place for, in the table's
// order; a stamp's two rows are one value.
TEST(DumpRowsTest, ValuesFollowTheRowsOfTheFieldTable) {
  std::vector<std::string> expected;
  for (const FieldRow& row : kFieldTable) {
    if (row.store == FieldStore::kNowhere) continue;
    if (row.read == FieldRead::kStampTime) {
      EXPECT_EQ(UserValueName(row), expected.back()) << row.name;
      continue;
    }
    expected.push_back(UserValueName(row));
  }
  expected.push_back("other_bits");
  expected.push_back("host_bytes");
  std::vector<std::string> names;
  for (const tool::DumpValue& v : UserRecordValues(UserlogRecord{})) {
    names.push_back(v.name);
  }
  EXPECT_EQ(names, expected);
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(),
            names.size());
}

TEST(DumpRowsTest, ValueNamesAreTheColumnsInLowerCase) {
  struct Case {
    const char* column;
    const char* value;
  };
  const Case kCases[] = {
      {"OLD_NAME", ""},          {"USER_NAME", "name"},
      {"TEXT_61", "text_61"},    {"FLAG_121", "flag_121"},
      {"STAMP0_D", "stamp0"},    {"STAMP9_T", "stamp9"},
      {"MEP_FSE", "mep_fse"},    {"ADDR7", "addr7"},
      {"BC9_C_MINS", "bc9_c_mins"}, {"DATE_830", "date_830"},
  };
  for (const Case& c : kCases) {
    const FieldRow* row = nullptr;
    for (const FieldRow& r : kFieldTable) {
      if (std::string(r.name) == c.column) row = &r;
    }
    ASSERT_NE(row, nullptr) << c.column;
    EXPECT_EQ(UserValueName(*row), c.value) << c.column;
  }
}

TEST(DumpRowsTest, BytesAreNamedByTheirValueOrTheirArea) {
  struct Case {
    int offset;
    const char* name;
  };
  const Case kCases[] = {
      {0, "name_area"},   {49, "name_area"},   {50, "text_91"},
      {62, "bits_62"},    {64, "text_128"},    {132, "text_128"},
      {72, "bits_72"},    {74, "stamps"},      {123, "stamps"},
      {124, "text_275"},  {241, "text_275"},   {133, "ptr_133"},
      {150, "mins_limit"}, {242, "bits_242"},  {245, "date_468"},
      {248, "host_bytes"}, {255, "ul_ptr"},    {256, "address_area"},
      {383, "address_area"}, {384, "host_bytes"}, {386, "bc_times"},
      {439, "bc_times"},  {440, "date_830"},   {443, "host_bytes"},
      {511, "host_bytes"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(UserByteName(c.offset), c.name) << c.offset;
  }
}

// Each row's bytes carry one name; a value's name is never given to the
// bytes of another row, and the names that several rows share (the bit
// sets and the areas) are no value's name.
TEST(DumpRowsTest, EachRowsBytesShareOneName) {
  std::set<std::string> values;
  for (const tool::DumpValue& v : UserRecordValues(UserlogRecord{})) {
    values.insert(v.name);
  }
  for (int offset = 0; offset < kUserlogRecordLength; ++offset) {
    const std::string name = UserByteName(offset);
    bool held = false;
    for (const FieldRow& row : kFieldTable) {
      if (!Holds(row, offset)) continue;
      held = true;
      for (const UserBytes& piece : row.pieces) {
        for (int b = piece.offset; b < piece.offset + piece.size; ++b) {
          EXPECT_EQ(UserByteName(b), name) << row.name << " byte " << b;
        }
      }
      if (name == UserValueName(row)) continue;
      EXPECT_FALSE(values.contains(name)) << row.name << ": " << name;
      if (IsBitRow(row)) {
        EXPECT_EQ(name, "bits_" + std::to_string(offset));
      }
    }
    if (!held) {
      EXPECT_EQ(name, "host_bytes") << offset;
      EXPECT_TRUE(IsNeverWritten(offset)) << offset;
    } else {
      EXPECT_FALSE(IsNeverWritten(offset)) << offset;
    }
    if (name != "host_bytes" && values.contains(name)) {
      for (int other = 0; other < kUserlogRecordLength; ++other) {
        if (UserByteName(other) != name) continue;
        for (const FieldRow& row : kFieldTable) {
          if (Holds(row, other)) {
            EXPECT_EQ(UserValueName(row), name) << other;
          }
        }
      }
    }
  }
}

// The builder against dump: a field set in the table changes, of the
// record dump shows, the value of its own row and nothing else.
class DumpOfBuiltRecordTest : public ConvertTest {
 protected:
  // Blanks everywhere, A-flag groups that keep every flag, and `text` in
  // the row's field, built over a zero user record.
  UserlogRecord BuiltWith(const FieldRow& row, const std::string& text) {
    BlankRecord();
    for (const FieldRow& r : kFieldTable) {
      if (r.store == FieldStore::kAFlags) Put(r.position, "--------");
    }
    std::string value = text;
    if (row.type == 'N') {
      value = std::string(row.width - text.size(), ' ') + text;
    }
    Put(row.position, value);
    DecodeImportRecord(dbfRecord, importRecord, warn);
    userlogRecord.fill(0);
    BuildUserlogRecord(importRecord, userlogRecord, warn);
    return userlogRecord;
  }
};

std::string SetValue(const FieldRow& row) {
  switch (row.read) {
    case FieldRead::kNumber:
      return "1";
    case FieldRead::kFlag:
      return "T";
    case FieldRead::kDate:
    case FieldRead::kStamp:
      return "19991231";
    case FieldRead::kStampTime:
      return "2359";
    case FieldRead::kCharCode:
      return "A";
    case FieldRead::kTrimmed:
    case FieldRead::kAsStored:
      break;
  }
  if (row.store == FieldStore::kAFlags) return std::string(8, 'x');
  return std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                     "abcdefghijklmnopqrstuvwxyz!#%&*+")
      .substr(0, row.width);
}

TEST_F(DumpOfBuiltRecordTest, AFieldShowsInItsOwnValueOnly) {
  int shown = 0;
  for (const FieldRow& row : kFieldTable) {
    const std::set<std::string> changed =
        Differing(BuiltWith(row, ""), BuiltWith(row, SetValue(row)));
    // OLD_NAME has no place in the record, and the pointer fields are
    // written by append and update, not by the builder.
    if (row.store == FieldStore::kNowhere ||
        row.store == FieldStore::kPointer) {
      EXPECT_TRUE(changed.empty()) << row.name;
      continue;
    }
    EXPECT_EQ(changed, std::set<std::string>{UserValueName(row)}) << row.name;
    ++shown;
  }
  EXPECT_EQ(shown, 121);
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
}  // namespace queldran::testing
