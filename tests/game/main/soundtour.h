// Runs of the program that write their sound to a WAV file, and what the
// sound tests read of them.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_paths.h"
#include "support/engine_state.h"

namespace soundtour {

inline u64 Fnv1a(const std::vector<u8>& bytes) {
  u64 h = 0xcbf29ce484222325ull;
  for (u8 b : bytes) h = (h ^ b) * 0x100000001b3ull;
  return h;
}

inline std::vector<u8> ReadAll(const std::string& path) {
  std::vector<u8> out;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    u8 buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

// Peak of one channel over [from, to) seconds of a 32 kHz WAV of 2 (or 4) channels.
inline s32 Peak(const std::vector<u8>& wav, double from, double to, u32 channels = 2, u32 channel = 0) {
  const size_t step = channels * 2;
  s32 p = 0;
  for (size_t i = 44 + size_t(from * 32000) * step + channel * 2;
       i + 1 < wav.size() && i < 44 + size_t(to * 32000) * step; i += step)
    p = std::max(p, std::abs(s32(s16(wav[i] | wav[i + 1] << 8))));
  return p;
}

// The program under test, or "" when it is not built.
inline std::string VeltraExe() {
  const std::string exe = std::string(VELTRA_BINARY_DIR) + "/veltra";
  std::FILE* probe = std::fopen(exe.c_str(), "rb");
  if (!probe) return "";
  std::fclose(probe);
  return exe;
}

// A virtual run of the sample disc for `frames` frames that writes `wav` (and
// its log beside it); gives the WAV's bytes. Unheard, the run writes no WAV
// (its sound is mixed for nobody) and the log is still `wav`.log.
inline std::vector<u8> RunTour(const std::string& exe, const std::string& script, int frames, const std::string& wav,
                               bool heard = true) {
  const std::string cmd = exe + " --virtual --disc " + TestDiscRoot() + " --frames " + std::to_string(frames) +
                          " --script " + script + (heard ? " --wav " + wav : std::string()) + " > " + wav +
                          ".log 2>&1";
  EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
  return heard ? ReadAll(wav) : std::vector<u8>{};
}

}  // namespace soundtour
