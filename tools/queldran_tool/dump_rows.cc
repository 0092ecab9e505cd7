#include "dump_rows.h"

#include <cstdio>
#include <string_view>

#include "convert/record_layout.h"
#include "dbf/dbf_layout.h"
#include "tables/dbf_table.h"

namespace queldran::tool {

std::string Hex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string t;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    t += kDigits[b >> 4];
    t += kDigits[b & 15];
  }
  return t;
}

namespace {

class Values {
 public:
  void Text(const std::string& name, std::string_view text) {
    values_.push_back({name, std::string(text), ""});
  }
  void Number(const std::string& name, int64_t v) {
    values_.push_back({name, std::to_string(v), std::to_string(v)});
  }
  void Flag(const std::string& name, bool on) {
    values_.push_back({name, on ? "T" : "F", on ? "true" : "false"});
  }
  std::vector<DumpValue> Take() { return std::move(values_); }

 private:
  std::vector<DumpValue> values_;
};

std::string_view Bytes(const UserlogRecord& u, int offset, int size) {
  return std::string_view(reinterpret_cast<const char*>(u.data()) + offset,
                          static_cast<size_t>(size));
}

std::string_view ToNul(std::string_view s) {
  return s.substr(0, s.find('\0'));
}

std::string TwoDigits(uint8_t v) {
  char t[4];
  std::snprintf(t, sizeof t, "%02u", v);
  return t;
}

std::string Date(const uint8_t* d) {
  return TwoDigits(d[0]) + "/" + TwoDigits(d[1]) + "/" + TwoDigits(d[2]);
}

std::string AFlags(uint8_t flags) {
  std::string t;
  for (int bit = 7; bit >= 0; --bit) t += (flags >> bit & 1) ? 'x' : '.';
  return t;
}

// The bits of the bit-set bytes that no flag rules, as "bits_62:0x84"
// for each byte that has any.
std::string OtherBits(const UserlogRecord& u) {
  struct Ruled {
    const char* name;
    uint16_t offset;
    uint8_t mask;
  };
  const Ruled kRuled[] = {
      {"bits_62", kBits62Offset,
       kBits62Flag121 | kBits62Flag122 | kBits62Flag123 | kBits62Flag124},
      {"bits_72", kBits72Offset, 0x7F},    // flag_145 .. flag_151
      {"bits_238", kBits238Offset, kBits238Flag458 | kBits238Flag459},
      {"bits_242", kBits242Offset, 0xF3},  // all but bits 2-3
      {"bits_246", kBits246Offset, kBits246Flag476 | kBits246Flag477},
  };
  std::string t;
  for (const Ruled& r : kRuled) {
    const char other = static_cast<char>(u[r.offset] & ~r.mask);
    if (other == 0) continue;
    if (!t.empty()) t += ' ';
    t += std::string(r.name) + ":0x" + Hex(std::string_view(&other, 1));
  }
  return t;
}

std::string HostBytes(const UserlogRecord& u) {
  std::string t;
  for (const RecordRange& r : kNeverWritten) {
    t += Hex(Bytes(u, r.first, r.last - r.first + 1));
  }
  return t;
}

// A dBase number as JSON: the number itself when the field holds a plain
// decimal, null when it is blank, else the text (a JSON string).
std::string NumberJson(const std::string& value) {
  if (value.empty()) return "null";
  size_t i = value[0] == '-' ? 1 : 0;
  if (i == value.size() || value.size() - i > 18) return "";
  for (size_t j = i; j < value.size(); ++j) {
    if (value[j] < '0' || value[j] > '9') return "";
  }
  return std::to_string(std::stoll(value));
}

std::string FlagJson(const std::string& value) {
  if (value.empty()) return "null";
  if (value == "T" || value == "t" || value == "Y" || value == "y") {
    return "true";
  }
  if (value == "F" || value == "f" || value == "N" || value == "n") {
    return "false";
  }
  return "";
}

struct NamedRange {
  uint16_t first;
  uint16_t size;
  const char* name;
};

constexpr NamedRange kUserRanges[] = {
    {kNameAreaOffset, kNameAreaSize, "name_area"},
    {kText91Offset, kText91Size, "text_91"},
    {kPrivOffset, 1, "priv"},
    {kA1FlagsOffset, 1, "a1_flags"},
    {kA2FlagsOffset, 1, "a2_flags"},
    {kTermNullsOffset, 1, "term_nulls"},
    {kBits62Offset, 1, "bits_62"},
    {kTWidthOffset, 1, "t_width"},
    {kText128HeadOffset, kText128HeadSize, "text_128"},
    {kLogonsOffset, 2, "logons"},
    {kExpertLvlOffset, 1, "expert_lvl"},
    {kLMsgReadOffset, 2, "l_msg_read"},
    {kBits72Offset, 1, "bits_72"},
    {kTimeLimitOffset, 1, "time_limit"},
    {kStampsOffset, kStampSize * kStampCount, "stamps"},
    {kText275HeadOffset, kText275HeadSize, "text_275"},
    {kA3FlagsOffset, 1, "a3_flags"},
    {kA4FlagsOffset, 1, "a4_flags"},
    {kText128TailOffset, kText128TailSize, "text_128"},
    {kPtr133Offset, 2, "ptr_133"},
    {kNum304Offset, 4, "num_304"},
    {kNum314Offset, 4, "num_314"},
    {kNum324Offset, 4, "num_324"},
    {kCallLimitOffset, 1, "call_limit"},
    {kCallTodayOffset, 1, "call_today"},
    {kMinsLimitOffset, 2, "mins_limit"},
    {kMinsTodayOffset, 2, "mins_today"},
    {kBc0LHrsOffset, 2, "bc0_l_hrs"},
    {kBc0LMinsOffset, 1, "bc0_l_mins"},
    {kLotHrsOffset, 2, "lot_hrs"},
    {kLotMinsOffset, 1, "lot_mins"},
    {kText275MidOffset, kText275MidSize, "text_275"},
    {kBc0RHrsOffset, 2, "bc0_r_hrs"},
    {kBc0RMinsOffset, 1, "bc0_r_mins"},
    {kNum371Offset, 4, "num_371"},
    {kPagelenOffset, 1, "pagelen"},
    {kText384Offset, kText384Size, "text_384"},
    {kNetCreditOffset, 2, "net_credit"},
    {kNetDebitOffset, 2, "net_debit"},
    {kBits238Offset, 1, "bits_238"},
    {kUpProtoOffset, 1, "up_proto"},
    {kDownProtoOffset, 1, "down_proto"},
    {kText275LastOffset, 1, "text_275"},
    {kBits242Offset, 1, "bits_242"},
    {kDate468Offset, kPackedDateSize, "date_468"},
    {kBits246Offset, 1, "bits_246"},
    {kChar478Offset, 1, "char_478"},
    {kAgedCubbyOffset, 2, "aged_cubby"},
    {kUlPtrOffset, 4, "ul_ptr"},
    {kAddressAreaOffset, kAddressAreaSize, "address_area"},
    {kBcGroupsOffset, kBcGroupStep * kBcGroupCount, "bc_times"},
    {kDate830Offset, kPackedDateSize, "date_830"},
};

}  // namespace

