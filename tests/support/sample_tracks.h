// The sample disc's tracks as the generator makes them, generated once per
// test binary.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "trackgen/trackgen.h"

inline const std::vector<trackgen::Track>& TestSampleTracks() {
  static const std::vector<trackgen::Track> tracks = [] {
    std::vector<trackgen::Track> out;
    for (const trackgen::Params& p : trackgen::SampleTracks()) {
      trackgen::Track t;
      std::string error;
      EXPECT_TRUE(trackgen::Generate(p, &t, &error)) << p.name << ": " << error;
      out.push_back(std::move(t));
    }
    return out;
  }();
  return tracks;
}
