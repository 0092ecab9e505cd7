// DecodeImportRecord: the whole dBase record into the ImportRecord, row by
// row of the field table.
#include "convert/import_record.h"

#include <type_traits>
#include <utility>
#include <variant>

#include "convert/field_decode.h"
#include "convert/field_table.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

// Every field of every record passes through here.  The numbers are the
// one case worth decoding in place: a plain number within its limit is
// read in one pass, and whatever is not plain (a sign, "$", more than nine
// digits, a value above its limit) goes through FieldNumber, which decodes
// it again and gives the warning: one place for the rules and the texts.
inline int32_t Number(const DbfRecord& dbf, uint16_t position, uint8_t width,
                      int32_t limit, std::string_view name,
                      FieldWarnings& warn) {
  int32_t v = 0;
  if (PlainDecimal(FieldBytes(dbf, position, width), &v) &&
      (limit == 0 || v <= limit)) {
    return v;
  }
  return FieldNumber(dbf, position, width, limit, name, warn);
}

// The value into its slot.  The table's own test holds every row's slot to
// the kind of value its reading gives, so no row lands in the wrong kind.
// (Asked alternative by alternative rather than through std::visit: with
// the row's slot known, the compiler then keeps only the one that holds.)
inline void SetText(const FieldValue& slot, std::string_view text) {
  if (auto p = std::get_if<Pstr<30>*>(&slot)) {
    **p = text;
  } else if (auto p8 = std::get_if<Pstr<8>*>(&slot)) {
    **p8 = text;
  } else if (auto p6 = std::get_if<Pstr<6>*>(&slot)) {
    **p6 = text;
  } else if (auto p64 = std::get_if<Pstr<64>*>(&slot)) {
    **p64 = text;
  }
}

// The number fields keep the low 8, 16 or 32 bits of the signed result,
// so a negative value lands in its byte or word in two's complement.
inline void SetNumber(const FieldValue& slot, int32_t v) {
  if (auto p = std::get_if<uint8_t*>(&slot)) {
    **p = static_cast<uint8_t>(v);
  } else if (auto p16 = std::get_if<uint16_t*>(&slot)) {
    **p16 = static_cast<uint16_t>(v);
  } else if (auto p32 = std::get_if<int32_t*>(&slot)) {
    **p32 = v;
  }
}

// One row of the table, taken at compile time: its slot is a known call
// and its reading a known case, so each row comes out as the few
// instructions a hand-written line for it would be.  A loop over the rows
// at run time costs a call, a variant and a switch per field, 125 fields a
// record, which more than doubles the time the record loop spends here.
template <size_t I>
inline void DecodeRow(const DbfRecord& dbf, ImportRecord& in,
                      FieldWarnings& warn) {
  constexpr const FieldRow& row = kFieldTable[I];
  constexpr uint16_t at = row.position;
  const FieldValue slot = row.slot(in);
  if constexpr (row.read == FieldRead::kTrimmed) {
    SetText(slot, FieldTrimmed(dbf, at, row.read_width));
  } else if constexpr (row.read == FieldRead::kAsStored) {
    SetText(slot, FieldBytes(dbf, at, row.read_width));
  } else if constexpr (row.read == FieldRead::kNumber) {
    // A wide number has no limit and no warning name.
    constexpr std::string_view name =
        row.warn_name != nullptr ? std::string_view(row.warn_name)
                                 : std::string_view();
    SetNumber(slot, Number(dbf, at, row.read_width, row.limit, name, warn));
  } else if constexpr (row.read == FieldRead::kFlag) {
    SetNumber(slot, FieldFlag(dbf, at));
  } else if constexpr (row.read == FieldRead::kDate) {
    *std::get<PackedDate*>(slot) = FieldDate(dbf, at, warn);
  } else if constexpr (row.read == FieldRead::kStamp) {
    *std::get<PackedDateTime*>(slot) = FieldDateTime(dbf, at, warn);
  } else if constexpr (row.read == FieldRead::kCharCode) {
    // The character code itself, not a number.
    SetNumber(slot, dbf[at]);
  }
  // kStampTime: read with its date.
}

template <size_t... I>
void DecodeRows(const DbfRecord& dbf, ImportRecord& in, FieldWarnings& warn,
                std::index_sequence<I...>) {
  (DecodeRow<I>(dbf, in, warn), ...);
}

}  // namespace

void DecodeImportRecord(const DbfRecord& dbf, ImportRecord& in,
                        FieldWarnings& warn) {
  // Byte 0, the deletion flag, is not read: deleted records import too.
  // The rows go in the order of their positions, so the warnings of a
  // record come out in the order its fields stand in the table.
  DecodeRows(dbf, in, warn, std::make_index_sequence<kFieldTable.size()>{});
}

}  // namespace queldran
