// Model renderer internals: in-place byte swapping and bounded relocation of
// image records.
#pragma once
#include <cstring>

#include "Source/Common/tmrender/tmrender.h"
#include "platform/byteorder.h"

namespace tmr {

// Fraction bits a vertex channel may give: the vertex format holds five, and
// the blend shifts by 27 or 15 minus them.
constexpr u32 kMaxChannelFrac = 31;

// Turns a big-endian field into host order in place and returns it.
inline u16 Sw16(void* p) {
  const u16 v = plat::be16(p);
  std::memcpy(p, &v, 2);
  return v;
}
inline u32 Sw32(void* p) {
  const u32 v = plat::be32(p);
  std::memcpy(p, &v, 4);
  return v;
}
// count consecutive fields of 2 or 4 bytes.
void SwapWords(u8* p, u32 count, u32 wordSize);

// Address of an offset whose block of len bytes lies inside the image at the
// given alignment; 0 for a null offset or one outside.
u32 Addr(const TMRelocImage_t* im, u32 off, u64 len, u32 align);
// As Addr for a NUL-terminated string that ends inside the image.
u32 StrAddr(const TMRelocImage_t* im, u32 off);
// Swaps the pointer field at p and relocates it (0 when outside).
inline u32 RelocField(const TMRelocImage_t* im, void* p, u64 len, u32 align) {
  const u32 a = Addr(im, Sw32(p), len, align);
  std::memcpy(p, &a, 4);
  return a;
}
inline u8* Ptr(u32 addr) { return reinterpret_cast<u8*>(static_cast<uintptr_t>(addr)); }

// After relocation: whether every count and address a built-in chunk's
// records hold stays inside the image.
bool ChunkIsSound(const TMModelResChunkHdr_t& c, const TMRelocImage_t* im);

// Swaps and relocates an embedded skeleton record (20 bytes).
void RelocSkeleton(u8* p, const TMRelocImage_t* im);

// Stock shader bind functions (console layer).
void ShaderBindNull(TMShader_T* pShader);
void ShaderBindOnePass(TMShader_T* pShader);
void ShaderBindTwoPass(TMShader_T* pShader);
void ShaderBindReplace(TMShader_T* pShader);
void ShaderBindSpecularEnvMap(TMShader_T* pShader);
void ShaderUnbindOnePassTX(TMShader_T* pShader);

// The renderer drops a material or shader that is going away, so a later
// one at the same address is never taken for the current one.
void RenderForgetMaterial(const TMMaterial_t* pMaterial);
void RenderForgetShader(const TMShader_T* pShader);

// Console layer of the renderer.
void LLRenderBeginFrame();
void LLRenderSetBlendMode(u32 Mode);
// Applies one constant parameter from the material's words.
void LLRenderApplyConst(const TMShaderParm_T& parm, const u32* pWords);
// Loads a 2x4 S/T scale-and-offset matrix into a texture matrix slot.
void LLRenderLoadTexMtx(u32 id, f32 scaleS, f32 scaleT, f32 offsetS, f32 offsetT);
// The default texture's data and the remap tables go with the renderer.
void LLRenderMakeDefaultTexture(TMTexture_t* pTexture);
// 8x8 white I8 texels in an engine heap, shared by the default texture and
// every null texture; made on first use, freed when the renderer stops.
u8* LLRenderWhiteTexels();
void LLRenderFreeWhiteTexels();
void LLRenderFreeHostCluts();

}  // namespace tmr
