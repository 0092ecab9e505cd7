// The guide against the importer itself: for every field, the limit the
// guide states is the one the decoder cuts at (with the warning it gives),
// and the bytes the guide names are the bytes the builder fills.  The
// guide is made from the field table, and so are the decoder and the
// builder; this holds the three together wherever a row or a hand-written
// part of them drifts.
#include "field_guide.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "convert/convert_fixture.h"
#include "convert/field_table.h"
#include "convert/import_record.h"
#include "convert/record_builder.h"
#include "convert/record_layout.h"

namespace queldran::testing {
namespace {

// The user-record bits a guide's BYTES names: "58", "64-66, 130-132",
// "62 bit 3", "242 bits 5-6", "0-29 (name_area)"; "-" names none.
std::map<int, uint8_t> GuideBits(std::string bytes) {
  std::map<int, uint8_t> bits;
  if (size_t note = bytes.find(" ("); note != std::string::npos) {
    bytes.resize(note);
  }
  if (bytes == "-") return bits;
  int first = 0, last = 0, low = 0, high = 0;
  if (std::sscanf(bytes.c_str(), "%d bits %d-%d", &first, &low, &high) == 3 ||
      std::sscanf(bytes.c_str(), "%d bit %d", &first, &low) == 2) {
    if (bytes.find("bits") == std::string::npos) high = low;
    for (int b = low; b <= high; ++b) bits[first] |= 1 << b;
    return bits;
  }
  size_t at = 0;
  while (at < bytes.size()) {
    size_t end = bytes.find(", ", at);
    if (end == std::string::npos) end = bytes.size();
    std::string range = bytes.substr(at, end - at);
    if (std::sscanf(range.c_str(), "%d-%d", &first, &last) != 2) {
      last = first = std::stoi(range);
    }
    for (int b = first; b <= last; ++b) bits[b] = 0xFF;
    at = end + 2;
  }
  return bits;
}

// The bits in which two user records differ, byte by byte.
void AddDifference(const UserlogRecord& a, const UserlogRecord& b,
                   std::map<int, uint8_t>& bits) {
  for (int i = 0; i < kUserlogRecordLength; ++i) {
    if (a[i] != b[i]) bits[i] |= static_cast<uint8_t>(a[i] ^ b[i]);
  }
}

std::string Quoted(long v) {
  return std::string("\"") + std::to_string(v) + "\"";
}

class FieldGuideAgreementTest : public ConvertTest {
 protected:
  // A record of blanks whose A-flag groups keep every flag, so that the
  // base record builds without a warning.
  void BaseRecord() {
    BlankRecord();
    for (const FieldRow& row : kFieldTable) {
      if (row.store == FieldStore::kAFlags) Put(row.position, "--------");
    }
  }

  // The base record with `text` in the row's field (numbers right-aligned),
  // decoded, then built over a zero user record.
  void DecodeWith(const FieldRow& row, const std::string& text) {
    BaseRecord();
    std::string value = text;
    if (row.type == 'N') value = std::string(row.width - text.size(), ' ') + text;
    Put(row.position, value);
    DecodeImportRecord(dbfRecord, importRecord, warn);
  }
  UserlogRecord BuiltWith(const FieldRow& row, const std::string& text) {
    DecodeWith(row, text);
    userlogRecord.fill(0);
    BuildUserlogRecord(importRecord, userlogRecord, warn);
    return userlogRecord;
  }

  UserlogRecord Blank(const FieldRow& row) { return BuiltWith(row, ""); }

