// KMV movie encoder: 4:2:0 pictures into KMV frame chunks (key, reference
// and droppable frames; blocks coded with a float DCT or copied from the
// reference with a motion vector and a brightness step found by matching).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace kmvenc {

struct Picture {
  u32 width = 0, height = 0;  // even
  std::vector<u8> y, u, v;    // width x height, then (width/2) x (height/2) each
};
Picture MakePicture(u32 width, u32 height);

enum class Kind { Key, Reference, Droppable };

struct Options {
  s32 quant = 4;          // quantiser scale, 1..127
  u32 keyInterval = 30;   // a key frame every so many frames
  u32 dropEvery = 2;      // every so many inter frames is droppable (0: none)
  s32 searchRange = 8;    // block matching, pixels each way (at most 16)
  f32 copyError = 12.f;   // mean squared error below which a block is copied
  f64 frameRate = 29.97;
};

class Encoder {
 public:
  Encoder(u32 width, u32 height, const Options& options);
  // One frame chunk from its id on (header included).
  std::vector<u8> Encode(const Picture& picture, Kind kind);
  // The kind the options give frame index i.
  Kind KindOf(u32 index) const;
  // What the decoder will show for the last chunk (padded planes).
  const Picture& Reconstruction() const { return m_last; }

 private:
  u32 m_width, m_height, m_pw, m_ph;
  Options m_opt;
  Picture m_ref;   // padded reference as the decoder holds it
  Picture m_last;
  bool m_haveRef = false;
};

// A test picture at time t: colour bars over a moving gradient, and when
// caption >= 0 that number in large digits.
Picture TestPicture(u32 width, u32 height, u32 t, s32 caption);

// A whole movie: frame chunks then an end chunk of type endType.
std::vector<u8> EncodeMovie(const std::vector<Picture>& pictures, const Options& options, u32 endType);

// The sample disc's movies.dat: six silent 640x224 movies (indexes 0-5) of
// colour bars, a moving gradient and the movie's number, of the given number
// of frames each (the sample disc's are short: the scripted runs expect the
// front end soon after boot). The resource module must be started.
bool WriteMoviesDat(const std::string& dir, std::string* error, u32 frames = 2);

// The front end's interface videos, UIFMV.DAT: item 0 a 320x240 loop of the
// given number of frames, item 1 an alpha-map video (alpha and colour frames
// alternating, alpha first: a moving disc over colour bars), item 2 a video
// with a chime in sound chunks between its frames.
constexpr u32 kInterfaceWidth = 320, kInterfaceHeight = 240;
std::vector<std::vector<u8>> InterfaceVideos(u32 frames);
bool WriteInterfaceVideos(const std::string& dir, std::string* error, u32 frames = 8);
std::vector<u8> EncodeAlphaMovie(u32 width, u32 height, u32 pairs);
std::vector<u8> EncodeMovieWithSound(u32 width, u32 height, u32 frames);

// Little-endian stream type whose bytes read "KMVk" and so on.
u32 StreamType(u32 id);

}  // namespace kmvenc
