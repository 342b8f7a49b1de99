// The career tables by rule: rating points by place, crew and garage prices,
// car attribute ranges, contracts of both kinds, and the sponsors with their
// maps, groups, paint schemes and colours.
#include "dbbuild/careertables.h"

#include <cstdarg>
#include <cstdio>

namespace dbbuild {
namespace {
void Line(std::string* s, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  *s += buf;
  *s += '\n';
}

constexpr int kSeries = 5;
constexpr int kPlaces = 44;  // 0-42 and 43, the place of a driver who did not start

// Sponsor names: an invented first word and a trade.
constexpr const char* kFirst[] = {"Brindle", "Quorrow", "Halvek", "Ostrel", "Pellwyn", "Marrox", "Tuvane", "Zelcor"};
constexpr const char* kTrade[] = {"Lubricants", "Foods", "Freight", "Sodas", "Tools"};
constexpr int kSponsors = 40;
// Speech ids of the first ten sponsors (190: none).
constexpr int kSpeech[] = {601, 190, 603, 604, 605, 606, 190, 608, 609, 610};

// Car model by series: 0, 1 and 2 the three makes of the top series, 4 a
// truck, 8 the modified cars; series 4 races the production make 2.
constexpr int kModel[kSeries] = {0, 1, 4, 8, 2};

// Contracts: the first id of each series (the career begins with contract 1
// in series 3), its first racing-team car, its prestige ladder offset and its
// base pay per race.
struct ContractSeries {
  int series, firstId, count, firstCar, ladder, pay;
};
constexpr ContractSeries kContracts[] = {
    {3, 1, 8, 116, 0, 4000}, {2, 11, 8, 86, 5000, 9000}, {1, 21, 8, 56, 12000, 18000},
    {0, 31, 8, 10, 25000, 40000}, {4, 41, 4, 146, 8000, 6000},
};
constexpr int kLadder[] = {0, 300, 700, 1200, 2000, 3000, 4500, 6000};

// Sponsor maps: 30 per series, two in each offer band of every decade 50-99.
int MapId(int series, int k) { return series * 30 + 1 + k; }
int NoSponsorId(int series) { return series < 4 ? -1 - series : 0; }
}  // namespace

std::string CareerTablesSource() {
  std::string s;
  Line(&s, "# ---- Career tables: written by dbbuild --career-tables; regenerate, do not edit.");
  Line(&s, "table ULSP 8              # career rating modifier by series");
  Line(&s, "col SRES int 8");
  Line(&s, "col DOMP float 32");
  constexpr const char* kModifier[kSeries] = {"1.0", "0.8", "0.6", "0.4", "0.5"};
  for (int i = 0; i < kSeries; ++i) Line(&s, "row %d %s", i, kModifier[i]);
  Line(&s, "table ULRP 44             # prestige points by race finishing place (43: did not start)");
  Line(&s, "col SOPE uint 8");
  Line(&s, "col OPRP int 32");
  for (int p = 0; p < kPlaces; ++p) Line(&s, "row %d %d", p, 260 - 6 * p);
  Line(&s, "table LRSF 44             # fan points by race finishing place");
  Line(&s, "col SOPE uint 8");
  Line(&s, "col OPSF int 32");
  for (int p = 0; p < kPlaces; ++p) Line(&s, "row %d %d", p, 5000 - 110 * p);
  Line(&s, "table ULQP 44             # prestige points by qualifying place");
  Line(&s, "col SOPE uint 8");
  Line(&s, "col OPRP int 32");
  for (int p = 0; p < kPlaces; ++p) Line(&s, "row %d %d", p, 60 - p);
  Line(&s, "table ULLP 4              # prestige levels and the prestige each needs");
  Line(&s, "col LUGC int 8");
  Line(&s, "col OPRP int 32");
  constexpr int kLevel[] = {0, 2500, 10000, 30000};
  for (int i = 0; i < 4; ++i) Line(&s, "row %d %d", i, kLevel[i]);

  Line(&s, "table PCCC 44             # crew chief star prices by level and series");
  Line(&s, "col PSCC int 32");
  Line(&s, "col LSCC int 8");
  Line(&s, "col SRES int 8");
  constexpr int kChiefBase[] = {40000, 20000, 12000, 6000};
  for (int series = 0; series < 4; ++series)
    for (int l = 0; l <= 10; ++l) Line(&s, "row %d %d %d", kChiefBase[series] * (l + 1), l, series);
  Line(&s, "table PSCC 11             # pit crew star prices by level");
  Line(&s, "col PSCC int 32");
  Line(&s, "col LSCC int 8");
  for (int l = 0; l <= 10; ++l) Line(&s, "row %d %d", 15000 * (l + 1), l);
  Line(&s, "table SLCC 11             # salaries per race by level: crew chief, pit crew");
  Line(&s, "col LSCC int 8");
  Line(&s, "col SBMT int 32");
  Line(&s, "col SPMT int 32");
  for (int l = 0; l <= 10; ++l) Line(&s, "row %d %d %d", l, 2000 + 800 * l, 1500 + 600 * l);
  Line(&s, "table LSCC 32             # car-star tiers by series: tier, prestige level needed, price");
  Line(&s, "col SRES int 8");
  Line(&s, "col LTSC int 8");
  Line(&s, "col LVLP int 8");
  Line(&s, "col IPSC int 32");
  constexpr int kTierBase[kSeries] = {60000, 30000, 15000, 8000, 8000};
  constexpr int kTierLevel[] = {0, 0, 1, 2, 3};
  for (int series = 0; series < kSeries; ++series)
    for (int t = 1; t <= 5; ++t) Line(&s, "row %d %d %d %d", series, t, kTierLevel[t - 1], kTierBase[series] * t);
  Line(&s, "table TTAC 96             # car attribute values at stat 50 and 100 by attribute and series");
  Line(&s, "col FEUC int 8");
  Line(&s, "col GPUC int 8");
  Line(&s, "col RTAC int 8");
  Line(&s, "col SRES int 8");
  constexpr int kHigh[8] = {20, 15, 20, 10, 0, 15, 12, 10};
  for (int series = 0; series < kSeries; ++series)
    for (int a = 0; a < 8; ++a) {
      Line(&s, "row 0 50 %d %d", a, series);
      Line(&s, "row %d 100 %d %d", kHigh[a], a, series);
    }

  Line(&s, "table STNC 48             # contracts: id, series, kind (1 team car, 0 sponsor map), car or map,");
  Line(&s, "                          # base prestige, player prestige needed, testing scenario, offered, locked, pay");
  Line(&s, "col ITNC int 32");
  Line(&s, "col SRES int 8");
  Line(&s, "col PTRS int 8");
  Line(&s, "col DIRS int 32");
  Line(&s, "col SRPC int 8");
  Line(&s, "col RPLP int 32");
  Line(&s, "col INSS int 32");
  Line(&s, "col DRFO uint 8");
  Line(&s, "col KCOL uint 8");
  Line(&s, "col RLAS int 32");
  for (const ContractSeries& c : kContracts)
    for (int i = 0; i < c.count; ++i) {
      const int id = c.firstId + i;
      const int kind = i % 2 == 0 ? 1 : 0;
      const int who = kind ? c.firstCar + i : MapId(c.series, (i * 7) % 30);
      const int prestige = 40 + i * 60 / (c.count - 1);
      const int scenario = (i == 3 || i == 6) ? 4 : -1;
      Line(&s, "row %d %d %d %d %d %d %d %d 0 %d", id, c.series, kind, who, prestige, c.ladder + kLadder[i], scenario,
           id == 1 ? 1 : 0, c.pay);
    }

  Line(&s, "table NIPS 64             # sponsors: speech id (190 none), name");
  Line(&s, "col DIPS int 32");
  Line(&s, "col DISS int 16");
  Line(&s, "col MANS string 32");
  for (int i = 0; i < kSponsors; ++i)
    Line(&s, "row %d %d \"%s %s\"", i + 1, i < 10 ? kSpeech[i] : 190, kFirst[i % 8], kTrade[(i / 8) % 5]);
  Line(&s, "table PMPS 160            # sponsor maps: map, series, group, paint scheme, base prestige, available");
  Line(&s, "col DIMS int 32");
  Line(&s, "col SRES int 8");
  Line(&s, "col DIGS int 32");
  Line(&s, "col DIHS int 32");
  Line(&s, "col PPSC int 8");
  Line(&s, "col AVAI uint 8");
  // Two maps per band: its lowest and its highest prestige.
  constexpr int kBandLow[] = {0, 3, 7}, kBandHigh[] = {2, 6, 9};
  for (int series = 0; series < kSeries; ++series) {
    Line(&s, "row %d %d %d %d 50 0", NoSponsorId(series), series, NoSponsorId(series), NoSponsorId(series));
    for (int k = 0; k < 30; ++k) {
      const int decade = 50 + 10 * (k / 6), band = (k % 6) / 2;
      const int prestige = decade + (k % 2 ? kBandHigh[band] : kBandLow[band]);
      Line(&s, "row %d %d %d %d %d 1", MapId(series, k), series, MapId(series, k), MapId(series, k), prestige);
    }
  }
  Line(&s, "table RGPS 160            # sponsor groups: primary and four associate sponsors");
  Line(&s, "col DIGS int 32");
  Line(&s, "col OPSP int 32");
  Line(&s, "col OPSS int 32");
  Line(&s, "col OPSA int 32");
  Line(&s, "col OPST int 32");
  Line(&s, "col OPSD int 32");
  for (int series = 0; series < kSeries; ++series) {
    Line(&s, "row %d 0 0 0 0 0", NoSponsorId(series));
    for (int k = 0; k < 30; ++k) {
      const int p = (series * 30 + k) % kSponsors;
      Line(&s, "row %d %d %d %d %d %d", MapId(series, k), p + 1, (p + 7) % kSponsors + 1, (p + 13) % kSponsors + 1,
           (p + 19) % kSponsors + 1, (p + 29) % kSponsors + 1);
    }
  }
  Line(&s, "table CSPS 160            # paint schemes: scheme, body, model, number text, number, style, trim,");
  Line(&s, "                          # nine colour ids");
  Line(&s, "col DIHS int 32");
  Line(&s, "col MHCS int 8");
  Line(&s, "col LDMC int 8");
  Line(&s, "col DMNC string 8");
  Line(&s, "col MUNC int 16");
  Line(&s, "col YTSN int 8");
  Line(&s, "col CITS int 8");
  const char* kColourCols[] = {"1XIS", "2XIS", "3XIS", "4XIS", "5XIS", "1XIN", "2XIN", "1XIR", "2XIR"};
  for (const char* c : kColourCols) Line(&s, "col %s uint 8", c);
  for (int series = 0; series < kSeries; ++series)
    for (int k = -1; k < 30; ++k) {
      const int id = k < 0 ? NoSponsorId(series) : MapId(series, k);
      const int number = k < 0 ? 77 : 2 + (k * 3 + series) % 98;
      std::string colours;
      for (int c = 0; c < 9; ++c) colours += " " + std::to_string(k < 0 ? (c % 2 ? 15 : 0) : (k * 5 + c * 3 + series) % 16);
      Line(&s, "row %d %d %d \"%d\" %d %d %d%s", id, k < 0 ? 0 : k % 4, kModel[series], number, number,
           k < 0 ? 0 : k % 3, k < 0 ? 0 : k % 5, colours.c_str());
    }
  Line(&s, "table LCSS 16             # paint colours: id, red, green, blue");
  Line(&s, "col DIOC uint 8");
  Line(&s, "col DERP uint 8");
  Line(&s, "col NRGP uint 8");
  Line(&s, "col ULBP uint 8");
  constexpr int kRgb[16][3] = {{255, 255, 255}, {200, 20, 30},  {20, 60, 200},  {250, 200, 0},  {20, 150, 60},
                               {250, 120, 0},   {120, 40, 160}, {0, 170, 190},  {150, 150, 150}, {90, 50, 20},
                               {250, 150, 180}, {0, 40, 90},    {180, 220, 40}, {110, 0, 20},   {200, 180, 140},
                               {16, 16, 16}};
  for (int c = 0; c < 16; ++c) Line(&s, "row %d %d %d %d", c, kRgb[c][0], kRgb[c][1], kRgb[c][2]);
  Line(&s, "table EKST 5              # sponsor pay per race by prestige level");
  Line(&s, "col VLPS int 8");
  Line(&s, "col NRAE int 32");
  constexpr int kPay[] = {80000, 100000, 130000, 170000, 220000};
  for (int l = 0; l < 5; ++l) Line(&s, "row %d %d", l, kPay[l]);
  Line(&s, "table DMRS 8              # sponsor signing-bonus modifier by series");
  Line(&s, "col SRES int 8");
  Line(&s, "col RFDM float 32");
  for (int i = 0; i < kSeries; ++i) Line(&s, "row %d %s", i, kModifier[i]);
  return s;
}
}  // namespace dbbuild
