// Compression tool library: whole-buffer helpers over the compression
// module, the LZM stream-type writer, sample inputs and fuzz seeds.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace gcmptool {

// Starts the heap manager (main heap) and the compression module if needed.
void SetUp();
// Restarts both from nothing: a fresh main heap and registry.
void Reset();

// Codec id for a name ("none", "rle", "huff", "lzm", "lzh" or a number); -1
// when unknown.
int CodecByName(const std::string& name);

// Compresses or decompresses with the whole-buffer calls. ExpectedSize 0
// lets the module size and grow the output. False on an error result.
bool Compress(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out);
bool Decompress(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out, u32 ExpectedSize = 0);

// As Compress and Decompress, with the output in host memory grown by the
// tool (doubling up to 4294967280 bytes), so outputs larger than the engine's
// heap work. ExpectedSize 0: unknown.
bool CompressToHost(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out);
bool DecompressToHost(u32 TypeID, const std::vector<u8>& in, std::vector<u8>& out, u32 ExpectedSize = 0);

// Decodes an LZH stream with the block calls: input in pieces of InPiece
// bytes; the output either complete (CompleteSize bytes) or grown by
// doubling from OutStart bytes.
bool LZHDecodePieces(const std::vector<u8>& in, u32 InPiece, bool CompleteOut, u32 Size, std::vector<u8>& out);
// Encodes with the block calls, input in pieces of InPiece bytes.
bool LZHEncodePieces(const std::vector<u8>& in, u32 InPiece, std::vector<u8>& out);

// Rewrites an LZM type-0 stream as type 1 (chunked), 2 (bit-packed) or 3
// (bit-packed, chunked). A bit-packed stream carries its type in its first
// byte, which the reader takes as the last eight bits of the first word:
// type 2 needs a first literal run of at least two bytes whose second byte
// is 2; type 3 needs a chunk size whose low byte is 0x80. False otherwise.
bool LZMWriteType(const std::vector<u8>& type0, u32 Type, u32 ChunkSize, std::vector<u8>& out);

// One LZH token: a literal (Dist 0, Value the byte) or a match (Value the
// length, Dist the distance).
struct LZHToken {
  u32 Value;
  u32 Dist;
  bool operator==(const LZHToken&) const = default;
};
// Lists the tokens of an LZH stream with a plain bit-by-bit reader (an
// oracle independent of the module's decoders); Blocks gets the number of
// data blocks. False on a malformed stream.
bool LZHListTokens(const std::vector<u8>& stream, std::vector<LZHToken>& tokens, u32* Blocks = nullptr);

// Sample inputs: 0 text-like, 1 binary (structured records), 2 already
// compressed (random bytes).
std::vector<u8> Sample(int Kind, size_t Size, u32 Seed);

// Writes the fuzz seed corpora under Dir/fuzz_gcmp_<codec>/.
bool WriteSeeds(const std::string& Dir);

}  // namespace gcmptool