std::vector<DumpValue> UserRecordValues(const UserlogRecord& u) {
  Values v;
  std::string_view area = Bytes(u, kNameAreaOffset, kNameAreaSize);
  std::string_view name = ToNul(area);
  v.Text("name", name);
  v.Text("text_61", name.size() < area.size()
                        ? ToNul(area.substr(name.size() + 1))
                        : std::string_view());
  v.Text("text_91", Bytes(u, kText91Offset, kText91Size));
  v.Number("priv", u[kPrivOffset]);
  v.Text("a1_flags", AFlags(u[kA1FlagsOffset]));
  v.Text("a2_flags", AFlags(u[kA2FlagsOffset]));
  v.Number("term_nulls", u[kTermNullsOffset]);
  v.Flag("flag_121", u[kBits62Offset] & kBits62Flag121);
  v.Flag("flag_122", u[kBits62Offset] & kBits62Flag122);
  v.Flag("flag_123", u[kBits62Offset] & kBits62Flag123);
  v.Flag("flag_124", u[kBits62Offset] & kBits62Flag124);
  v.Number("t_width", u[kTWidthOffset]);
  v.Text("text_128",
         std::string(Bytes(u, kText128HeadOffset, kText128HeadSize)) +
             std::string(Bytes(u, kText128TailOffset, kText128TailSize)));
  v.Number("logons", GetWord(u, kLogonsOffset));
  v.Number("expert_lvl", u[kExpertLvlOffset]);
  v.Number("l_msg_read", GetWord(u, kLMsgReadOffset));
  for (int k = 0; k < kBits72FlagCount; ++k) {
    v.Flag("flag_" + std::to_string(145 + k), u[kBits72Offset] >> k & 1);
  }
  v.Number("time_limit", u[kTimeLimitOffset]);
  for (int k = 0; k < kStampCount; ++k) {
    const uint8_t* s = u.data() + kStampsOffset + kStampSize * k;
    v.Text("stamp" + std::to_string(k),
           Date(s) + " " + TwoDigits(s[3]) + ":" + TwoDigits(s[4]));
  }
  v.Text("text_275",
         std::string(Bytes(u, kText275HeadOffset, kText275HeadSize)) +
             std::string(Bytes(u, kText275MidOffset, kText275MidSize)) +
             std::string(Bytes(u, kText275LastOffset, 1)));
  v.Text("a3_flags", AFlags(u[kA3FlagsOffset]));
  v.Text("a4_flags", AFlags(u[kA4FlagsOffset]));
  v.Number("ptr_133", GetWord(u, kPtr133Offset));
  v.Number("num_304", GetLong(u, kNum304Offset));
  v.Number("num_314", GetLong(u, kNum314Offset));
  v.Number("num_324", GetLong(u, kNum324Offset));
  v.Number("call_limit", u[kCallLimitOffset]);
  v.Number("call_today", u[kCallTodayOffset]);
  v.Number("mins_limit", GetWord(u, kMinsLimitOffset));
  v.Number("mins_today", GetWord(u, kMinsTodayOffset));
  v.Number("bc0_l_hrs", GetWord(u, kBc0LHrsOffset));
  v.Number("bc0_l_mins", u[kBc0LMinsOffset]);
  v.Number("lot_hrs", GetWord(u, kLotHrsOffset));
  v.Number("lot_mins", u[kLotMinsOffset]);
  v.Number("bc0_r_hrs", GetWord(u, kBc0RHrsOffset));
  v.Number("bc0_r_mins", u[kBc0RMinsOffset]);
  v.Number("num_371", GetLong(u, kNum371Offset));
  v.Number("pagelen", u[kPagelenOffset]);
  v.Text("text_384", ToNul(Bytes(u, kText384Offset, kText384Size)));
  v.Number("net_credit", GetWord(u, kNetCreditOffset));
  v.Number("net_debit", GetWord(u, kNetDebitOffset));
  v.Flag("flag_458", u[kBits238Offset] & kBits238Flag458);
  v.Flag("flag_459", u[kBits238Offset] & kBits238Flag459);
  v.Number("up_proto", u[kUpProtoOffset]);
  v.Number("down_proto", u[kDownProtoOffset]);
  uint8_t bits242 = u[kBits242Offset];
  v.Number("mep_style", bits242 & 0x03);
  v.Number("mep_point", (bits242 & kBits242MepPoint) != 0);
  v.Number("mep_fse", (bits242 / kBits242MepFseScale) & 0x03);
  v.Flag("flag_467", bits242 & kBits242Flag467);
  v.Text("date_468", Date(u.data() + kDate468Offset));
  v.Flag("flag_476", u[kBits246Offset] & kBits246Flag476);
  v.Flag("flag_477", u[kBits246Offset] & kBits246Flag477);
  v.Text("char_478", Bytes(u, kChar478Offset, 1));
  v.Number("aged_cubby", GetWord(u, kAgedCubbyOffset));
  v.Number("ul_ptr", GetLong(u, kUlPtrOffset));
  std::string_view address = Bytes(u, kAddressAreaOffset, kAddressAreaSize);
  for (int k = 0; k < kAddressLineCount; ++k) {
    std::string_view line = ToNul(address);
    v.Text("addr" + std::to_string(k + 1), line);
    address = line.size() < address.size() ? address.substr(line.size() + 1)
                                            : std::string_view();
  }
  for (int g = 0; g < kBcGroupCount; ++g) {
    uint16_t at = static_cast<uint16_t>(kBcGroupsOffset + kBcGroupStep * g);
    std::string prefix = "bc" + std::to_string(1 + g / 2) +
                         (g % 2 == 0 ? "_l_" : "_c_");
    v.Number(prefix + "hrs", GetWord(u, at));
    v.Number(prefix + "mins", u[at + kBcMinutesDelta]);
  }
  v.Text("date_830", Date(u.data() + kDate830Offset));
  v.Text("other_bits", OtherBits(u));
  v.Text("host_bytes", HostBytes(u));
  return v.Take();
}

std::vector<DumpValue> TableRecordValues(const DbfRecord& record) {
  std::vector<DumpValue> values;
  std::string deleted(1, static_cast<char>(record[0]));
  values.push_back({"DELETED", deleted == " " ? "" : deleted, ""});
  for (const DbfField& f : DbfFields()) {
    std::string value = DbfFieldValue(record, f);
    std::string json;
    if (f.type == 'N') json = NumberJson(value);
    if (f.type == 'L') json = FlagJson(value);
    if (f.type == 'D' && value.empty()) json = "null";
    values.push_back({f.name, value, json});
  }
  return values;
}

std::string UserByteName(int offset) {
  for (const NamedRange& r : kUserRanges) {
    if (offset >= r.first && offset < r.first + r.size) return r.name;
  }
  return "host_bytes";
}

}  // namespace queldran::tool
