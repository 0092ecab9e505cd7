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
  int low = 0, high = 7;
  while (!(bits >> low & 1)) ++low;
  while (!(bits >> high & 1)) --high;
  return (low == high ? "bit " : "bits ") + Range(low, high);
}

std::string Bytes(const FieldRow& row) {
  if (row.store == FieldStore::kNowhere) return "-";
  std::string bytes;
  for (const UserBytes& piece : row.pieces) {
    if (piece.size == 0) break;
    if (!bytes.empty()) bytes += ", ";
    bytes += Range(piece.offset, piece.offset + piece.size - 1);
  }
  if (row.bits != 0) bytes += " " + BitRange(row.bits);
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
  if (row.rule != nullptr) return row.rule;
  if (row.store == FieldStore::kAFlags) return kAFlagRule;
  switch (row.read) {
    case FieldRead::kFlag:
      return kFlagRule;
    case FieldRead::kDate:
    case FieldRead::kStamp:
      return kDateRule;
    case FieldRead::kNumber:
      if (row.limit == 0) return kUnlimited;
      if (row.store == FieldStore::kPagelen) {
        return Limited(row.limit) + "; above 10 stored less 1";
      }
      return Limited(row.limit);
    default:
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

std::string FieldGuideText() {
  std::vector<FieldGuideLine> lines = FieldGuide();
  size_t name = 5, shape = 4, bytes = 5;
  for (const FieldGuideLine& l : lines) {
    name = std::max(name, l.name.size());
    shape = std::max(shape, l.shape.size());
    bytes = std::max(bytes, l.bytes.size());
  }
  auto pad = [](const std::string& s, size_t w) {
    return s + std::string(w - s.size() + 2, ' ');
  };
  std::string text =
      "Numbers are decimal or $hex; one below 0 is stored in two's "
      "complement.\nBYTES are those of the 512-byte user record (from 0); "
      "USE is what the host keeps there, where known.\n" +
      pad("FIELD", name) + pad("TYPE", shape) + pad("BYTES", bytes) +
      "IMPORT RULE | USE\n";
  for (const FieldGuideLine& l : lines) {
    text += pad(l.name, name) + pad(l.shape, shape) + pad(l.bytes, bytes) +
            l.rule + " | " + l.use + "\n";
  }
  return text;
}

}  // namespace queldran::tool
