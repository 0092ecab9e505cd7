/*
 * Turns the rows of kFieldTable into a guide for people: FieldGuide makes one entry per row, and
 * FieldGuideText sets those entries in wrapped columns. Bytes works out the positions from a row's
 * pieces and bit mask, while Rule picks the wording from the row's own text, its store or its read
 * kind. Both take their numbers from the table, so a changed offset, mask or limit reaches the
 * guide by itself. A read kind without wording here needs a rule text in its row, or building the
 * guide throws.
 */
#include "field_guide.h"

#include <algorithm>
#include <stdexcept>

#include "convert/field_table.h"

namespace queldran::tool {

namespace {

const char kNoUse[] = "-";

// How a whole number with an import limit is read.
std::string Limited(int limit) {
  return "number 0-" + std::to_string(limit) + ", more is cut to " +
         std::to_string(limit) + " (warned)";
}

const char kFlagRule[] = "T, t, Y or y is yes; anything else no";
const char kAFlagRule[] =
    "flags 1-8: x/X sets, . clears, - keeps (others keep, warned)";
const char kDateRule[] =
    "YYYYMMDD; month, day, 2-digit year (above 12, 31: cut, warned)";
const char kUnlimited[] = "number, signed 32 bits";

std::string Range(int first, int last) {
  return first == last ? std::to_string(first)
                       : std::to_string(first) + "-" + std::to_string(last);
}

// The bits of a bit-set byte: "bit 4", "bits 5-6".
std::string BitRange(uint8_t bits) {
  // At least one bit must be set, or neither loop finds its end. For 0x60 low stops at 5 and high
  // at 6, giving "bits 5-6"; a gap inside the mask would not show.
  int low = 0, high = 7;
  while (!(bits >> low & 1)) ++low;
  while (!(bits >> high & 1)) --high;
  return (low == high ? "bit " : "bits ") + Range(low, high);
}

std::string Bytes(const FieldRow& row) {
  if (row.store == FieldStore::kNowhere) return "-";
  std::string bytes;
  for (const UserBytes& piece : row.pieces) {
    // An empty piece ends the list instead of being skipped, so a row's used pieces must stand
    // first.
    if (piece.size == 0) break;
    if (!bytes.empty()) bytes += ", ";
    // Both ends are inclusive, hence the less 1: offset 100 with size 4 reads "100-103".
    bytes += Range(piece.offset, piece.offset + piece.size - 1);
  }
  if (row.bits != 0) bytes += std::string(" ") + BitRange(row.bits);
  switch (row.store) {
    case FieldStore::kNameArea:
      return bytes + " (name_area)";
    case FieldStore::kNameAreaText:
      return bytes + " (name_area, after the name)";
    case FieldStore::kAFlags:
      return bytes + " (merged)";
    case FieldStore::kAddressLine:
      return bytes + " (address_area)";
    case FieldStore::kPackedDate:
    case FieldStore::kStampTime:
      // A row read as a plain date gets no stamp number. For the others the whole-number division
      // gives the index of the stamp, wherever inside that stamp the first piece begins.
      if (row.read == FieldRead::kDate) return bytes;
      return bytes + " (stamp " +
             std::to_string((row.pieces[0].offset - kStampsOffset) /
                            kStampSize) +
             ")";
    default:
      return bytes;
  }
}

std::string Rule(const FieldRow& row) {
  // The order decides: the row's own text wins over its store, and the kAFlags store wins over the
  // read kind.
  if (row.rule != nullptr) return row.rule;
  if (row.store == FieldStore::kAFlags) return kAFlagRule;
  switch (row.read) {
    case FieldRead::kFlag:
      return kFlagRule;
    case FieldRead::kDate:
    case FieldRead::kStamp:
      return kDateRule;
    case FieldRead::kNumber:
      // A limit of 0 means that there is none, not that 0 is the largest value.
      if (row.limit == 0) return kUnlimited;
      if (row.store == FieldStore::kPagelen) {
        return Limited(row.limit) + "; above 10 stored less 1";
      }
      return Limited(row.limit);
    default:
      // Throwing makes a read kind added to the table without wording show up at once, instead of
      // leaving a field with no rule.
      throw std::logic_error(std::string("no guide for field ") + row.name);
  }
}

}  // namespace

std::vector<FieldGuideLine> FieldGuide() {
  std::vector<FieldGuideLine> lines;
  for (const FieldRow& row : kFieldTable) {
    FieldGuideLine line;
    line.name = row.name;
    line.shape = std::string(1, row.type) + " " + std::to_string(row.width);
    line.bytes = Bytes(row);
    line.rule = Rule(row);
    line.use = row.use != nullptr ? row.use : kNoUse;
    lines.push_back(line);
  }
  return lines;
}

namespace {

// Joins two words that a line must not part.
constexpr char kNoBreak = '\x1f';

// The words of `text` in lines of at most `width` characters (a longer
// word stands alone on its line); kNoBreak becomes a blank.
std::vector<std::string> Wrapped(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find(' ', at);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(at, end - at);
    at = end + 1;
    // Blanks in a row give empty words; skipping them leaves a single blank between words.
    if (word.empty()) continue;
    // The 1 is the blank before the word: at width 16 a line of 10 characters still takes a word
    // of 5, but one of 6 starts a new line.
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  // Empty text still gives one empty line, so the result has at least one element.
  if (!line.empty() || lines.empty()) lines.push_back(line);
  // Done only after the splitting, since a real blank put in earlier would be a place to break.
  for (std::string& l : lines) std::replace(l.begin(), l.end(), kNoBreak, ' ');
  return lines;
}

// So that the guide reads on an 80-column terminal, the long columns wrap
// within their widths.
constexpr size_t kGuideWidth = 80;
constexpr size_t kBytesWidth = 16;

}  // namespace

std::string FieldGuideText() {
  std::vector<FieldGuideLine> lines = FieldGuide();
  // The starting widths are the lengths of the headings FIELD and TYPE, so short entries cannot
  // make a column narrower than its heading.
  size_t name = 5, shape = 4;
  for (const FieldGuideLine& l : lines) {
    name = std::max(name, l.name.size());
    shape = std::max(shape, l.shape.size());
  }
  auto pad = [](const std::string& s, size_t w) {
    // Two blanks part the columns even when the text is too long: at width 16 a text of 10 gets 8
    // blanks, one of 20 gets 2.
    return s + std::string(w > s.size() ? w - s.size() + 2 : 2, ' ');
  };
  // What the other columns and their gaps leave of the line: a name width of 10 and a shape width
  // of 4 leave 80 - 12 - 6 - 18 = 44. The arithmetic is unsigned, so name and shape together must
  // stay below 58.
  const size_t use = kGuideWidth - (name + 2) - (shape + 2) - (kBytesWidth + 2);
  std::string text;
  for (const std::string& l :
       Wrapped("Numbers are decimal or $hex; one below 0 is stored in two's "
               "complement. BYTES are those of the 512-byte user record "
               "(from 0); USE is what the host keeps there, where known.",
               kGuideWidth)) {
    text += l + "\n";
  }
  text += pad("FIELD", name) + pad("TYPE", shape) + pad("BYTES", kBytesWidth) +
          "IMPORT RULE | USE\n";
  for (const FieldGuideLine& l : lines) {
    std::vector<std::string> bytes = Wrapped(l.bytes, kBytesWidth);
    // "| USE" never starts a line, so the two read as one.
    std::vector<std::string> rule =
        Wrapped(l.rule + kNoBreak + "|" + kNoBreak + l.use, use);
    // Runs to the longer of the two wrapped cells; the shorter one is filled with blanks, and name
    // and shape stand on the first row only.
    for (size_t i = 0; i < std::max(bytes.size(), rule.size()); ++i) {
      std::string row = pad(i == 0 ? l.name : "", name) +
                        pad(i == 0 ? l.shape : "", shape) +
                        pad(i < bytes.size() ? bytes[i] : "", kBytesWidth) +
                        (i < rule.size() ? rule[i] : "");
      // Cuts the padding off the end of the row. For a row of blanks only, npos + 1 wraps to 0 and
      // the row becomes empty.
      row.erase(row.find_last_not_of(' ') + 1);
      text += row + "\n";
    }
  }
  return text;
}

}  // namespace queldran::tool
