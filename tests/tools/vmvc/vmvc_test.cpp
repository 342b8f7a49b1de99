// The movie compiler: scenes, the assembler and the listing.
#include <gtest/gtest.h>

#include <set>

#include "platform/byteorder.h"
#include "resfile/resfile.h"
#include "ui/runtime/IvoxImage.h"
#include "ui/runtime/IvoxOpcodes.h"
#include "ui/runtime/IvoxValidate.h"
#include "vmvc/vmvc.h"
#include "vmvdump/vmvdump.h"

namespace {
void* Alloc(u32 n) { return std::malloc(n ? n : 1); }
void Free(void* p, u32) { std::free(p); }
}  // namespace

TEST(Vmvc, EverySampleCompilesValidatesAndLists) {
  for (const std::string& s : vmvc::SampleScenes()) {
    vmvc::Image img;
    std::string error;
    ASSERT_TRUE(vmvc::Compile(s, &img, &error)) << error;
    char why[200];
    EXPECT_TRUE(IvoxValidateImage(img.movie.data(), u32(img.movie.size()), img.constants.data(),
                                  u32(img.constants.size()), {Alloc, Free}, why, sizeof why))
        << why;
    std::string text;
    EXPECT_TRUE(vmvdump::Dump(img.movie.data(), u32(img.movie.size()), img.constants.data(),
                              u32(img.constants.size()), &text))
        << text;
    std::vector<u8> file;
    ASSERT_TRUE(vmvc::WriteMovieFile(img, &file, &error)) << error;
    std::vector<u8> movie;
    ASSERT_TRUE(resfile::Extract(file, 0, movie));
    EXPECT_EQ(movie, img.movie);
  }
}
