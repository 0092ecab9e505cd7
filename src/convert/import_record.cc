// DecodeImportRecord: the whole dBase record into the ImportRecord, row by
// row of the field table.
#include "convert/import_record.h"

#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

#include "convert/field_decode.h"
#include "convert/field_table.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

// The eight record bytes that end with the field at At of Width
// characters, as one little-endian word (the field in its last bytes), for
// PlainDecimalWord.  One load from the record where it stands: a field too
// near the start takes the eight bytes from its start, moved up.
template <uint16_t At, uint8_t Width>
[[gnu::always_inline]] inline uint64_t FieldWord(const DbfRecord& dbf) {
  uint64_t x;
  if constexpr (At + Width >= 8) {
    std::memcpy(&x, dbf.data() + (At + Width - 8), 8);
  } else {
    static_assert(At + 8 <= kDbfRecordLength);
    std::memcpy(&x, dbf.data() + At, 8);
    x <<= 8 * (8 - Width);
  }
  return x;
}

// A plain number of Width characters at At (blanks, then digits to the
// end) into *v: in one word where it can be, else as PlainDecimal reads it.
template <uint16_t At, uint8_t Width>
[[gnu::always_inline]] inline bool Plain(const DbfRecord& dbf, int32_t* v) {
  static_assert(At + Width <= kDbfRecordLength && Width <= kFieldBytesLimit);
  if constexpr (Width >= 1 && Width <= 8 &&
                std::endian::native == std::endian::little) {
    return PlainDecimalWord<Width>(FieldWord<At, Width>(dbf), v);
  } else {
    return PlainDecimal(FieldBytes(dbf, At, Width), v);
  }
}

// Every field of every record passes through here.  The numbers are the
// one case worth decoding in place: a plain number within its limit is
// read in one pass, and whatever is not plain (a sign, "$", more than nine
// digits, a value above its limit) goes through FieldNumber, which decodes
// it again and gives the warning: one place for the rules and the texts.
template <uint16_t At, uint8_t Width>
[[gnu::always_inline]] inline int32_t Number(const DbfRecord& dbf,
                                             int32_t limit,
                                             std::string_view name,
                                             FieldWarnings& warn) {
  int32_t v = 0;
  if (Plain<At, Width>(dbf, &v) && (limit == 0 || v <= limit)) return v;
  return FieldNumber(dbf, At, Width, limit, name, warn);
}

// One two-digit part of a date or stamp at At, read as FieldSmallNumber
// reads a plain one within its limit; false for any other, and then the
// whole date goes through FieldDate (or FieldDateTime), which reads every
// part again and warns in the parts' order.  Nothing is written before
// that, so reading a date twice changes nothing.
template <uint16_t At>
[[gnu::always_inline]] inline bool DatePart(const DbfRecord& dbf, uint8_t limit, uint8_t* part) {
  int32_t v = 0;
  if (!Plain<At, kDatePartWidth>(dbf, &v) || v > limit) {
    return false;
  }
  *part = static_cast<uint8_t>(v);
  return true;
}

template <uint16_t At>
[[gnu::always_inline]] inline PackedDate Date(const DbfRecord& dbf, FieldWarnings& warn) {
  PackedDate d;
  if (DatePart<At + kDateMonthAt>(dbf, kMonthLimit, &d.month) &&
      DatePart<At + kDateDayAt>(dbf, kDayLimit, &d.day) &&
      DatePart<At + kDateYearAt>(dbf, kYearLimit, &d.year)) {
    return d;
  }
  return FieldDate(dbf, At, warn);
}

template <uint16_t At>
[[gnu::always_inline]] inline PackedDateTime Stamp(const DbfRecord& dbf, FieldWarnings& warn) {
  PackedDateTime d;
  if (DatePart<At + kDateMonthAt>(dbf, kMonthLimit, &d.month) &&
      DatePart<At + kDateDayAt>(dbf, kDayLimit, &d.day) &&
      DatePart<At + kDateYearAt>(dbf, kYearLimit, &d.year) &&
      DatePart<At + kStampHourAt>(dbf, kHourLimit, &d.hour) &&
      DatePart<At + kStampMinuteAt>(dbf, kMinuteLimit, &d.minute)) {
    return d;
  }
  return FieldDateTime(dbf, At, warn);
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
[[gnu::always_inline]] inline void SetNumber(const FieldValue& slot, int32_t v) {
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
[[gnu::always_inline]] inline void DecodeRow(const DbfRecord& dbf, ImportRecord& in,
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
    SetNumber(slot, Number<at, row.read_width>(dbf, row.limit, name, warn));
  } else if constexpr (row.read == FieldRead::kFlag) {
    SetNumber(slot, FieldFlag(dbf, at));
  } else if constexpr (row.read == FieldRead::kDate) {
    *std::get<PackedDate*>(slot) = Date<at>(dbf, warn);
  } else if constexpr (row.read == FieldRead::kStamp) {
    *std::get<PackedDateTime*>(slot) = Stamp<at>(dbf, warn);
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
