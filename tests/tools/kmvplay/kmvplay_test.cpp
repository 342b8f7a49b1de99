#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kmvenc/kmvenc.h"
#include "Source/Common/MovieRcmp/movierc.h"
#include "kmvplay/kmvplay.h"
#include "resfile/resfile.h"
#include "texfile/texfile.h"

namespace {

// A movie file of two small movies; the second is played to pictures, each
// the size of the movie, the last one the encoder's own last picture.
TEST(KmvPlay, DecodesAMovieOfAMovieFileToPictures) {
  kmvenc::Options o;
  o.keyInterval = 4;
  std::vector<kmvenc::Picture> a, b;
  for (u32 t = 0; t < 2; ++t) a.push_back(kmvenc::TestPicture(32, 16, t, 0));
  for (u32 t = 0; t < 5; ++t) b.push_back(kmvenc::TestPicture(48, 32, t, 1));
  std::vector<resfile::Entry> entries = {{"movie0", kmvenc::EncodeMovie(a, o, 0), 0},
                                         {"movie1", kmvenc::EncodeMovie(b, o, 0), 0}};
  resfile::Options ro;
  ro.Compress = false;
  std::vector<u8> file;
  std::string error;
  ASSERT_TRUE(resfile::Build(entries, ro, file, &error)) << error;

  char name[] = "/tmp/kmvplay-test.XXXXXX";
  ASSERT_NE(mkdtemp(name), nullptr);
  const std::string dir = name;
  u32 frames = 0;
  ASSERT_TRUE(kmvplay::PlayToPngs(file, 1, dir, &frames, &error)) << error;
  EXPECT_EQ(frames, 5u);
  texfile::Image img;
  ASSERT_TRUE(texfile::ReadPng(dir + "/frame_0004.png", &img, &error)) << error;
  EXPECT_EQ(img.Width, 48u);
  EXPECT_EQ(img.Height, 32u);
  // The last picture is the encoder's reconstruction, converted as interface
  // videos convert it.
  kmvenc::Encoder enc(48, 32, o);
  for (u32 t = 0; t < 5; ++t) enc.Encode(b[t], enc.KindOf(t));
  const kmvenc::Picture& rec = enc.Reconstruction();
  ASSERT_EQ(rec.width, 48u);
  std::vector<u8> bgra(48 * 32 * 4);
  ASSERT_EQ(YUV_convert_RGBA(rec.y.data(), rec.u.data(), rec.v.data(), 48, 48, 32, bgra.data(), 48 * 4, 0), 0);
  u32 bad = 0;
  for (size_t i = 0; i < bgra.size(); i += 4)
    bad += img.Rgba[i] != bgra[i + 2] || img.Rgba[i + 1] != bgra[i + 1] || img.Rgba[i + 2] != bgra[i];
  EXPECT_EQ(bad, 0u);

  EXPECT_FALSE(kmvplay::PlayToPngs(file, 7, dir, &frames, &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
