#include "convert/import_record.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "convert_fixture.h"
#include "text/text_helpers.h"

namespace queldran::testing {
namespace {

using Strings = std::vector<std::string>;

class ImportRecordTest : public ConvertTest {
 protected:
  void SetUp() override {
    ConvertTest::SetUp();
    BlankRecord();
  }
  // A number right-aligned in a field of `width`, as dBase stores it.
  void PutNumber(int position, int width, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%*lld", width, value);
    Put(position, text);
  }
  const ImportRecord& in = importRecord;
};

TEST_F(ImportRecordTest, EveryFieldFromItsPosition) {
  Put(0, "*");  // deleted records import like any other
  Put(1, "  Old Name");
  Put(31, "john Smith");
  Put(61, "Room 4");
  Put(91, "ABCDEFGH");
  Put(99, "042");
  Put(102, "x.-x.-x-");
  Put(110, "--------");
  Put(118, "  5");
  Put(121, "TnyY");
  Put(125, " 80");
  Put(128, "abcdef");
  Put(134, " 4660");
  Put(139, "2");
  Put(140, "48879");
  Put(145, "TffTfYy");
  Put(152, " 60");
  for (int k = 0; k < 10; ++k) {
    char stamp[13];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d%02d%02d", 1990 + k,
                  k + 1, 10 + k, k, 50 + k);
    Put(155 + 12 * k, stamp);
  }
  Put(275, "QRSTUVWX");
  Put(283, "xxxxxxxx");
  Put(291, "........");
  Put(299, "  513");
  Put(304, "  16909060");
  Put(314, "        -1");
  Put(324, "        -2");
  Put(334, " 10  3 1440   90  258");
  Put(355, "99  77259 1286 7");
  Put(371, "    100000 24");
  Put(384, "Hello world");
  Put(447, "9");
  Put(448, "51966  255YN11 0212t19991231FTZ  999-123456789");
  Put(494, "12 Main St");
  Put(524, "  Springfield  ");
  Put(584, "IL 62704");
  Put(674, "last line");
  for (int g = 0; g < 18; ++g) {
    PutNumber(704 + 7 * g, 5, 256 + g);
    PutNumber(709 + 7 * g, 2, g);
  }
  Put(830, "20010102");

  DecodeImportRecord(dbfRecord, importRecord, warn);

