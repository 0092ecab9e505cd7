// Number and text conversions, padding, cutting, trimming, upper-casing,
// the date and time texts of the log, and the three file questions.
// Stateless: each routine takes its arguments by value and returns a fresh
// value.  None writes a message, and none ends the run on bad input; only
// an I/O failure after a successful open inside FileCopy or FileSizeOf
// ends the process (UncheckedIoFailure).
#ifndef QUELDRAN_TEXT_TEXT_HELPERS_H_
#define QUELDRAN_TEXT_TEXT_HELPERS_H_

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/env.h"
#include "text/pstr.h"

namespace queldran {

// Decimal digits without padding, "-" in front of negative values.
Text IntToText(int32_t value);

// Blanks, an optional sign, then decimal digits or "$" and hex digits, to
// the very end of the text; anything else (a trailing blank too) is not a
// number and gives 0.  Decimal magnitudes above 2147483647 are invalid.
int32_t TextToLong(std::string_view text);

// The shape nearly every number field has: blanks, then at most nine
// decimal digits to the end (or blanks alone, which read as 0).  Such a
// text cannot leave the range, so it is read in one pass into *value, as
// TextToLong reads it; false for any other text.  Inline, because every
// number field of every record is tried so first.
inline bool PlainDecimal(std::string_view text, int32_t* value) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (text.size() - i > 9) return false;
  uint32_t v = 0;
  for (; i < text.size(); ++i) {
    const uint32_t d = static_cast<uint8_t>(text[i]) - uint32_t{'0'};
    if (d > 9) return false;
    v = v * 10 + d;
  }
  *value = static_cast<int32_t>(v);
  return true;
}

// PlainDecimal of a text of W characters (1 to 8) that stands in the last
// W bytes of `word`, as a little-endian load of the eight bytes that end
// with the text puts it there; the bytes in front are not looked at.  The
// record decoder reads some 75 numbers of a record this way, tested and
// read in the one word at once rather than a character at a time: the
// blanks in front of a number are most of its characters, and a loop over
// them costs a branch each.
template <size_t W>
[[gnu::always_inline]] inline bool PlainDecimalWord(uint64_t word,
                                                    int32_t* value) {
  static_assert(W >= 1 && W <= 8);
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kHigh = 0x8080808080808080ull;
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  // The bytes in front become blanks: the first character is then the
  // most significant digit of eight, and blanks in front change nothing.
  constexpr uint64_t kFront = W == 8 ? 0 : (uint64_t{1} << (8 * (8 - W))) - 1;
  const uint64_t x = (word & ~kFront) | (kOnes * ' ' & kFront);
  // The high bit of each blank byte: exact, with no carry between bytes
  // (the low seven bits are added apart from the eighth).
  const uint64_t y = x ^ (kOnes * ' ');
  const uint64_t blanks = ~(((y & kLow7) + kLow7) | y) & kHigh;
  if (blanks == kHigh) {
    *value = 0;
    return true;
  }
  // The blanks in front become zeros; then every byte must be a digit
  // (0x30..0x39: high half 3, and still 3 after adding 6, which carries
  // from 10 on), so a blank after a digit or any other byte fails here.
  const int front = std::countr_zero(~blanks & kHigh) / 8;
  const uint64_t zeros = (uint64_t{1} << (8 * front)) - 1;
  const uint64_t z = (x & ~zeros) | (kOnes * '0' & zeros);
  constexpr uint64_t kHighHalves = kOnes * 0xF0;
  if ((z & kHighHalves) != kOnes * 0x30 ||
      ((z + kOnes * 6) & kHighHalves) != kOnes * 0x30) {
    return false;
  }
  uint64_t d = z & (kOnes * 0x0F);
  // Pairs of digits, then fours, then all eight.
  d = (d * (10 * 256 + 1)) >> 8;
  d = ((d & 0x00FF00FF00FF00FFull) * (100 * 65536 + 1)) >> 16;
  d = ((d & 0x0000FFFF0000FFFFull) * (10000 * 4294967296ull + 1)) >> 32;
  *value = static_cast<int32_t>(static_cast<uint32_t>(d));
  return true;
}

// TextToLong, kept to its low 16 bits as a signed value ("65535" is -1).
int16_t TextToInt(std::string_view text);

// Exactly `width` characters: cut, or filled on the right with `fill`.
Text PadToWidth(std::string_view text, uint8_t width, char fill);

// The first `count` characters.
Text LeftPart(uint8_t count, std::string_view text);

// a..z become A..Z; every other byte stays.
Text UpperCaseText(std::string_view text);

// side L, R, B (both) or A (all), in either case; any other side gives the
// text unchanged.
Text TrimChar(char side, char ch, std::string_view text);

// `text` without the blanks at its end.  Inline, and long runs of blanks
// (a text field left empty) dropped eight at a time, because every text
// field of every record is trimmed so.
inline std::string_view WithoutTrailingBlanks(std::string_view text) {
  constexpr uint64_t kEightBlanks = 0x2020202020202020ull;
  while (text.size() >= 8) {
    uint64_t tail;
    std::memcpy(&tail, text.data() + text.size() - 8, 8);
    if (tail != kEightBlanks) break;
    text.remove_suffix(8);
  }
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// 0 gives "", 1..80 that many copies, above 80 a single character.
Pstr<80> Replicate(uint8_t count, char ch);

// "0:05:09 a.m.", "12:00:00 p.m.", " 1:07:03 p.m."
Text TimeText(Env& env);

// "Friday December 1, 1995"
Text DateText(Env& env);

// A directory search for the name that admits every kind of entry.
bool FileExists(Env& env, std::string_view name);

// The size in bytes, or -1 when the file cannot be opened read/write; the
// open's I/O error then goes to *openError when one is given.
int64_t FileSizeOf(Env& env, std::string_view name,
                   uint8_t* openError = nullptr);

// Result codes of FileCopy.
enum CopyResult : uint8_t {
  kCopyOk = 0,
  kCopySameName = 1,
  kCopySourceFailed = 2,
  kCopyTargetFailed = 3,
  kCopyShortWrite = 4,
};

// Copies in 64 KiB blocks through one buffer into a target made new (the
// caller erases what stood under its name: anything still there, a link
// too, fails the create with kCopyTargetFailed), then forces the target
// and its directory entry onto the disk; a sync that fails counts as a short
// write (kCopyShortWrite).
// When the copy fails, *ioError (if given) tells why in the I/O error
// numbering: the open, create or sync that failed, 101 for a short write.
uint8_t FileCopy(Env& env, std::string_view source, std::string_view target,
                 uint8_t* ioError = nullptr);

}  // namespace queldran

#endif  // QUELDRAN_TEXT_TEXT_HELPERS_H_
