#include "field_guide.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "dbf/dbf_layout.h"

namespace queldran::tool {

namespace {

struct Known {
  std::string bytes;
  std::string rule;
  std::string use;
};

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

// The fields one by one; the groups (FLAG_145.., STAMPk_, ADDRk, BCk_)
// are made in FieldGuide.
std::map<std::string, Known> KnownFields() {
  return {
      {"OLD_NAME",
       {"-",
        "30 characters, trailing blanks dropped",
        "the user's name now: an update finds the user by it"}},
      {"USER_NAME",
       {"0-29 (name_area)", "30 characters, stored upper-cased",
        "the user's name"}},
      {"TEXT_61",
       {"0-49 (name_area, after the name)",
        "30 characters; name, NUL and text cut to 49", kNoUse}},
      {"TEXT_91", {"50-57", "8 characters as stored", kNoUse}},
      {"TERM_NULLS", {"61", "", kNoUse}},
      {"T_WIDTH", {"63", "", kNoUse}},
      {"TEXT_128",
       {"64-66, 130-132", "6 characters",
        kNoUse}},
      {"LOGONS", {"67-68", "", kNoUse}},
      {"EXPERT_LVL", {"69", "", kNoUse}},
      {"L_MSG_READ", {"70-71", "", kNoUse}},
      {"TIME_LIMIT", {"73", "", kNoUse}},
      {"TEXT_275",
       {"124-127, 159-161, 241",
        "8 characters", kNoUse}},
      {"PTR_133",
       {"133-134", "number, low 16 bits",
        "first pointer field (an update writes it only with "
        "OVERWRITE_POINTERS=TRUE)"}},
      {"NUM_304", {"135-138", kUnlimited, kNoUse}},
      {"NUM_314", {"139-142", kUnlimited, kNoUse}},
      {"NUM_324", {"143-146", kUnlimited, kNoUse}},
      {"CALL_LIMIT", {"147", "", kNoUse}},
      {"CALL_TODAY", {"148", "", kNoUse}},
      {"MINS_LIMIT", {"149-150", "", kNoUse}},
      {"MINS_TODAY", {"151-152", "", kNoUse}},
      {"BC0_L_HRS", {"153-154", "", kNoUse}},
      {"BC0_L_MINS", {"155", "", kNoUse}},
      {"LOT_HRS", {"156-157", "", kNoUse}},
      {"LOT_MINS", {"158", "", kNoUse}},
      {"BC0_R_HRS", {"162-163", "", kNoUse}},
      {"BC0_R_MINS", {"164", "", kNoUse}},
      {"NUM_371", {"165-168", kUnlimited, kNoUse}},
      {"PAGELEN",
       {"169", Limited(255) + "; above 10 stored less 1", kNoUse}},
      {"TEXT_384",
       {"170-233",
        "63 characters, NULs after them (64th not read)",
        kNoUse}},
      {"NET_CREDIT", {"234-235", "", kNoUse}},
      {"NET_DEBIT", {"236-237", "", kNoUse}},
      {"FLAG_458", {"238 bit 7", kFlagRule, kNoUse}},
      {"FLAG_459", {"238 bit 6", kFlagRule, kNoUse}},
      {"UP_PROTO", {"239", "", kNoUse}},
      {"DOWN_PROTO", {"240", "", kNoUse}},
      {"MEP_STYLE", {"242 bits 0-1", "", kNoUse}},
      {"MEP_POINT",
       {"242 bit 4", "number; not 0 sets the bit",
        kNoUse}},
      {"MEP_FSE", {"242 bits 5-6", "", kNoUse}},
      {"FLAG_467", {"242 bit 7", kFlagRule, kNoUse}},
      {"DATE_468", {"243-245", kDateRule, kNoUse}},
      {"FLAG_476", {"246 bit 0", kFlagRule, kNoUse}},
      {"FLAG_477", {"246 bit 1", kFlagRule, kNoUse}},
      {"CHAR_478",
       {"247", "the character's code", kNoUse}},
      {"AGED_CUBBY",
       {"250-251", "number, low 16 bits",
        "second pointer field (an update writes it only with "
        "OVERWRITE_POINTERS=TRUE)"}},
      {"UL_PTR",
       {"252-255", kUnlimited,
        "third pointer field (an update writes it only with "
        "OVERWRITE_POINTERS=TRUE)"}},
      {"DATE_830", {"440-442", kDateRule, kNoUse}},
      {"PRIV", {"58", "", kNoUse}},
  };
}

// The import limits of the numbers that have one.
const std::map<std::string, int> kLimits = {
    {"PRIV", 255},       {"TERM_NULLS", 255}, {"T_WIDTH", 255},
    {"LOGONS", 65535},   {"EXPERT_LVL", 3},   {"L_MSG_READ", 65535},
    {"TIME_LIMIT", 255}, {"CALL_LIMIT", 255}, {"CALL_TODAY", 255},
    {"MINS_LIMIT", 1440}, {"MINS_TODAY", 1440}, {"BC0_L_HRS", 65535},
    {"BC0_L_MINS", 255}, {"LOT_HRS", 65535},  {"LOT_MINS", 59},
    {"BC0_R_HRS", 65535}, {"BC0_R_MINS", 59}, {"PAGELEN", 255},
    {"NET_CREDIT", 65535}, {"NET_DEBIT", 65535}, {"UP_PROTO", 11},
    {"DOWN_PROTO", 11},  {"MEP_STYLE", 2},    {"MEP_FSE", 2},
};

std::string Range(int first, int last) {
  return first == last ? std::to_string(first)
                       : std::to_string(first) + "-" + std::to_string(last);
}

Known Group(const std::string& name) {
  std::string bytes, rule;
  if (name.starts_with("FLAG_1")) {
    int bit = std::stoi(name.substr(5));
    if (bit >= 145) {
      bytes = "72 bit " + std::to_string(bit - 145);
    } else {
      static const int kBits62[] = {0, 1, 3, 6};
      bytes = "62 bit " + std::to_string(kBits62[bit - 121]);
    }
    return {bytes, kFlagRule, kNoUse};
  }
  if (name.size() == 8 && name[0] == 'A' && name.ends_with("_FLAGS")) {
    static const int kAt[] = {59, 60, 128, 129};
    bytes = std::to_string(kAt[name[1] - '1']) + " (merged)";
    return {bytes, kAFlagRule, kNoUse};
  }
  if (name.starts_with("STAMP")) {
    int k = name[5] - '0';
    int at = 74 + 5 * k;
    if (name.ends_with("_D")) {
      bytes = Range(at, at + 2) + " (stamp " + std::to_string(k) + ")";
      return {bytes, kDateRule, kNoUse};
    }
    bytes = Range(at + 3, at + 4) + " (stamp " + std::to_string(k) + ")";
    return {bytes,
            "hhmm",
            kNoUse};
  }
  if (name.starts_with("ADDR")) {
    return {"256-383 (address_area)",
            "30 characters; the 7 lines with their NULs cut to 128 bytes",
            "an address line"};
  }
  if (name.starts_with("BC")) {
    int b = name[2] - '0';
    int g = 2 * (b - 1) + (name[4] == 'C' ? 1 : 0);
    int hours = 386 + 3 * g;
    if (name.ends_with("_HRS")) {
      bytes = Range(hours, hours + 1);
      rule = Limited(65535);
    } else {
      bytes = std::to_string(hours + 2);
      rule = Limited(59);
    }
    return {bytes, rule, kNoUse};
  }
  throw std::logic_error("no guide for field " + name);
}

}  // namespace

std::vector<FieldGuideLine> FieldGuide() {
  std::map<std::string, Known> known = KnownFields();
  std::vector<FieldGuideLine> lines;
  for (const DbfField& f : DbfFields()) {
    FieldGuideLine line;
    line.name = f.name;
    line.shape = std::string(1, f.type) + " " + std::to_string(f.length);
    auto it = known.find(f.name);
    Known k = it != known.end() ? it->second : Group(f.name);
    line.bytes = k.bytes;
    line.rule = k.rule;
    line.use = k.use;
    auto limit = kLimits.find(f.name);
    if (line.rule.empty() && limit != kLimits.end()) {
      line.rule = Limited(limit->second);
    }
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
