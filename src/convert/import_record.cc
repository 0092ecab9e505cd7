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

// Every field of every record passes through here, so the common cases
// are decoded in place: the table's positions all lie inside the record and
// no field is wider than 64, so the bytes are read where they stand.
// Whatever is not plain (a sign, "$", more than nine digits, a value above
// its limit, a date part out of range) goes through the field routines,
// which decode it again and give the warning: one place for the rules and
// the texts.

// The field's bytes.
std::string_view At(const DbfRecord& dbf, uint16_t position, uint8_t width) {
  return std::string_view(reinterpret_cast<const char*>(dbf.data()) + position,
                          width);
}

// FieldNumber.
inline int32_t Number(const DbfRecord& dbf, uint16_t position, uint8_t width,
                      int32_t limit, std::string_view name,
                      FieldWarnings& warn) {
  int32_t v = 0;
  if (PlainDecimal(At(dbf, position, width), &v) &&
      (limit == 0 || v <= limit)) {
    return v;
  }
  return FieldNumber(dbf, position, width, limit, name, warn);
}

// FieldSmallNumber.
inline uint8_t Small(const DbfRecord& dbf, uint16_t position, uint8_t width,
                     uint8_t limit, FieldWarnings& warn) {
  int32_t v = 0;
  if (PlainDecimal(At(dbf, position, width), &v) &&
      (limit == 0 || static_cast<uint8_t>(v) <= limit)) {
    return static_cast<uint8_t>(v);
  }
  return FieldSmallNumber(dbf, position, width, limit, warn);
}

// FieldDate and FieldDateTime: month, day, year (then hour, minute), in
// this order, which is also the order of their warnings.
inline PackedDate Date(const DbfRecord& dbf, uint16_t position,
                       FieldWarnings& warn) {
  PackedDate d;
  d.month = Small(dbf, static_cast<uint16_t>(position + kDateMonthAt),
                  kDatePartWidth, kMonthLimit, warn);
  d.day = Small(dbf, static_cast<uint16_t>(position + kDateDayAt),
                kDatePartWidth, kDayLimit, warn);
  d.year = Small(dbf, static_cast<uint16_t>(position + kDateYearAt),
                 kDatePartWidth, kYearLimit, warn);
  return d;
}

inline PackedDateTime DateTime(const DbfRecord& dbf, uint16_t position,
                               FieldWarnings& warn) {
  const PackedDate date = Date(dbf, position, warn);
  PackedDateTime d;
  d.month = date.month;
  d.day = date.day;
  d.year = date.year;
  d.hour = Small(dbf, static_cast<uint16_t>(position + kStampHourAt),
                 kDatePartWidth, kHourLimit, warn);
  d.minute = Small(dbf, static_cast<uint16_t>(position + kStampMinuteAt),
                   kDatePartWidth, kMinuteLimit, warn);
  return d;
}

// FieldFlag.
inline uint8_t Flag(const DbfRecord& dbf, uint16_t position) {
  return IsTrueFlag(dbf[position]) ? 1 : 0;
}

// FieldText.
inline std::string_view Trimmed(const DbfRecord& dbf, uint16_t position,
                                uint8_t width) {
  return WithoutTrailingBlanks(At(dbf, position, width));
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
        SetText(slot, Trimmed(dbf, at, row.read_width));
        break;
      case FieldRead::kAsStored:
        SetText(slot, At(dbf, at, row.read_width));
        break;
      case FieldRead::kNumber:
        SetNumber(slot, Number(dbf, at, row.read_width, row.limit,
                               row.warn_name, warn));
        break;
      case FieldRead::kFlag:
        SetNumber(slot, Flag(dbf, at));
        break;
      case FieldRead::kDate:
        *std::get<PackedDate*>(slot) = Date(dbf, at, warn);
        break;
      case FieldRead::kStamp:
        *std::get<PackedDateTime*>(slot) = DateTime(dbf, at, warn);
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
