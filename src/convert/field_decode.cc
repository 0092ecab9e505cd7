// The field decoders: every value of a dBase record passes through one of
// these.  A bad value never stops the run: it becomes 0 or its limit, and
// the limit is reported so the operator can fix the table.
#include "convert/field_decode.h"

#include <array>
#include <bit>
#include <cstring>

#include "convert/field_table.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

constexpr uint8_t kOverRangeLevel = 2;
constexpr uint8_t kStrangeFlagLevel = 3;

// What an A-flag character does to its flag: "x" and "X" set it, "."
// clears it, "-" leaves it, and anything else leaves it and is strange.
constexpr uint8_t kFlagSet = 1, kFlagClear = 2, kFlagStrange = 4;
constexpr std::array<uint8_t, 256> kFlagActions = [] {
  std::array<uint8_t, 256> a{};
  a.fill(kFlagStrange);
  a['x'] = a['X'] = kFlagSet;
  a['.'] = kFlagClear;
  a['-'] = 0;
  return a;
}();

// p + delta, held at 65535 so that a position near the top reads nothing
// instead of wrapping round to the start of the record.
uint16_t Beyond(uint16_t position, int delta) {
  int p = position + delta;
  return static_cast<uint16_t>(p > 0xFFFF ? 0xFFFF : p);
}

// "Warning: user # N" - N is the dBase record number, zero-extended.
Text WarningStart(const FieldWarnings& warn) {
  Text t = "Warning: user # ";
  t += IntToText(warn.recordNo);
  return t;
}

void AddQuoted(Text& t, std::string_view value) {
  t += '"';
  t += value;
  t += '"';
}

}  // namespace

namespace {

// The warnings are built apart from the decoders, which run for every
// field of every record while a warning is rare.
[[gnu::noinline]] void WarnSmallOverRange(FieldWarnings& warn, uint8_t v,
                                          uint8_t limit) {
  // No blank after the colon: this is the text the board's operators
  // have always seen for date parts.
  Text t = WarningStart(warn);
  t += ":over-range value ";
  AddQuoted(t, IntToText(v));
  t += " limited to ";
  AddQuoted(t, IntToText(limit));
  warn.Warn(kOverRangeLevel, t);
}

[[gnu::noinline]] void WarnOverRange(FieldWarnings& warn, int32_t v,
                                     int32_t limit, std::string_view name) {
  Text t = WarningStart(warn);
  t += ": over-range value ";
  AddQuoted(t, IntToText(v));
  t += " limited to ";
  AddQuoted(t, IntToText(limit));
  t += " in field ";
  t += name.substr(0, 10);
  warn.Warn(kOverRangeLevel, t);
}

[[gnu::noinline]] void WarnStrangeFlag(FieldWarnings& warn, const Pstr<8>& text,
                                       char letter) {
  Text t = WarningStart(warn);
  t += ", strange A";
  t += letter;
  t += " flag value: ";
  AddQuoted(t, text);
  warn.Warn(kStrangeFlagLevel, t);
}

}  // namespace

uint8_t FieldSmallNumber(const DbfRecord& record, uint16_t position,
                         uint8_t width, uint8_t limit, FieldWarnings& warn) {
  // Nearly every date part is plain digits within its limit: that case is
  // read in one pass, the rest through TextToInt, which gives the same low
  // byte for a plain text.
  const std::string_view bytes = FieldBytes(record, position, width);
  int32_t plain = 0;
  if (PlainDecimal(bytes, &plain) &&
      (limit == 0 || static_cast<uint8_t>(plain) <= limit)) {
    return static_cast<uint8_t>(plain);
  }
  uint8_t v = static_cast<uint8_t>(TextToInt(bytes));
  if (limit != 0 && v > limit) {
    WarnSmallOverRange(warn, v, limit);
    v = limit;
  }
  return v;
}

int32_t FieldNumber(const DbfRecord& record, uint16_t position, uint8_t width,
                    int32_t limit, std::string_view name, FieldWarnings& warn) {
  int32_t v = TextToLong(FieldBytes(record, position, width));
  // Only the upper bound is checked: negative values reach the caller as
  // they are and end up in two's complement in their byte or word.
  if (limit != 0 && v > limit) {
    WarnOverRange(warn, v, limit, name);
    v = limit;
  }
  return v;
}

