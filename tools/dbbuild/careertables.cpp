// The career tables by rule: rating points by place, crew and garage prices,
// car attribute ranges, contracts of both kinds, and the sponsors with their
// maps, groups, paint schemes and colours.
#include "dbbuild/careertables.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "dbbuild/dbbuild.h"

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

// The columns of every table the generator writes, in the order its rows give them.
struct CareerTableT {
  const char* id;
  const char* cols;
};
constexpr CareerTableT kTables[] = {
    {"ULSP", "col SRES int 8\n"
            "col DOMP float 32\n"},
    {"ULRP", "col SOPE uint 8\n"
            "col OPRP int 32\n"},
    {"LRSF", "col SOPE uint 8\n"
            "col OPSF int 32\n"},
    {"ULQP", "col SOPE uint 8\n"
            "col OPRP int 32\n"},
    {"ULLP", "col LUGC int 8\n"
            "col OPRP int 32\n"},
    {"PCCC", "col PSCC int 32\n"
            "col LSCC int 8\n"
            "col SRES int 8\n"},
    {"PSCC", "col PSCC int 32\n"
            "col LSCC int 8\n"},
    {"SLCC", "col LSCC int 8\n"
            "col SBMT int 32\n"
            "col SPMT int 32\n"},
    {"LSCC", "col SRES int 8\n"
            "col LTSC int 8\n"
            "col LVLP int 8\n"
            "col IPSC int 32\n"},
    {"TTAC", "col FEUC int 8\n"
            "col GPUC int 8\n"
            "col RTAC int 8\n"
            "col SRES int 8\n"},
    {"STNC", "col ITNC int 32\n"
            "col SRES int 8\n"
            "col PTRS int 8\n"
            "col DIRS int 32\n"
            "col SRPC int 8\n"
            "col RPLP int 32\n"
            "col INSS int 32\n"
            "col DRFO uint 8\n"
            "col KCOL uint 8\n"
            "col RLAS int 32\n"},
    {"NIPS", "col DIPS int 32\n"
            "col DISS int 16\n"
            "col MANS string 256\n"
            "col GLPS int 32\n"},
    {"PMPS", "col DIMS int 32\n"
            "col SRES int 8\n"
            "col DIGS int 32\n"
            "col DIHS int 32\n"
            "col PPSC int 8\n"
            "col AVAI uint 8\n"},
    {"RGPS", "col DIGS int 32\n"
            "col OPSP int 32\n"
            "col OPSS int 32\n"
            "col OPSA int 32\n"
            "col OPST int 32\n"
            "col OPSD int 32\n"},
    {"CSPS", "col DIHS int 32\n"
            "col MHCS int 8\n"
            "col LDMC int 8\n"
            "col DMNC string 32\n"
            "col MUNC int 16\n"
            "col YTSN int 8\n"
            "col CITS int 8\n"
            "col 1XIS uint 8\n"
            "col 2XIS uint 8\n"
            "col 3XIS uint 8\n"
            "col 4XIS uint 8\n"
            "col 5XIS uint 8\n"
            "col 1XIN uint 8\n"
            "col 2XIN uint 8\n"
            "col 1XIR uint 8\n"
            "col 2XIR uint 8\n"},
    {"LCSS", "col DIOC uint 8\n"
            "col DERP uint 8\n"
            "col NRGP uint 8\n"
            "col ULBP uint 8\n"},
    {"EKST", "col VLPS int 8\n"
            "col NRAE int 32\n"},
    {"DMRS", "col SRES int 8\n"
            "col RFDM float 32\n"},
};

const CareerTableT* Find(const std::string& id) {
  for (const CareerTableT& t : kTables)
    if (id == t.id) return &t;
  return nullptr;
}

// A table's declaration with its comment at column 26 (and a second comment line).
void Table(std::string* s, const char* id, int capacity, const char* comment, const char* more = nullptr) {
  std::string head = "table " + std::string(id) + " " + std::to_string(capacity);
  head.resize(std::max<size_t>(head.size() + 1, 26), ' ');
  *s += head + "# " + comment + "\n";
  if (more) *s += std::string(26, ' ') + "# " + more + "\n";
  *s += Find(id)->cols;
}

