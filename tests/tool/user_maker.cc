// Made-up users for the round-trip tests.  Everything a table carries back
// is left as random as the bytes came; what it cannot is the list below.
#include "convert/record_builder.h"
#include "convert/record_layout.h"
#include "tool_fixture.h"

namespace queldran::testing {

namespace {

const char* const kFirst[] = {"JOHN",  "MARY",   "\x8F" "SA", "J" "\x99" "RG",
                              "PETER", "ANN",    "JOS\x90",   "LINDA",
                              "OMAR",  "YUKI",   "BJ\x99RN",  "CARLOS"};
// The literal is split after \xA5 because a hex escape takes in every hex digit that follows, and
// the E would be read as part of it.
const char* const kLast[] = {"SMITH", "JONES", "M\x9ALLER", "O'BRIEN",
                             "NGUYEN", ("NU\xA5" "EZ"), "KOWALSKI", "DE LA CRUZ",
                             "ZHANG", "FRAN\x80OIS", "OKAFOR", "LEE"};

// Letters, digits and signs, also code page 437's accented letters.
const char kReadable[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-'/#"
    "\x80\x81\x82\x84\x8E\x90\x94\x99\x9A\xA4\xA5";

}  // namespace

// Counts through the first names fastest, then the last names, and adds a number once all 12 * 12
// = 144 pairs are used. So 13 gives MARY JONES, and 150 gives first name 6, last name 0 and the
// suffix 1.
std::string UserMaker::NameNumber(size_t k) const {
  constexpr size_t nf = std::size(kFirst), nl = std::size(kLast);
  std::string name = std::string(kFirst[k % nf]) + " " + kLast[k / nf % nl];
  if (k >= nf * nl) name += std::string(" ") + std::to_string(k / (nf * nl));
  return name;
}

uint8_t UserMaker::TextByte() {
  // sizeof counts the closing NUL, so the last usable index is two less than it.
  if (readable_) return static_cast<uint8_t>(kReadable[Uniform(0, sizeof kReadable - 2)]);
  // Starts at 1 because a NUL would end the text early.
  return static_cast<uint8_t>(Uniform(1, 255));
}

// A blank at the end could not be told from a table field's padding, so it becomes X, which keeps
// the length: "AB " turns into "ABX". Length 0 gives an empty text.
std::string UserMaker::Text(size_t length) {
  std::string t;
  for (size_t i = 0; i < length; ++i) t += static_cast<char>(TextByte());
  while (!t.empty() && t.back() == ' ') t.back() = 'X';
  return t;
}

// Writes month, day and year, one byte each, and about one date in ten as all zeros. Readable
// dates stop at day 28, which exists in every month; the others may have a zero month or a day
// such as 31 February.
void UserMaker::Date(uint8_t* d) {
  if (Uniform(0, 9) == 0) {
    d[0] = d[1] = d[2] = 0;  // no date
    return;
  }
  d[0] = static_cast<uint8_t>(Uniform(readable_ ? 1 : 0, 12));
  d[1] = static_cast<uint8_t>(Uniform(readable_ ? 1 : 0, readable_ ? 28 : 31));
  d[2] = static_cast<uint8_t>(Uniform(0, 99));
}

UserlogRecord UserMaker::Make(const std::string& name) {
  UserlogRecord u;
  // Every byte is random first and the steps below overwrite some, so this must stay first. All
  // values come from one generator in sequence: a draw added or removed changes every later field
  // and user of the same seed.
  for (uint8_t& b : u) b = static_cast<uint8_t>(Uniform(0, 255));

  // The name area: the name, a NUL, text_61, a NUL, blanks, as the builder
  // lays it out.
  std::string area = name + '\0' + Text(static_cast<size_t>(Uniform(0, 30)));
  // Cutting before the NUL is added makes sure the second text is ended even when a long name
  // leaves it little room.
  area = area.substr(0, kNameTextLimit) + '\0';
  area.resize(kNameAreaSize, ' ');
  area.copy(reinterpret_cast<char*>(u.data()), kNameAreaSize);

  auto at = [&](uint16_t offset) { return u.data() + offset; };
  if (readable_) {
    // These areas are filled only for readable users and otherwise keep their random bytes, NULs
    // included. The name area, text_384 and the address go through Text in both modes.
    for (auto [offset, size] : {std::pair{kText91Offset, kText91Size},
                                {kText128HeadOffset, kText128HeadSize},
                                {kText128TailOffset, kText128TailSize},
                                {kText275HeadOffset, kText275HeadSize},
                                {kText275MidOffset, kText275MidSize},
                                {kText275LastOffset, uint16_t{1}},
                                {kChar478Offset, uint16_t{1}}}) {
      for (int i = 0; i < size; ++i) *at(offset + i) = TextByte();
    }
  }
  // Bits that no flag rules; values above the import's limits or too wide
  // for their fields.
  u[kBits62Offset] &= kBits62Flag121 | kBits62Flag122 | kBits62Flag123 |
                      kBits62Flag124;
  u[kBits72Offset] &= 0x7F;
  u[kBits238Offset] &= kBits238Flag458 | kBits238Flag459;
  u[kBits246Offset] &= kBits246Flag476 | kBits246Flag477;
  // Built from its parts instead of masked, since each of the two numbers may only be 0 to 2 and a
  // mask would let 3 through.
  u[kBits242Offset] = static_cast<uint8_t>(
      (Uniform(0, 1) ? kBits242Flag467 : 0) + Uniform(0, 2) * kBits242MepFseScale +
      (Uniform(0, 1) ? kBits242MepPoint : 0) + Uniform(0, 2));
  u[kExpertLvlOffset] %= 4;
  u[kUpProtoOffset] %= 12;
  u[kDownProtoOffset] %= 12;
  // 255 is the one value moved; all others stay as drawn.
  if (u[kPagelenOffset] == 255) u[kPagelenOffset] = 254;
  PutWord(u, kMinsLimitOffset, static_cast<uint16_t>(Uniform(0, 1440)));
  PutWord(u, kMinsTodayOffset, static_cast<uint16_t>(Uniform(0, 1440)));
  u[kBc0LMinsOffset] %= 100;
  u[kLotMinsOffset] %= 60;
  u[kBc0RMinsOffset] %= 60;
  for (int g = 0; g < kBcGroupCount; ++g) {
    u[kBcGroupsOffset + kBcGroupStep * g + kBcMinutesDelta] %= 60;
  }
  for (uint16_t offset : {kNum304Offset, kNum314Offset, kNum324Offset,
                          kNum371Offset, kUlPtrOffset}) {
    // A number below -999999999 needs eleven characters with its sign. A third of it always fits
    // in ten: the lowest, -2147483648, becomes -715827882.
    int32_t v = GetLong(u, offset);
    if (v < -999999999) PutLong(u, offset, v / 3);
  }
  for (int k = 0; k < kStampCount; ++k) {
    // A stamp is a three-byte date followed by hour and minute, so Date fills the first three
    // bytes and the next two lines the rest.
    uint8_t* s = at(static_cast<uint16_t>(kStampsOffset + kStampSize * k));
    Date(s);
    s[3] = static_cast<uint8_t>(Uniform(0, 23));
    s[4] = static_cast<uint8_t>(Uniform(0, 59));
  }
  Date(at(kDate468Offset));
  Date(at(kDate830Offset));

  // text_384: up to 63 characters, NULs after them.
  std::string text384 = Text(static_cast<size_t>(Uniform(0, 63)));
  // Text holds no NUL, so the first one of this padding marks where the text ends.
  text384.resize(kText384Size, '\0');
  text384.copy(reinterpret_cast<char*>(at(kText384Offset)), kText384Size);

  // Seven address lines that fit the area uncut.
  std::string address;
  for (int k = 0; k < kAddressLineCount; ++k) {
    // The NUL goes between lines, not after the last, and an empty line still keeps its place.
    // Seven lines of 17 with six NULs take at most 125 bytes.
    if (k > 0) address += '\0';
    address += Text(static_cast<size_t>(Uniform(0, 17)));
  }
  address.resize(kAddressAreaSize, '\0');
  address.copy(reinterpret_cast<char*>(at(kAddressAreaOffset)),
               kAddressAreaSize);
  return u;
}

std::vector<UserlogRecord> UserMaker::Board(size_t n) {
  std::vector<UserlogRecord> users;
  users.push_back(Make("SYSOP"));
  // Starts at 1 because the sysop takes record 0, so NameNumber(0) is not used on a board.
  for (size_t k = 1; k < n; ++k) users.push_back(Make(NameNumber(k)));
  return users;
}

}  // namespace queldran::testing