  EXPECT_EQ(in.OLD_NAME.Str(), "  Old Name");
  EXPECT_EQ(in.USER_NAME.Str(), "john Smith");
  EXPECT_EQ(in.text_61.Str(), "Room 4");
  EXPECT_EQ(in.text_91.Str(), "ABCDEFGH");
  EXPECT_EQ(in.priv, 42);
  EXPECT_EQ(in.a1_flags.Str(), "x.-x.-x-");
  EXPECT_EQ(in.a2_flags.Str(), "--------");
  EXPECT_EQ(in.term_nulls, 5);
  EXPECT_EQ(Bytes({in.flag_121, in.flag_122, in.flag_123, in.flag_124}),
            Bytes({1, 0, 1, 1}));
  EXPECT_EQ(in.t_width, 80);
  EXPECT_EQ(in.text_128.Str(), "abcdef");
  EXPECT_EQ(in.logons, 4660);
  EXPECT_EQ(in.expert_lvl, 2);
  EXPECT_EQ(in.l_msg_read, 48879);
  EXPECT_EQ(std::string(in.flag_145, in.flag_145 + 7),
            Bytes({1, 0, 0, 1, 0, 1, 1}));
  EXPECT_EQ(in.time_limit, 60);
  for (int k = 0; k < 10; ++k) {
    const PackedDateTime& s = in.stamps[k];
    EXPECT_EQ(Bytes({s.month, s.day, s.year, s.hour, s.minute}),
              Bytes({k + 1, 10 + k, 90 + k, k, 50 + k}))
        << "stamp " << k;
  }
  EXPECT_EQ(in.text_275.Str(), "QRSTUVWX");
  EXPECT_EQ(in.a3_flags.Str(), "xxxxxxxx");
  EXPECT_EQ(in.a4_flags.Str(), "........");
  EXPECT_EQ(in.ptr_133, 513);
  EXPECT_EQ(in.num_304, 16909060);
  EXPECT_EQ(in.num_314, -1);
  EXPECT_EQ(in.num_324, -2);
  EXPECT_EQ(in.call_limit, 10);
  EXPECT_EQ(in.call_today, 3);
  EXPECT_EQ(in.mins_limit, 1440);
  EXPECT_EQ(in.mins_today, 90);
  EXPECT_EQ(in.bc0_l_hrs, 258);
  EXPECT_EQ(in.bc0_l_mins, 99);
  EXPECT_EQ(in.lot_hrs, 772);
  EXPECT_EQ(in.lot_mins, 59);
  EXPECT_EQ(in.bc0_r_hrs, 1286);
  EXPECT_EQ(in.bc0_r_mins, 7);
  EXPECT_EQ(in.num_371, 100000);
  EXPECT_EQ(in.pagelen, 24);
  EXPECT_EQ(in.text_384.Str(), "Hello world" + std::string(52, ' '));
  EXPECT_EQ(in.net_credit, 51966);
  EXPECT_EQ(in.net_debit, 255);
  EXPECT_EQ(Bytes({in.flag_458, in.flag_459}), Bytes({1, 0}));
  EXPECT_EQ(in.up_proto, 11);
  EXPECT_EQ(in.down_proto, 0);
  EXPECT_EQ(Bytes({in.mep_style, in.mep_point, in.mep_fse}),
            Bytes({2, 1, 2}));
  EXPECT_EQ(in.flag_467, 1);
  EXPECT_EQ(Bytes({in.date_468.month, in.date_468.day, in.date_468.year}),
            Bytes({12, 31, 99}));
  EXPECT_EQ(Bytes({in.flag_476, in.flag_477}), Bytes({0, 1}));
  EXPECT_EQ(in.char_478, 'Z');
  EXPECT_EQ(in.aged_cubby, 999);
  EXPECT_EQ(in.ul_ptr, -123456789);
  const char* const addr[7] = {"12 Main St", "  Springfield", "", "IL 62704",
                               "",           "",              "last line"};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(in.addr[k].Str(), addr[k]) << k;
  for (int g = 0; g < 18; ++g) {
    EXPECT_EQ(in.bc[g].hrs, 256 + g) << "bc group " << g;
    EXPECT_EQ(in.bc[g].mins, g) << "bc group " << g;
  }
  EXPECT_EQ(Bytes({in.date_830.month, in.date_830.day, in.date_830.year}),
            Bytes({1, 2, 1}));
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ImportRecordTest, RecordOfBlanksGivesTheDefaults) {
  // Leftovers of a previous record must not survive.
  importRecord.logons = 9;
  importRecord.addr[3] = "old";
  importRecord.ptr_133 = 77;
  DecodeImportRecord(dbfRecord, importRecord, warn);
  EXPECT_EQ(in.OLD_NAME.Str(), "");
  EXPECT_EQ(in.USER_NAME.Str(), "");
  EXPECT_EQ(in.text_61.Str(), "");
  for (int k = 0; k < 7; ++k) EXPECT_EQ(in.addr[k].Str(), "");
  EXPECT_EQ(in.text_91.Str(), std::string(8, ' '));
  EXPECT_EQ(in.text_128.Str(), std::string(6, ' '));
  EXPECT_EQ(in.text_275.Str(), std::string(8, ' '));
  EXPECT_EQ(in.text_384.Str(), std::string(63, ' '));
  for (const Pstr<8>* f :
       {&in.a1_flags, &in.a2_flags, &in.a3_flags, &in.a4_flags}) {
    EXPECT_EQ(f->Str(), std::string(8, ' '));
  }
  EXPECT_EQ(in.char_478, 32);
  EXPECT_EQ(in.logons, 0);
  EXPECT_EQ(in.ptr_133, 0);
  // Every number, flag and date of the record comes out 0: compare the
  // record against one whose only non-zero values are the texts above.
  ImportRecord want;
  want.text_91 = in.text_91;
  want.text_128 = in.text_128;
  want.text_275 = in.text_275;
  want.text_384 = in.text_384;
  want.a1_flags = want.a2_flags = want.a3_flags = want.a4_flags =
      std::string(8, ' ');
  want.char_478 = 32;
  auto numbers = [](const ImportRecord& r) {
    std::vector<long long> v = {r.priv, r.term_nulls, r.flag_121, r.flag_122,
        r.flag_123, r.flag_124, r.t_width, r.logons, r.expert_lvl,
        r.l_msg_read, r.time_limit, r.ptr_133, r.num_304, r.num_314,
        r.num_324, r.call_limit, r.call_today, r.mins_limit, r.mins_today,
        r.bc0_l_hrs, r.bc0_l_mins, r.lot_hrs, r.lot_mins, r.bc0_r_hrs,
        r.bc0_r_mins, r.num_371, r.pagelen, r.net_credit, r.net_debit,
        r.flag_458, r.flag_459, r.up_proto, r.down_proto, r.mep_style,
        r.mep_point, r.mep_fse, r.flag_467, r.date_468.month, r.date_468.day,
        r.date_468.year, r.flag_476, r.flag_477, r.char_478, r.aged_cubby,
        r.ul_ptr, r.date_830.month, r.date_830.day, r.date_830.year};
    for (uint8_t f : r.flag_145) v.push_back(f);
    for (const PackedDateTime& s : r.stamps) {
      v.insert(v.end(), {s.month, s.day, s.year, s.hour, s.minute});
    }
    for (const HoursMinutes& b : r.bc) v.insert(v.end(), {b.hrs, b.mins});
    return v;
  };
  EXPECT_EQ(numbers(in), numbers(want));
  EXPECT_TRUE(Warnings().empty());
}

TEST_F(ImportRecordTest, OverRangeValuesAreReportedInPositionOrder) {
  Put(99, "300");          // priv
  Put(134, "70000");       // logons
  Put(139, "5");           // expert_lvl
  Put(155, "199513011200");  // stamps entry 0: month 13
  Put(299, "99999");       // ptr_133
  Put(340, " 2000");       // mins_limit
  Put(355, "99");          // bc0_l_mins: allowed up to 255
  Put(362, "60");          // lot_mins
  Put(453, "99999");       // net_debit
  Put(460, "12");          // up_proto
  Put(468, "19950132");    // date_468: day 32
  Put(704, "70000");       // bc1_l_hrs
  Put(828, "60");          // bc9_c_mins
  Put(830, "20001301");    // date_830: month 13

  DecodeImportRecord(dbfRecord, importRecord, warn);

  EXPECT_EQ(in.priv, 255);
  EXPECT_EQ(in.logons, 65535);
  EXPECT_EQ(in.expert_lvl, 3);
  EXPECT_EQ(in.stamps[0].month, 12);
  EXPECT_EQ(in.ptr_133, 65535);
  EXPECT_EQ(in.mins_limit, 1440);
  EXPECT_EQ(in.bc0_l_mins, 99);
  EXPECT_EQ(in.lot_mins, 59);
  EXPECT_EQ(in.net_debit, 65535);
  EXPECT_EQ(in.up_proto, 11);
  EXPECT_EQ(in.date_468.day, 31);
  EXPECT_EQ(in.bc[0].hrs, 65535);
  EXPECT_EQ(in.bc[17].mins, 59);
  EXPECT_EQ(in.date_830.month, 12);
  const std::string n = "Warning: user # 7: over-range value \"";
  const std::string s = "Warning: user # 7:over-range value \"";
  EXPECT_EQ(Warnings(),
            (Strings{
                n + "300\" limited to \"255\" in field priv",
                n + "70000\" limited to \"65535\" in field logons",
                n + "5\" limited to \"3\" in field expert_lvl",
                s + "13\" limited to \"12\"",
                n + "99999\" limited to \"65535\" in field ptr_133",
                n + "2000\" limited to \"1440\" in field mins_limit",
                n + "60\" limited to \"59\" in field lot_mins",
                n + "99999\" limited to \"65535\" in field net_debit ",
                n + "12\" limited to \"11\" in field up_proto",
                s + "32\" limited to \"31\"",
                n + "70000\" limited to \"65535\" in field bc1_l_hrs",
                n + "60\" limited to \"59\" in field bc9_c_mins",
                s + "13\" limited to \"12\"",
            }));
}

TEST_F(ImportRecordTest, NegativeAndOddValuesKeepTheirLowBits) {
  struct Case {
    int position;
    const char* text;
    std::function<long long(const ImportRecord&)> get;
    long long want;
  };
  const Case cases[] = {
      {139, "-", [](const ImportRecord& r) { return r.expert_lvl; }, 0},
      {460, "-1", [](const ImportRecord& r) { return r.up_proto; }, 255},
      {99, " -5", [](const ImportRecord& r) { return r.priv; }, 251},
      {134, "   -1", [](const ImportRecord& r) { return r.logons; }, 65535},
      {304, "        -1", [](const ImportRecord& r) { return r.num_304; }, -1},
      {371, "$7FFFFFFF", [](const ImportRecord& r) { return r.num_371; }, 0},
      {371, " $7FFFFFFF",
       [](const ImportRecord& r) { return r.num_371; }, 2147483647},
      {484, "2147483647",
       [](const ImportRecord& r) { return r.ul_ptr; }, 2147483647},
      {484, "9999999999", [](const ImportRecord& r) { return r.ul_ptr; }, 0},
      {299, "   -1", [](const ImportRecord& r) { return r.ptr_133; }, 65535},
      {478, "\xDB", [](const ImportRecord& r) { return r.char_478; }, 0xDB},
      {709, "-1", [](const ImportRecord& r) { return r.bc[0].mins; }, 255},
  };
  for (const Case& k : cases) {
    BlankRecord();
    Put(k.position, k.text);
    DecodeImportRecord(dbfRecord, importRecord, warn);
    EXPECT_EQ(k.get(in), k.want) << k.position << " \"" << k.text << '"';
  }
  EXPECT_TRUE(Warnings().empty());
}

// The decoding reads plain numbers (blanks, then up to nine digits) in
// place and hands everything else to the field routines; both ways must
// give what the number rules give, with the same warnings.
TEST_F(ImportRecordTest, PlainAndOtherNumbersFollowTheSameRules) {
  const char* const texts[] = {
      "",          " ",          "0",          "7",         "42",
      "  42",      "42 ",        "4 2",        "+7",        "-7",
      "$1F",       "$",          "-",          "12",        "13",
      "99",        "255",        "256",        "65535",     "65536",
      "70000",     "999999999",  "1000000000", "2147483647", "2147483648",
      "0000000013", "x",         "1x",         "$FFFFFFFF", " -0"};
  // The log is read once, at the end: the warnings of all texts in order.
  Strings want;
  for (const char* text : texts) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    const std::string t(text);
    const int32_t value = TextToLong(t);
    BlankRecord();
    // num_304: ten wide, no limit; logons: five wide, limit 65535; the
    // month of date_468: two wide, limit 12, its low 8 bits compared.
    Put(304 + 10 - static_cast<int>(std::min<size_t>(t.size(), 10)),
        t.substr(0, 10));
    if (t.size() <= 5) Put(134 + 5 - static_cast<int>(t.size()), t);
    if (t.size() <= 2) Put(468 + 4 + 2 - static_cast<int>(t.size()), t);
    DecodeImportRecord(dbfRecord, importRecord, warn);

    if (t.size() <= 10) {
      EXPECT_EQ(in.num_304, value);
    }
    if (t.size() <= 5) {
      const int32_t v = TextToLong(std::string(5 - t.size(), ' ') + t);
      EXPECT_EQ(in.logons, static_cast<uint16_t>(v > 65535 ? 65535 : v));
      if (v > 65535) {
        want.push_back("Warning: user # 7: over-range value \"" +
                       std::to_string(v) +
                       "\" limited to \"65535\" in field logons");
      }
    }
    if (t.size() <= 2) {
      const uint8_t v = static_cast<uint8_t>(
          TextToLong(std::string(2 - t.size(), ' ') + t));
      EXPECT_EQ(in.date_468.month, v > 12 ? 12 : v);
      if (v > 12) {
        want.push_back("Warning: user # 7:over-range value \"" +
                       std::to_string(v) + "\" limited to \"12\"");
      }
    }
  }
  EXPECT_EQ(Warnings(), want);
}

}  // namespace
}  // namespace queldran::testing
