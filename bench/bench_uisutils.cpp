// UI text formats: a mix of the screens' and the HUD's texts (lap times, long
// times, speeds, ordinals, grouped numbers, dates) written by UISUtils
// against the same texts written straight with snprintf. The UISUtils writers
// bound every text to its buffer and split times themselves. Goal: snprintf
// time / UISUtils time >= 0.8.
#include <cstdio>
#include <cstring>

#include "bench_ratio.h"
#include "ui/screens/uisutils.h"

namespace {

constexpr int kCount = 64;
// Filled once by Up and then only read, so both benchmarks format the same values.
float g_times[kCount];
float g_speeds[kCount];
int g_numbers[kCount];

void Up() {
  static bool up = false;
  if (up) return;
  up = true;
  for (int i = 0; i < kCount; ++i) {
    // Times run from 12.5 s to 2351.375 s, so the texts cover both zero and nonzero minutes.
    g_times[i] = 12.5f + float(i) * 37.125f;
    g_speeds[i] = 150.0f + float(i) * 0.731f;
    // Grows from 0 to 31,929,408, which fits an int. Only i = 0 stays below 1000, 1 to 10 need one
    // comma (15,838 to 871,090) and 11 upward need two.
    g_numbers[i] = (i * 7919) * (i + 1);
  }
}

const char* Suffix(int n) {
  // The tens are tested first, as 11, 12 and 13 would otherwise get the endings of 1, 2 and 3: 12
  // gives "12th", 22 gives "22nd". Taking n % 100 keeps this right for 112 as well.
  if (n % 100 >= 10 && n % 100 <= 19) return "th";
  switch (n % 10) {
    case 1: return "st";
    case 2: return "nd";
    case 3: return "rd";
    default: return "th";
  }
}

void BM_UISUtilsFormats(benchmark::State& state) {
  Up();
  char time[kUISTimeTextSize], longTime[kUISTimeTextSize], speed[kUISSpeedTextSize], pos[kUISPosTextSize],
      date[kUISDateTextSize], number[24];
  // The record refers to the number buffer and its size, so the buffer has to outlive it.
  UISString_t numberRecord{0, sizeof number, number};
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      UISUtils_FormatTimeString(g_times[i], time);
      // Times 40 stretches the range to 500 s up to 94,055 s, about 26 hours, so the hours field
      // is used as well.
      UISUtils_FormatLongTimeString(g_times[i] * 40.0f, longTime);
      UISUtils_FormatSpeedString(g_speeds[i], speed);
      UISUtils_FormatPos(u8(i + 1), pos, sizeof pos);
      UISUtils_FormatNumber(g_numbers[i], &numberRecord);
      // Months go from 1 to 12 and days from 1 to 28, so every pair is a real date.
      UISUtils_FancyDateToString(date, 1 + i % 12, 1 + i % 28, 2003);
      // Nobody reads the texts, so each buffer is marked as used to stop the compiler from
      // dropping the work.
      benchmark::DoNotOptimize(time);
      benchmark::DoNotOptimize(longTime);
      benchmark::DoNotOptimize(speed);
      benchmark::DoNotOptimize(pos);
      benchmark::DoNotOptimize(number);
      benchmark::DoNotOptimize(date);
    }
  }
}

// The same texts by snprintf alone, with the splits done inline.
void BM_SnprintfFormats(benchmark::State& state) {
  Up();
  static const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
  char time[kUISTimeTextSize], longTime[kUISTimeTextSize], speed[kUISSpeedTextSize], pos[kUISPosTextSize],
      date[kUISDateTextSize], number[24];
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) {
      // Half a millisecond is added because the cast truncates. For 86.75 s this gives 86750: 1
      // minute, 86 % 60 = 26 seconds and 750 ms, written "1:26.750".
      const unsigned ms = unsigned((g_times[i] + 0.0005f) * 1000.0f);
      std::snprintf(time, sizeof time, "%u:%02u.%03u", ms / 60000, ms / 1000 % 60, ms % 1000);
      const unsigned lms = unsigned((g_times[i] * 40.0f + 0.0005f) * 1000.0f);
      std::snprintf(longTime, sizeof longTime, "%u:%02u:%02u.%03u", lms / 3600000, lms / 60000 % 60,
                    lms / 1000 % 60, lms % 1000);
      // Both parts are cut, not rounded: 150.731 gives 150 and 15073 % 100 = 73, so "150.73".
      std::snprintf(speed, sizeof speed, "%d.%02d", int(g_speeds[i]), int(g_speeds[i] * 100.0f) % 100);
      std::snprintf(pos, sizeof pos, "%d%s", i + 1, Suffix(i + 1));
      const int n = g_numbers[i];
      // Groups after the first are padded to three digits: 1045308 splits into 1, 45 and 308 and
      // is written "1,045,308". The split relies on n not being negative.
      if (n >= 1000000)
        std::snprintf(number, sizeof number, "%d,%03d,%03d", n / 1000000, n / 1000 % 1000, n % 1000);
      else if (n >= 1000)
        std::snprintf(number, sizeof number, "%d,%03d", n / 1000, n % 1000);
      else
        std::snprintf(number, sizeof number, "%d", n);
      // The month table counts from 0, so i % 12 here names the same month as 1 + i % 12 in the
      // other benchmark.
      std::snprintf(date, sizeof date, "Won %s %02d, %d", kMonths[i % 12], 1 + i % 28, 2003);
      benchmark::DoNotOptimize(time);
      benchmark::DoNotOptimize(longTime);
      benchmark::DoNotOptimize(speed);
      benchmark::DoNotOptimize(pos);
      benchmark::DoNotOptimize(number);
      benchmark::DoNotOptimize(date);
    }
  }
}

BENCHMARK(BM_UISUtilsFormats);
BENCHMARK(BM_SnprintfFormats);

}  // namespace

int main(int argc, char** argv) {
  benchratio::BestCpuReporter reporter;
  benchratio::RunAll(argc, argv, &reporter);
  const double ours = reporter.Best("BM_UISUtilsFormats");
  const double ref = reporter.Best("BM_SnprintfFormats");
  benchratio::PrintHeader("snprintf");
  benchratio::PrintRatio("UI text formats (64 of each)", ours, ref, "snprintf");
  // Above 1 means UISUtils is the faster one. Both times must be present, or the quotient would
  // mean nothing.
  if (ours > 0 && ref > 0) std::printf("\nsnprintf / UISUtils: %.3f (goal >= 0.8)\n", ref / ours);
  benchmark::Shutdown();
  return 0;
}
