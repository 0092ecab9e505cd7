// Number and text conversions, padding, cutting, trimming, upper-casing and
// the date and time texts.  The file questions live in file_helpers.cc.
#include "text/text_helpers.h"

namespace queldran {

namespace {

constexpr const char* kDayNames[7] = {"Sunday",   "Monday", "Tuesday",
                                      "Wednesday", "Thursday", "Friday",
                                      "Saturday"};
constexpr const char* kMonthNames[13] = {
    "",     "January", "February",  "March",   "April",    "May",     "June",
    "July", "August",  "September", "October", "November", "December"};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads the digits from `i` to the very end of `text` into *value; false
// when there are none, when anything else follows them, or when the value
// leaves its range (a decimal above 2147483647, a hex digit that would
// push a set bit out of the 32 bits).
bool ReadDigits(std::string_view text, size_t i, bool hex, uint32_t* value) {
  if (i >= text.size()) return false;
  uint32_t v = 0;
  for (; i < text.size(); ++i) {
    if (hex) {
      const int d = HexDigit(text[i]);
      if (d < 0 || (v >> 28) != 0) return false;
      v = (v << 4) | static_cast<uint32_t>(d);
    } else {
      if (text[i] < '0' || text[i] > '9') return false;
      const uint64_t next = uint64_t{v} * 10 + static_cast<uint32_t>(text[i] - '0');
      if (next > 2147483647u) return false;
      v = static_cast<uint32_t>(next);
    }
  }
  *value = v;
  return true;
}

Text TwoDigits(uint8_t n) {
  Text t;
  if (n < 10) t = "0";
  t += IntToText(n);
  return t;
}

}  // namespace

Text IntToText(int32_t value) {
  // The magnitude as unsigned, so that the most negative value has one too.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value)
                                 : static_cast<uint32_t>(value);
  char digits[12];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Text t;
  if (value < 0) t = "-";
  while (n > 0) t += digits[--n];
  return t;
}

int32_t TextToLong(std::string_view text) {
  int32_t plain = 0;
  if (PlainDecimal(text, &plain)) return plain;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  const bool hex = i < text.size() && text[i] == '$';
  if (hex) ++i;
  uint32_t value = 0;
  if (!ReadDigits(text, i, hex, &value)) return 0;
  // Negation wraps, as it does for a hex pattern with its top bit set.
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}

int16_t TextToInt(std::string_view text) {
  return static_cast<int16_t>(static_cast<uint16_t>(TextToLong(text)));
}

Text PadToWidth(std::string_view text, uint8_t width, char fill) {
  Text t = text.substr(0, width);
  t.AppendFill(width - t.Length(), fill);
  return t;
}

Text LeftPart(uint8_t count, std::string_view text) {
  return Text(text.substr(0, count));
}

Text UpperCaseText(std::string_view text) {
  Text t = text;
  for (int i = 0; i < t.Length(); ++i) {
    if (t[i] >= 'a' && t[i] <= 'z') t.Set(i, static_cast<uint8_t>(t[i] - 32));
  }
  return t;
}

Text TrimChar(char side, char ch, std::string_view text) {
  if (side >= 'a' && side <= 'z') side = static_cast<char>(side - 32);
  switch (side) {
    case 'L':
      while (!text.empty() && text.front() == ch) text.remove_prefix(1);
      return Text(text);
    case 'R':
      if (ch == ' ') return Text(WithoutTrailingBlanks(text));
      while (!text.empty() && text.back() == ch) text.remove_suffix(1);
      return Text(text);
    case 'B':
      return TrimChar('R', ch, TrimChar('L', ch, text));
    case 'A': {
      Text t;
      for (char c : text) {
        if (c != ch) t += c;
      }
      return t;
    }
    default:
      return Text(text);
  }
}

Pstr<80> Replicate(uint8_t count, char ch) {
  // A count beyond the 80 characters is answered with one character, not
  // with a cut run: the screen frames and the log rule never ask for more.
  if (count > 80) count = 1;
  Pstr<80> t;
  t.AppendFill(count, ch);
  return t;
}

Text TimeText(Env& env) {
  const ClockReading now = env.Now();
  Text hour;
  const char* suffix = " a.m.";
  if (now.hour > 12) {
    const uint8_t h = static_cast<uint8_t>(now.hour - 12);
    if (h < 10) hour = " ";
    hour += IntToText(h);
    suffix = " p.m.";
  } else if (now.hour == 12) {
    hour = "12";
    suffix = " p.m.";
  } else {
    hour = IntToText(now.hour);
  }
  Text t = hour;
  t += ":";
  t += TwoDigits(now.minute);
  t += ":";
  t += TwoDigits(now.second);
  t += suffix;
  return t;
}

Text DateText(Env& env) {
  const ClockReading now = env.Now();
  // The clock never reports a day or month out of range; an index check
  // keeps a broken clock from reading past the tables.
  Text t = now.dayOfWeek < 7 ? kDayNames[now.dayOfWeek] : "";
  t += " ";
  t += (now.month >= 1 && now.month <= 12) ? kMonthNames[now.month] : "";
  t += " ";
  t += IntToText(now.day);
  t += ", ";
  t += IntToText(now.year);
  return t;
}

}  // namespace queldran
