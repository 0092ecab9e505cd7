// BuildUserlogRecord: the ImportRecord laid over the record buffer.  On an
// update the buffer holds the user's record, so every byte not written
// here keeps the user's value and the A-flags merge with the user's flags.
#include "convert/record_builder.h"

#include <cstring>
#include <type_traits>
#include <utility>
#include <variant>

#include "convert/field_decode.h"
#include "convert/field_table.h"
#include "convert/record_layout.h"
#include "text/text_helpers.h"

namespace queldran {

namespace {

constexpr uint8_t kTruncatedLevel = 2;

void PutByte(UserlogRecord& record, int position, uint8_t value) {
  if (position >= 0 && position < kUserlogRecordLength) {
    record[position] = value;
  }
}

// Characters `from`..`from + count - 1` (from 0) of a text; fewer, or
// none, when the text is shorter.
std::string_view Part(std::string_view text, size_t from, size_t count) {
  return from < text.size() ? text.substr(from, count) : std::string_view();
}

// The value of a row's slot: a text, or the bits of a number (two's
// complement for a negative one).
// (Asked alternative by alternative rather than through std::visit: with
// the row's slot known, the compiler then keeps only the one that holds.)
inline std::string_view TextOf(const FieldValue& slot) {
  if (auto p = std::get_if<Pstr<30>*>(&slot)) return (*p)->View();
  if (auto p = std::get_if<Pstr<8>*>(&slot)) return (*p)->View();
  if (auto p = std::get_if<Pstr<6>*>(&slot)) return (*p)->View();
  if (auto p = std::get_if<Pstr<64>*>(&slot)) return (*p)->View();
  return {};
}

inline uint32_t BitsOf(const FieldValue& slot) {
  if (auto p = std::get_if<uint8_t*>(&slot)) return **p;
  if (auto p = std::get_if<uint16_t*>(&slot)) return **p;
  if (auto p = std::get_if<int32_t*>(&slot)) return static_cast<uint32_t>(**p);
  return 0;
}

// The low `size` bytes of the number, least significant first.
void PutNumber(UserlogRecord& record, uint16_t position, uint16_t size,
               uint32_t bits) {
  for (int i = 0; i < size; ++i) {
    PutByte(record, position + i, static_cast<uint8_t>(bits >> (8 * i)));
  }
}

// The text's characters over the pieces in turn, each piece filled up
// with blanks.
void PutPieces(UserlogRecord& record, const FieldRow& row,
               std::string_view text) {
  size_t from = 0;
  for (const UserBytes& piece : row.pieces) {
    if (piece.size == 0) break;
    PutText(record, piece.offset, piece.size, Part(text, from, piece.size));
    from += piece.size;
  }
}

// The date of a date or of a stamp: month, day, year.
template <typename D>
void PutDateBytes(UserlogRecord& record, uint16_t position, const D& d) {
  const uint8_t bytes[kPackedDateSize] = {d.month, d.day, d.year};
  PutText(record, position, kPackedDateSize,
          std::string_view(reinterpret_cast<const char*>(bytes),
                           kPackedDateSize));
}

inline void PutPackedDate(UserlogRecord& record, uint16_t position,
                          const FieldValue& slot) {
  if (auto p = std::get_if<PackedDate*>(&slot)) {
    PutDateBytes(record, position, **p);
  } else if (auto s = std::get_if<PackedDateTime*>(&slot)) {
    PutDateBytes(record, position, **s);
  }
}

void PutStampTime(UserlogRecord& record, uint16_t position,
                  const PackedDateTime& d) {
  const uint8_t bytes[] = {d.hour, d.minute};
  PutText(record, position, sizeof bytes,
          std::string_view(reinterpret_cast<const char*>(bytes),
                           sizeof bytes));
}

// The user name, a NUL and text_61, cut to 49, then the closing NUL.
void PutNameArea(const ImportRecord& in, UserlogRecord& record) {
  Text name = UpperCaseText(in.USER_NAME);
  name += '\0';
  name += in.text_61;
  name = LeftPart(kNameTextLimit, name);
  name += '\0';
  PutText(record, kNameAreaOffset, kNameAreaSize, name);
}

// Seven lines, each ended by a NUL.  The limit grows by one per line, so
// a cut never eats the NUL that ends the line before: lines that no
// longer fit are shortened or left empty, and the last byte is a NUL.
void PutAddressArea(const ImportRecord& in, UserlogRecord& record,
                    FieldWarnings& warn) {
  bool truncated = false;
  Text address = in.addr[0];
  if (address.Length() > kAddressFirstLimit) {
    address = LeftPart(kAddressFirstLimit, address);
    truncated = true;
  }
  for (int k = 1; k < kAddressLineCount; ++k) {
    address += '\0';
    address += in.addr[k];
    uint8_t limit = static_cast<uint8_t>(kAddressFirstLimit + k);
    if (address.Length() > limit) {
      address = LeftPart(limit, address);
      truncated = true;
    }
  }
  if (truncated) {
    Text t = "Warning: user # ";
    t += IntToText(warn.recordNo);
    t += ": \"addr1\" etc strings truncated";
    warn.Warn(kTruncatedLevel, t);
  }
  PutText(record, kAddressAreaOffset, kAddressAreaSize,
          PadToWidth(address, kAddressAreaSize, '\0'));
}

}  // namespace

void PutText(UserlogRecord& record, uint16_t position, uint16_t count,
             std::string_view text) {
  if (position >= kUserlogRecordLength) return;
  const size_t room = kUserlogRecordLength - position;
  const size_t n = count < room ? count : room;
  const size_t copied = text.size() < n ? text.size() : n;
  if (copied != 0) std::memcpy(record.data() + position, text.data(), copied);
  std::memset(record.data() + position + copied, ' ', n - copied);
}

void PutWord(UserlogRecord& record, uint16_t position, uint16_t value) {
  PutByte(record, position, static_cast<uint8_t>(value));
  PutByte(record, position + 1, static_cast<uint8_t>(value >> 8));
}

void PutLong(UserlogRecord& record, uint16_t position, int32_t value) {
  uint32_t bits = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) {
    PutByte(record, position + i, static_cast<uint8_t>(bits >> (8 * i)));
  }
}