// A table the database source declares by hand: its "col" lines from its
// "table" line to its first row or the next table; empty when it has none.
std::string SourceColumns(const std::string& id) {
  const std::string source = kVeltraSource;
  const std::string head = "\ntable " + id + " ";
  size_t at = source.find(head);
  if (at == std::string::npos) return "";
  at = source.find('\n', at + 1);
  std::string cols;
  while (at != std::string::npos && at + 1 < source.size()) {
    const size_t end = source.find('\n', at + 1);
    std::string line = source.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    if (line.rfind("row", 0) == 0 || line.rfind("table", 0) == 0) break;
    if (line.rfind("col ", 0) != 0) continue;  // comments and blank lines
    line.erase(std::min(line.find('#'), line.size()));
    line.erase(line.find_last_not_of(' ') + 1);
    cols += line + "\n";
  }
  return cols;
}
}  // namespace

std::string CareerTableSchema(const std::string& id, int capacity) {
  const CareerTableT* t = Find(id);
  const std::string cols = t ? std::string(t->cols) : SourceColumns(id);
  if (cols.empty()) return "";
  return "table " + id + " " + std::to_string(capacity) + "\n" + cols;
}

std::string CareerTablesSource() {
  std::string s;
  Line(&s, "# ---- Career tables: written by dbbuild --career-tables; regenerate, do not edit.");
  Table(&s, "ULSP", 8, "career rating modifier by series");
  constexpr const char* kModifier[kSeries] = {"1.0", "0.8", "0.6", "0.4", "0.5"};
  for (int i = 0; i < kSeries; ++i) Line(&s, "row %d %s", i, kModifier[i]);
  Table(&s, "ULRP", 44, "prestige points by race finishing place (43: did not start)");
  for (int p = 0; p < kPlaces; ++p) Line(&s, "row %d %d", p, 260 - 6 * p);
  Table(&s, "LRSF", 44, "fan points by race finishing place");
  for (int p = 0; p < kPlaces; ++p) Line(&s, "row %d %d", p, 5000 - 110 * p);
  Table(&s, "ULQP", 44, "prestige points by qualifying place");
  for (int p = 0; p < kPlaces; ++p) Line(&s, "row %d %d", p, 60 - p);
  Table(&s, "ULLP", 4, "prestige levels and the prestige each needs");
  constexpr int kLevel[] = {0, 2500, 10000, 30000};
  for (int i = 0; i < 4; ++i) Line(&s, "row %d %d", i, kLevel[i]);

  Table(&s, "PCCC", 44, "crew chief star prices by level and series");
  constexpr int kChiefBase[] = {40000, 20000, 12000, 6000};
  for (int series = 0; series < 4; ++series)
    for (int l = 0; l <= 10; ++l) Line(&s, "row %d %d %d", kChiefBase[series] * (l + 1), l, series);
  Table(&s, "PSCC", 11, "pit crew star prices by level");
  for (int l = 0; l <= 10; ++l) Line(&s, "row %d %d", 15000 * (l + 1), l);
  Table(&s, "SLCC", 11, "salaries per race by level: crew chief, pit crew");
  for (int l = 0; l <= 10; ++l) Line(&s, "row %d %d %d", l, 2000 + 800 * l, 1500 + 600 * l);
  Table(&s, "LSCC", 32, "car-star tiers by series: tier, prestige level needed, price");
  constexpr int kTierBase[kSeries] = {60000, 30000, 15000, 8000, 8000};
  constexpr int kTierLevel[] = {0, 0, 1, 2, 3};
  for (int series = 0; series < kSeries; ++series)
    for (int t = 1; t <= 5; ++t) Line(&s, "row %d %d %d %d", series, t, kTierLevel[t - 1], kTierBase[series] * t);
  Table(&s, "TTAC", 96, "car attribute values at stat 50 and 100 by attribute and series");
  constexpr int kHigh[8] = {20, 15, 20, 10, 0, 15, 12, 10};
  for (int series = 0; series < kSeries; ++series)
    for (int a = 0; a < 8; ++a) {
      Line(&s, "row 0 50 %d %d", a, series);
      Line(&s, "row %d 100 %d %d", kHigh[a], a, series);
    }

  Table(&s, "STNC", 48, "contracts: id, series, kind (1 team car, 0 sponsor map), car or map,",
        "base prestige, player prestige needed, testing scenario, offered, locked, pay");
  for (const ContractSeries& c : kContracts)
    for (int i = 0; i < c.count; ++i) {
      const int id = c.firstId + i;
      const int kind = i % 2 == 0 ? 1 : 0;
      const int who = kind ? c.firstCar + i : MapId(c.series, (i * 7) % 30);
      const int prestige = 40 + i * 60 / (c.count - 1);
      // The sample's one testing scenario runs on a truck-class race: that
      // series' fourth contract asks for it (a session's result goes to the
      // first contract naming its scenario).
      const int scenario = c.series == 2 && i == 3 ? 4 : -1;
      Line(&s, "row %d %d %d %d %d %d %d %d 0 %d", id, c.series, kind, who, prestige, c.ladder + kLadder[i], scenario,
           id == 1 ? 1 : 0, c.pay);
    }

  Table(&s, "NIPS", 64, "sponsors: speech id (190 none), name, logo (item of the sponsor logos)");
  for (int i = 0; i < kSponsors; ++i)
    Line(&s, "row %d %d \"%s %s\" %d", i + 1, i < 10 ? kSpeech[i] : 190, kFirst[i % 8], kTrade[(i / 8) % 5], i + 1);
  Table(&s, "PMPS", 160, "sponsor maps: map, series, group, paint scheme, base prestige, available");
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
  Table(&s, "RGPS", 160, "sponsor groups: primary and four associate sponsors");
  for (int series = 0; series < kSeries; ++series) {
    Line(&s, "row %d 0 0 0 0 0", NoSponsorId(series));
    for (int k = 0; k < 30; ++k) {
      const int p = (series * 30 + k) % kSponsors;
      Line(&s, "row %d %d %d %d %d %d", MapId(series, k), p + 1, (p + 7) % kSponsors + 1, (p + 13) % kSponsors + 1,
           (p + 19) % kSponsors + 1, (p + 29) % kSponsors + 1);
    }
  }
  Table(&s, "CSPS", 160, "paint schemes: scheme, body, model, number text, number, style, trim,",
        "nine colour ids");
  for (int series = 0; series < kSeries; ++series)
    for (int k = -1; k < 30; ++k) {
      const int id = k < 0 ? NoSponsorId(series) : MapId(series, k);
      const int number = k < 0 ? 77 : 2 + (k * 3 + series) % 98;
      std::string colours;
      for (int c = 0; c < 9; ++c) colours += " " + std::to_string(k < 0 ? (c % 2 ? 15 : 0) : (k * 5 + c * 3 + series) % 16);
      Line(&s, "row %d %d %d \"%d\" %d %d %d%s", id, k < 0 ? 0 : k % 4, kModel[series], number, number,
           k < 0 ? 0 : k % 3, k < 0 ? 0 : k % 5, colours.c_str());
    }
  Table(&s, "LCSS", 16, "paint colours: id, red, green, blue");
  constexpr int kRgb[16][3] = {{255, 255, 255}, {200, 20, 30},  {20, 60, 200},  {250, 200, 0},  {20, 150, 60},
                               {250, 120, 0},   {120, 40, 160}, {0, 170, 190},  {150, 150, 150}, {90, 50, 20},
                               {250, 150, 180}, {0, 40, 90},    {180, 220, 40}, {110, 0, 20},   {200, 180, 140},
                               {16, 16, 16}};
  for (int c = 0; c < 16; ++c) Line(&s, "row %d %d %d %d", c, kRgb[c][0], kRgb[c][1], kRgb[c][2]);
  Table(&s, "EKST", 5, "sponsor pay per race by prestige level");
  constexpr int kPay[] = {80000, 100000, 130000, 170000, 220000};
  for (int l = 0; l < 5; ++l) Line(&s, "row %d %d", l, kPay[l]);
  Table(&s, "DMRS", 8, "sponsor signing-bonus modifier by series");
  for (int i = 0; i < kSeries; ++i) Line(&s, "row %d %s", i, kModifier[i]);
  return s;
}
}  // namespace dbbuild