PackedDate FieldDate(const DbfRecord& record, uint16_t position,
                     FieldWarnings& warn) {
  // YYYYMMDD; the century digits are not read.  Month, day, year is the
  // order of the bytes and of the warnings.
  PackedDate d;
  d.month = FieldSmallNumber(record, Beyond(position, kDateMonthAt),
                             kDatePartWidth, kMonthLimit, warn);
  d.day = FieldSmallNumber(record, Beyond(position, kDateDayAt), kDatePartWidth,
                           kDayLimit, warn);
  d.year = FieldSmallNumber(record, Beyond(position, kDateYearAt),
                            kDatePartWidth, kYearLimit, warn);
  return d;
}

PackedDateTime FieldDateTime(const DbfRecord& record, uint16_t position,
                             FieldWarnings& warn) {
  // YYYYMMDDhhmm: the date as above, then the time.
  const PackedDate date = FieldDate(record, position, warn);
  PackedDateTime d;
  d.month = date.month;
  d.day = date.day;
  d.year = date.year;
  d.hour = FieldSmallNumber(record, Beyond(position, kStampHourAt),
                            kDatePartWidth, kHourLimit, warn);
  d.minute = FieldSmallNumber(record, Beyond(position, kStampMinuteAt),
                              kDatePartWidth, kMinuteLimit, warn);
  return d;
}

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101ull;

// The high bit of each byte of `x` that equals `c`: exact, with no carry
// between bytes (the low seven bits are added apart from the eighth).
uint64_t BytesEqual(uint64_t x, char c) {
  constexpr uint64_t kLow7 = kEachByte * 0x7F;
  const uint64_t y = x ^ (kEachByte * static_cast<uint8_t>(c));
  return ~(((y & kLow7) + kLow7) | y) & (kEachByte * 0x80);
}

// The high bits of the eight bytes as one byte, the first byte's in bit 7:
// each byte's bit lands alone in the top byte of the product.
uint8_t Gather(uint64_t highBits) {
  return static_cast<uint8_t>(((highBits >> 7) * 0x8040201008040201ull) >> 56);
}

}  // namespace

uint8_t MergeAFlags(const Pstr<8>& text, uint8_t current, char letter,
                    FieldWarnings& warn) {
  // Character 1 rules bit 7, character 8 bit 0.  The dBase texts always
  // have eight characters; a shorter text leaves its missing flags alone.
  // Eight characters that are all x, X, "." or "-" (all but a strange
  // text) are read as one word: four A-flag texts in every record.
  if constexpr (std::endian::native == std::endian::little) {
    if (text.Length() == 8) {
      uint64_t x;
      std::memcpy(&x, text.View().data(), 8);
      // x and X alone give "x" with bit 5 set.
      const uint64_t set = BytesEqual(x | (kEachByte * 0x20), 'x');
      const uint64_t clear = BytesEqual(x, '.');
      if ((set | clear | BytesEqual(x, '-')) == kEachByte * 0x80) {
        return static_cast<uint8_t>((current & ~Gather(clear)) | Gather(set));
      }
    }
  }
  uint8_t set = 0, clear = 0, seen = 0;
  const int n = text.Length() < 8 ? text.Length() : 8;
  for (int i = 0; i < 8; ++i) {
    const uint8_t action = i < n ? kFlagActions[text[i]] : 0;
    set = static_cast<uint8_t>(set << 1 | (action & kFlagSet));
    clear = static_cast<uint8_t>(clear << 1 | (action & kFlagClear) >> 1);
    seen |= action;
  }
  // One warning for each strange character, all of them after the scan:
  // nothing else happens between them, so the log reads the same.
  if ((seen & kFlagStrange) != 0) {
    for (int i = 0; i < n; ++i) {
      if (kFlagActions[text[i]] & kFlagStrange) {
        WarnStrangeFlag(warn, text, letter);
      }
    }
  }
  return static_cast<uint8_t>((current & ~clear) | set);
}

}  // namespace queldran