namespace {

// Byte 242 holds flag_467 and the three mep numbers, put together by
// addition as the host has always done it, so values beyond the parts'
// bits (only an ImportRecord filled by hand has them) carry over.
void PutBits242(const ImportRecord& in, UserlogRecord& record) {
  uint8_t bits242 = static_cast<uint8_t>((in.flag_467 ? kBits242Flag467 : 0) +
                                         in.mep_fse * kBits242MepFseScale);
  bits242 = static_cast<uint8_t>(in.mep_point != 0 ? bits242 | kBits242MepPoint
                                                   : bits242 & ~kBits242MepPoint);
  bits242 = static_cast<uint8_t>(bits242 + in.mep_style);
  record[kBits242Offset] = bits242;
}

}  // namespace

namespace {

// One row of the table, taken at compile time, as the decoder takes them:
// a known slot and a known case, not a call, a variant and a switch per
// field of every record.
template <size_t I>
inline void ClearBitRow(UserlogRecord& r) {
  constexpr const FieldRow& row = kFieldTable[I];
  if constexpr (row.store == FieldStore::kBit) r[row.pieces[0].offset] = 0;
}

template <size_t I>
inline void BuildRow(ImportRecord& in, UserlogRecord& r, FieldWarnings& warn) {
  constexpr const FieldRow& row = kFieldTable[I];
  constexpr uint16_t at = row.pieces[0].offset;
  constexpr FieldStore store = row.store;
  // The name area, the address area and byte 242 are built as a whole,
  // before and after the rows; the pointers only by an update that asks.
  if constexpr (store == FieldStore::kText) {
    PutPieces(r, row, TextOf(row.slot(in)));
  } else if constexpr (store == FieldStore::kText384) {
    // At most 63 characters, so the field always keeps a NUL.
    constexpr uint16_t size = row.pieces[0].size;
    Text text = LeftPart(static_cast<uint8_t>(size - 1),
                         TrimChar('R', ' ', TextOf(row.slot(in))));
    PutText(r, at, size, PadToWidth(text, static_cast<uint8_t>(size), '\0'));
  } else if constexpr (store == FieldStore::kAFlags) {
    // The A-flags merge with the user's flags: "-" leaves a flag as it
    // was.  The warnings name the group by its digit.
    r[at] = MergeAFlags(*std::get<Pstr<8>*>(row.slot(in)), r[at], row.name[1],
                        warn);
  } else if constexpr (store == FieldStore::kNumber) {
    PutNumber(r, at, row.pieces[0].size, BitsOf(row.slot(in)));
  } else if constexpr (store == FieldStore::kPagelen) {
    // Lowered in the ImportRecord itself; the next decode overwrites it.
    uint8_t& pagelen = *std::get<uint8_t*>(row.slot(in));
    if (pagelen > 10) --pagelen;
    r[at] = pagelen;
  } else if constexpr (store == FieldStore::kProtocol) {
    // A protocol number above 11 (a negative dBase value among them) is
    // stored as 0.
    const uint8_t v = *std::get<uint8_t*>(row.slot(in));
    r[at] = v <= kMaxProtocol ? v : 0;
  } else if constexpr (store == FieldStore::kBit) {
    if (BitsOf(row.slot(in)) != 0) {
      r[at] = static_cast<uint8_t>(r[at] | row.bits);
    }
  } else if constexpr (store == FieldStore::kPackedDate) {
    PutPackedDate(r, at, row.slot(in));
  } else if constexpr (store == FieldStore::kStampTime) {
    PutStampTime(r, at, *std::get<PackedDateTime*>(row.slot(in)));
  }
}

template <size_t... I>
void BuildRows(ImportRecord& in, UserlogRecord& r, FieldWarnings& warn,
               std::index_sequence<I...>) {
  // The bit sets are built from 0: bits no flag rules are cleared.
  (ClearBitRow<I>(r), ...);
  (BuildRow<I>(in, r, warn), ...);
}

}  // namespace

void BuildUserlogRecord(ImportRecord& in, UserlogRecord& r,
                        FieldWarnings& warn) {
  PutNameArea(in, r);
  BuildRows(in, r, warn, std::make_index_sequence<kFieldTable.size()>{});
  PutBits242(in, r);
  PutAddressArea(in, r, warn);
}

}  // namespace queldran
