// DecodeImportRecord: the whole dBase record into the ImportRecord, row by
// row of the field table.
#include "convert/import_record.h"

#include <type_traits>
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
void SetText(const FieldValue& slot, std::string_view text) {
  std::visit(
      [text](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (requires(T& t) { t = text; }) *p = text;
      },
      slot);
}

// The number fields keep the low 8, 16 or 32 bits of the signed result,
// so a negative value lands in its byte or word in two's complement.
void SetNumber(const FieldValue& slot, int32_t v) {
  std::visit(
      [v](auto* p) {
        using T = std::remove_pointer_t<decltype(p)>;
        if constexpr (std::is_integral_v<T>) *p = static_cast<T>(v);
      },
      slot);
}

}  // namespace

void DecodeImportRecord(const DbfRecord& dbf, ImportRecord& in,
                        FieldWarnings& warn) {
  // Byte 0, the deletion flag, is not read: deleted records import too.
  // The rows go in the order of their positions, so the warnings of a
  // record come out in the order its fields stand in the table.
  for (const FieldRow& row : kFieldTable) {
    const FieldValue slot = row.slot(in);
    const uint16_t at = row.position;
    switch (row.read) {
      case FieldRead::kTrimmed:
        SetText(slot, FieldTrimmed(dbf, at, row.read_width));
        break;
      case FieldRead::kAsStored:
        SetText(slot, FieldBytes(dbf, at, row.read_width));
        break;
      case FieldRead::kNumber:
        SetNumber(slot, Number(dbf, at, row.read_width, row.limit,
                               row.warn_name, warn));
        break;
      case FieldRead::kFlag:
        SetNumber(slot, FieldFlag(dbf, at));
        break;
      case FieldRead::kDate:
        *std::get<PackedDate*>(slot) = FieldDate(dbf, at, warn);
        break;
      case FieldRead::kStamp:
        *std::get<PackedDateTime*>(slot) = FieldDateTime(dbf, at, warn);
        break;
      case FieldRead::kStampTime:
        break;  // read with its date
      case FieldRead::kCharCode:
        // The character code itself, not a number.
        SetNumber(slot, dbf[at]);
        break;
    }
  }
}

}  // namespace queldran
