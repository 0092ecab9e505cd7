// The field table's rows among themselves: each one's value has the kind
// its reading gives (the decoder and the builder skip a value of another
// kind), and the rows' bytes in the user record neither overlap (but for
// the bits of a shared byte and the areas built as a whole) nor reach the
// bytes the host keeps for itself.
#include "convert/field_table.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <type_traits>
#include <variant>

namespace queldran::testing {
namespace {

// What kind of value the slot holds: "text", "number", "date", "stamp".
std::string KindOf(const FieldValue& slot) {
  return std::visit(
      [](auto* p) -> std::string {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_integral_v<T>) return "number";
        if constexpr (std::is_same_v<T, PackedDate>) return "date";
        if constexpr (std::is_same_v<T, PackedDateTime>) return "stamp";
        return "text";
      },
      slot);
}

TEST(FieldTableTest, EachValueIsOfTheKindItsReadingGives) {
  const std::map<FieldRead, std::string> kinds = {
      {FieldRead::kTrimmed, "text"},     {FieldRead::kAsStored, "text"},
      {FieldRead::kNumber, "number"},    {FieldRead::kFlag, "number"},
      {FieldRead::kDate, "date"},        {FieldRead::kStamp, "stamp"},
      {FieldRead::kStampTime, "stamp"},  {FieldRead::kCharCode, "number"}};
  ImportRecord in;
  for (const FieldRow& row : kFieldTable) {
    EXPECT_EQ(KindOf(row.slot(in)), kinds.at(row.read)) << row.name;
    EXPECT_LE(row.position + row.read_width, kDbfRecordLength) << row.name;
    EXPECT_EQ(row.read == FieldRead::kNumber, row.warn_name != nullptr)
        << row.name;
  }
}

TEST(FieldTableTest, RowsShareNoUserRecordBits) {
  std::map<int, uint8_t> taken;
  std::map<int, std::string> owner;
  for (const FieldRow& row : kFieldTable) {
    // The name area and the address area are built as wholes from several
    // rows; TEXT_61 shares the name area with USER_NAME.
    if (row.store == FieldStore::kNowhere ||
        row.store == FieldStore::kNameAreaText ||
        row.store == FieldStore::kAddressLine) {
      continue;
    }
    for (const UserBytes& piece : row.pieces) {
      for (int b = piece.offset; b < piece.offset + piece.size; ++b) {
        ASSERT_LT(b, kUserlogRecordLength) << row.name;
        const uint8_t bits = row.bits != 0 ? row.bits : 0xFF;
        EXPECT_EQ(taken[b] & bits, 0)
            << row.name << " and " << owner[b] << " share byte " << b;
        taken[b] |= bits;
        owner[b] = row.name;
      }
    }
  }
  for (const RecordRange& r : kNeverWritten) {
    for (int b = r.first; b <= r.last; ++b) {
      EXPECT_FALSE(taken.contains(b)) << owner[b] << " reaches byte " << b;
    }
  }
}

}  // namespace
}  // namespace queldran::testing