  // The number the decoder gives the row for `text`, as its slot keeps it.
  long Decoded(const FieldRow& row, const std::string& text) {
    DecodeWith(row, text);
    return std::visit(
        [](auto* p) -> long {
          using T = std::remove_pointer_t<decltype(p)>;
          if constexpr (std::is_integral_v<T>) {
            return *p;
          } else {
            ADD_FAILURE() << "not a number";
            return -1;
          }
        },
        row.slot(importRecord));
  }
};

// A value in the field's characters: decimal, else $hex, else "" when
// the field is too narrow for it.
std::string Written(const FieldRow& row, long v) {
  std::string text = std::to_string(v);
  if (text.size() <= row.width) return text;
  char hex[16];
  std::snprintf(hex, sizeof hex, "$%lX", v);
  return std::string(hex).size() <= row.width ? hex : "";
}

TEST_F(FieldGuideAgreementTest, LimitsAreTheDecodersCuts) {
  std::vector<tool::FieldGuideLine> guide = tool::FieldGuide();
  ASSERT_EQ(guide.size(), kFieldTable.size());
  std::vector<std::string> expected;
  const std::string start = "Warning: user # 7";
  int cut = 0;
  for (size_t i = 0; i < kFieldTable.size(); ++i) {
    const FieldRow& row = kFieldTable[i];
    const std::string& rule = guide[i].rule;
    if (row.read == FieldRead::kDate || row.read == FieldRead::kStamp) {
      ASSERT_NE(rule.find("(above 12, 31: cut, warned)"), std::string::npos)
          << row.name;
      UserlogRecord dec31 = BuiltWith(row, "19991231");
      EXPECT_EQ(BuiltWith(row, "19991332"), dec31) << row.name;
      expected.push_back(start + ":over-range value \"13\" limited to \"12\"");
      expected.push_back(start + ":over-range value \"32\" limited to \"31\"");
      ++cut;
      continue;
    }
    if (row.read == FieldRead::kStampTime) {
      ASSERT_EQ(rule, "hhmm");
      UserlogRecord late = BuiltWith(row, "2359");
      EXPECT_EQ(BuiltWith(row, "2460"), late) << row.name;
      expected.push_back(start + ":over-range value \"24\" limited to \"23\"");
      expected.push_back(start + ":over-range value \"60\" limited to \"59\"");
      ++cut;
      continue;
    }
    if (row.read != FieldRead::kNumber) continue;
    if (row.limit == 0) {
      // Every 32-bit value passes as it is.
      EXPECT_EQ(rule, "number, signed 32 bits") << row.name;
      EXPECT_EQ(Decoded(row, "2147483647"), 2147483647L) << row.name;
      EXPECT_EQ(Decoded(row, "-999999999"), -999999999L) << row.name;
      continue;
    }
    // Every guide line of a limited number states its limit: a text of
    // its own that left it out would hide the cut.
    const std::string limit = std::to_string(row.limit);
    EXPECT_TRUE(rule.starts_with("number 0-" + limit + ", more is cut to " +
                                 limit + " (warned)"))
        << row.name << ": " << rule;
    const std::string over = Written(row, row.limit + 1L);
    if (!Written(row, row.limit).empty()) {
      EXPECT_EQ(Decoded(row, Written(row, row.limit)), row.limit) << row.name;
    }
    if (over.empty()) continue;  // the field cannot hold more than the limit
    EXPECT_EQ(Decoded(row, over), row.limit) << row.name;
    expected.push_back(start + ": over-range value " + Quoted(row.limit + 1L) +
                       " limited to " + Quoted(row.limit) + " in field " +
                       std::string(row.warn_name).substr(0, 10));
    ++cut;
  }
  EXPECT_EQ(Warnings(), expected);
  EXPECT_GT(cut, 80);
}

TEST_F(FieldGuideAgreementTest, BytesAreTheOnesTheBuilderFills) {
  std::vector<tool::FieldGuideLine> guide = tool::FieldGuide();
  ASSERT_EQ(guide.size(), kFieldTable.size());
  for (size_t i = 0; i < kFieldTable.size(); ++i) {
    const FieldRow& row = kFieldTable[i];
    const std::map<int, uint8_t> named = GuideBits(guide[i].bytes);
    std::map<int, uint8_t> filled;
    const UserlogRecord blank = Blank(row);
    std::vector<std::string> values;
    switch (row.read) {
      case FieldRead::kNumber:
        if (row.limit == 0) {
          values = {"-1"};
        } else {
          values = {"1", Written(row, row.limit)};
        }
        break;
      case FieldRead::kFlag:
        values = {"T"};
        break;
      case FieldRead::kDate:
      case FieldRead::kStamp:
        values = {"19991231"};
        break;
      case FieldRead::kStampTime:
        values = {"2359"};
        break;
      case FieldRead::kCharCode:
        values = {"A"};
        break;
      case FieldRead::kTrimmed:
      case FieldRead::kAsStored:
        values = {row.store == FieldStore::kAFlags
                      ? std::string(8, 'x')
                      : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                    "abcdefghijklmnopqrstuvwxyz!#%&*+")
                            .substr(0, row.width)};
        break;
    }
    for (const std::string& v : values) AddDifference(blank, BuiltWith(row, v), filled);

    if (row.store == FieldStore::kPointer) {
      // Append and update write these, never the builder.
      EXPECT_TRUE(filled.empty()) << row.name;
      bool isPointerField = false;
      for (const RecordRange& p : kPointerFields) {
        std::map<int, uint8_t> range;
        for (int b = p.first; b <= p.last; ++b) range[b] = 0xFF;
        isPointerField = isPointerField || range == named;
      }
      EXPECT_TRUE(isPointerField) << row.name << ": " << guide[i].bytes;
      continue;
    }
    if (row.bits != 0) {
      EXPECT_EQ(filled, named) << row.name << ": " << guide[i].bytes;
      continue;
    }
    if (row.store == FieldStore::kNameArea) {
      // The name's characters stand where the guide says; the NULs after
      // them move with its length.
      const UserlogRecord r = BuiltWith(row, values[0]);
      ASSERT_FALSE(named.empty());
      const int first = named.begin()->first;
      const int count = named.rbegin()->first - first + 1;
      EXPECT_EQ(std::string(r.begin() + first, r.begin() + first + count),
                values[0].substr(0, count));
      continue;
    }
    // Texts that are trimmed, cut or shared with others fill part of the
    // area the guide names; every other value fills all its bytes.
    const bool part = row.read == FieldRead::kTrimmed ||
                      row.store == FieldStore::kText384;
    for (const auto& [offset, bits] : filled) {
      EXPECT_TRUE(named.contains(offset))
          << row.name << " fills byte " << offset << ", the guide says "
          << guide[i].bytes;
    }
    if (part) {
      EXPECT_EQ(filled.empty(), named.empty()) << row.name;
    } else {
      for (const auto& [offset, bits] : named) {
        EXPECT_TRUE(filled.contains(offset))
            << row.name << " leaves byte " << offset << ", the guide says "
            << guide[i].bytes;
      }
    }
  }
  EXPECT_TRUE(Warnings().empty());
}

}  // namespace
}  // namespace queldran::testing
