// Movie player: chunks from the stream reader into a codec, paced by the
// movie's audio or the system clock; frames converted for textures.
#pragma once
#include "Source/Common/MovieRcmp/rcmp.h"
#include "Source/Common/stream/stream.h"
#include "Source/Common/sndlib/sndstrm.h"
#include "platform/types.h"

struct MovieRcmpInfo_t;

struct MovieRcmpVideoInfo_t {
  STREAMHANDLE stream;
  MovieRcmpInfo_t* streamer;
  RCMP::DECODER* decoder;
  u32 curFrame;   // chunks the codec has taken
  u32 goalFrame;
};

struct MovieRcmpAudioInfo_t {
  STREAMHANDLE stream;
  void* tapBuffer;
  s32 request;  // -1: no sound
  s32 tapStream;
  u8 clockedByAudio;
  s64 clockStart;     // ms
  s64 lastAudioPos;   // ms
  s64 drift;
  u8 audioSetUp;
};

struct MovieRcmpInfo_t {
  MovieRcmpVideoInfo_t* video;
  MovieRcmpAudioInfo_t* audio;
  s32 codecType;  // of the last video chunk; -1 none
};

enum : s32 { kMovieCodecNone = -1, kMovieCodecKMV = 2, kMovieCodecVP6Header = 4, kMovieCodecVP6Frame = 5 };

// Codec type of a chunk id (big-endian), or kMovieCodecNone.
s32 MovieRcmpClassifyChunk(u32 id);

void MovieRcmpInstallKMVCodec(RCMP::CODEC* (*factory)());

void MovieRcmpInitVideo(MovieRcmpInfo_t* info, STREAMHANDLE stream);
void MovieRcmpShutdownVideo(MovieRcmpInfo_t* info);
void MovieRcmpInitAudio(MovieRcmpInfo_t* info, STREAMHANDLE stream, s32 request);
void MovieRcmpShutdownAudio(MovieRcmpInfo_t* info);

RCMP::FRAME* MovieRcmpGetFrame(MovieRcmpVideoInfo_t* video, u32 frame);
void MovieRcmpReleaseFrame(MovieRcmpVideoInfo_t* video, RCMP::FRAME* frame);
u32 MovieRcmpGetGoalFrame(const MovieRcmpVideoInfo_t* video);
u32 MovieRcmpGetCurFrame(const MovieRcmpVideoInfo_t* video);
void MovieRcmpGetDataFromFrame(RCMP::FRAME* frame, u8** y, u8** u, u8** v);
void MovieRcmpGetSizeFromFrame(RCMP::FRAME* frame, u32* width, u32* height);

// The clock's frame now (29.97 a second), following the audio when clocked by it.
u32 MovieRcmpGetTime(MovieRcmpInfo_t* info);
u32 MovieRcmpIsDecodeTime(MovieRcmpInfo_t* info);
void MovieRcmpResetTime(MovieRcmpInfo_t* info);

// Where the clock and the audio position come from (null restores the
// time base and the sound system's request status).
void MovieRcmpSetTimeSource(s64 (*ticks)());
void MovieRcmpSetAudioStatusSource(s32 (*status)(s32 request, SNDREQUESTSTATUS* out));

// Full-screen playback: blocks until the movie ends or poll answers 0.
void MovieRcmpPlay(STREAMHANDLE stream, STREAMHANDLE audioStream, s32 audioRequest, u8 (*poll)(u8), u8 pollArg);
// What playback does while no frame is due (null: wait for a retrace).
void MovieRcmpSetIdleWait(void (*wait)());
// Places the picture: centred, its doubled height on an even top line.
void MovieRcmpRenderInit(const SHAPE* shape);
// Shows the last frame and writes this one into the next frame buffer.
void MovieRcmpRenderShape(const SHAPE* shape, u32 codeType);
// Writes a picture as line-doubled 4:2:2 pixel pairs into a frame buffer of
// bufWidth x bufHeight pixels (line stride bufWidth rounded up to 16) at
// (left, top); whatever falls outside the buffer is clipped.
// Start of a picture's Y plane: right after the header, or at the offset in
// the word after it when flags bit 28 is set.
const u8* MovieRcmpShapePixels(const SHAPE* shape);
void MovieRcmpWriteXFB(const SHAPE* shape, u8* buffer, u32 bufWidth, u32 bufHeight, s32 left, s32 top);

// 0; 2 odd width, 3 destination stride not a multiple of 8, 4 destination
// not 4-byte aligned. mode 0 BGRA, 1 BGR keeping alpha, 2 alpha only.
s32 YUV_convert_RGBA(const u8* y, const u8* u, const u8* v, u32 width, u32 destWidth, u32 height, void* dest,
                     u32 destStride, u32 mode);
