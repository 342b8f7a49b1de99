// Row values: big-endian bit fields (bit 0 is the top bit of byte 0), inline
// byte arrays and strings-area texts.
#include <cstring>

#include "Source/Common/q7db/q7db_local.h"
#include "platform/byteorder.h"

// Moves column values between a row's packed bytes and plain variables. Numbers are shifted bit by
// bit, so a field may start and end anywhere in a byte, while arrays are copied by whole bytes. A
// strings-area column stores a 32-bit offset in the row, which is read as a number and then
// followed to length-prefixed text, either plain or Huffman-coded.
void _QDbDataGetBitDataRef(const u8* row, u32 bitOffset, u32 bits, u32* out, u8 sign) {
  u32 v = 0;
  for (u32 i = 0; i < bits; ++i) {
    u32 k = bitOffset + i;
    v = (v << 1) | ((row[k >> 3] >> (7 - (k & 7))) & 1u);
  }
  // Copies the field's top bit upwards: the five bits 11101 become 0xFFFFFFFD, which is -3. A
  // 32-bit field is left out because a shift by 32 is undefined.
  if (sign && bits > 0 && bits < 32 && (v >> (bits - 1)) & 1u) v |= ~0u << bits;
  *out = v;
}

// Only the low bits of the value are stored, so 300 in an 8-bit field becomes 44. Neighbouring
// fields in a shared byte keep their bits.
void _QDbDataSetBitDataRef(u8* row, u32 bitOffset, u32 bits, const u32* in) {
  u32 v = *in;
  for (u32 i = 0; i < bits; ++i) {
    u32 k = bitOffset + i;
    u32 bit = (v >> (bits - 1 - i)) & 1u;
    u8 mask = u8(1u << (7 - (k & 7)));
    row[k >> 3] = bit ? u8(row[k >> 3] | mask) : u8(row[k >> 3] & ~mask);
  }
}

void _QDbDataGetPtrData(const u8* row, u32 bitOffset, u32 bits, void* dest, u32 length) {
  u32 n = bits / 8;
  if (length < n) n = length;
  std::memcpy(dest, row + bitOffset / 8, n);
  if (length > n) std::memset(static_cast<u8*>(dest) + n, 0, length - n);
}

void _QDbDataSetPtrData(u8* row, u32 bitOffset, u32 bits, const void* src, u32 length) {
  u32 size = bits / 8;
  u32 n = length < size ? length : size;
  if (n) std::memcpy(row + bitOffset / 8, src, n);
  if (size > n) std::memset(row + bitOffset / 8 + n, 0, size - n);
}

// length counts decoded characters, not code bytes, and dest needs one byte more for the
// terminator. A nonzero uChar marks a leaf.
void _QDbBlobHuffDecode(const QDbHuffNode_t* tree, const u8* code, u32 length, char* dest) {
  u32 bit = 0;
  for (u32 i = 0; i < length; ++i) {
    u32 node = 0;
    for (;;) {
      u32 b = (code[bit >> 3] >> (7 - (bit & 7))) & 1u;
      ++bit;
      const QDbHuffLeg_t& leg = tree[node].Leg[b];
      if (leg.uChar) {
        dest[i] = char(leg.uChar);
        break;
      }
      node = leg.uLeg;
    }
  }
  dest[length] = 0;
}

void _QDbBlobGetData(const QDbTable_t* table, const QDbColDef_t* col, const u8* row, char* dest) {
  u32 off = 0;
  _QDbDataGetBitData(row, col->_offset, 32, &off, 0);
  // An all-ones offset stands for no text and reads as an empty string.
  if (off == 0xFFFFFFFFu || !table->pBlobData) {
    dest[0] = 0;
    return;
  }
  const u8* p = table->pBlobData + off;
  u32 len = 0, prefix = 1;
  switch (col->eType) {
    case QDB_COLTYPE_VARSTRING8: len = p[0]; prefix = 1; break;
    case QDB_COLTYPE_VARSTRING16: len = plat::be16(p); prefix = 2; break;
    default: len = plat::be32(p); prefix = 4; break;
  }
  if (table->tableFlags & QDB_TBLFLAG_BLOBHUFF) {
    _QDbBlobHuffDecode(reinterpret_cast<const QDbHuffNode_t*>(table->pBlobData), p + prefix, len, dest);
  } else {
    std::memcpy(dest, p + prefix, len);
    dest[len] = 0;
  }
}
