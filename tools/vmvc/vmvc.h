// Movie compiler: a text scene description and a stream assembler, written
// out as an interface-movie image (movie data and constant table) and as a
// movie file of the UI resource layout (movie data, constant table, asset
// table, then one render unit per shape).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace vmvc {

// A constant that a push item refers to (kinds as the runtime's values).
struct Const {
  u32 kind = 3;  // 1 text, 3 undefined, 4 register, 5 boolean, 6 float, 7 integer, 8 lookup
  u32 value = 0;
  std::string text;
};

// An assembled action stream, laid out from a 4-aligned offset; pointer
// operands are filled in when the stream is placed in an image.
struct Code {
  std::vector<u8> bytes;  // ends with the End byte
  enum RefKind { kText, kItems, kParams, kLocal };
  struct Ref {
    RefKind kind;
    u32 at;  // offset of the pointer word (items: of the list's count word)
    std::string text;
    std::vector<Const> items;
    std::vector<std::string> names;
    u32 target = 0;  // kLocal: offset in the stream
  };
  std::vector<Ref> refs;  // in byte order
};

// Assembles one stream: instructions separated by newlines or ';', labels
// "name:", operands as the opcode table lays them out. False with a reason.
bool Assemble(const std::string& source, Code* out, std::string* error);
// The stream as text, one instruction a line (offsets from its start).
std::string Disassemble(const u8* stream, u32 size, const u8* image, u32 imageSize, const u8* constants,
                        u32 constantSize);

// Translates a script (var, functions, if, while, do, for, break, continue,
// return, new, typeof, object literals, members, method calls, operators,
// trace and timeline statements) into assembler text for Assemble.
bool CompileScript(const std::string& source, std::string* assembly, std::string* error);

struct Image {
  std::vector<u8> movie;      // movie data block
  std::vector<u8> constants;  // constant table
  struct Asset {
    u32 id, type;  // type 0 render unit, 1 texture, 2 sound
    std::vector<u8> data;
  };
  std::vector<Asset> assets;
};

// Compiles a scene description; false with "line N: reason".
bool Compile(const std::string& source, Image* out, std::string* error);
// As above; `image NAME png "FILE"` reads FILE (relative to baseDir) and
// makes it the image's texture asset, a texture library of one RGBA8 texture;
// `sound NAME bank "FILE"` builds a sample bank from a sndbank source (the
// host plays its patch 0). Without a directory such characters are refused,
// so scene text alone never reads files.
bool Compile(const std::string& source, Image* out, std::string* error, const std::string* baseDir);
// The movie file: resources 0 movie data, 1 constant table, 2 asset table,
// 3 + i asset i.
bool WriteMovieFile(const Image& image, std::vector<u8>* out, std::string* error);

// Seeds for the fuzz targets under dir/fuzz_vmv_image and dir/fuzz_vmvc.
bool WriteSeeds(const std::string& dir);
// The scene sources the tests and seeds compile.
const std::vector<std::string>& SampleScenes();
// Stage movies: timelines, masks, nesting and wrap-around jumps that the
// stage's journal tests play.
const std::vector<std::string>& StageScenes();

}  // namespace vmvc
