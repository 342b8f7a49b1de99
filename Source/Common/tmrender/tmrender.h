// Model renderer: model images and their relocation, models, registries and
// names, texture libraries; materials and drawing.
//
// A model image is loaded whole and relocated in place once: its big-endian
// records are turned to host order and every stored offset into an address
// (Ptr32 fields). Texels, palettes and display lists stay big-endian, as the
// graphics library reads them; stored vertex channels are swapped to host
// order. Whatever does not lie inside the image is disabled (null, count 0).
#pragma once
#include "Source/Common/vector/vector.h"
#include "platform/gx.h"
#include "platform/ptr32.h"
#include "platform/types.h"

struct Mat_t;

// Four characters in reading order, first in the high byte.
constexpr u32 TMChunkId(const char (&s)[5]) {
  return u32(u8(s[0])) << 24 | u32(u8(s[1])) << 16 | u32(u8(s[2])) << 8 | u32(u8(s[3]));
}

// ---- images and chunks --------------------------------------------------------------
enum TMPlatform_e : u8 {
  TM_PLAT_N64 = 0, TM_PLAT_PSX = 1, TM_PLAT_SATURN = 2, TM_PLAT_PC = 3, TM_PLAT_DC = 4, TM_PLAT_PSX2 = 5,
  TM_PLAT_NGC = 6, TM_PLAT_XBOX = 7,
};

struct TMHeader_t {
  u32 FileID;
  u32 FileSize;
  u16 NumChunks;
  u16 ChunkListOffset;
  u8 ExportVersion;
  u8 FormatVersion;
  u8 Platform;
  u8 bRelocated;
};
using TMModelResT = TMHeader_t;
static_assert(sizeof(TMHeader_t) == 16);

struct TMModelResChunkHdr_t {
  u32 ChunkID;
  Ptr32<void> pChunkData;
  u32 Length;
  u8 Version;
  u8 SubType;
  u8 Flags;
  u8 bRelocated;
};
static_assert(sizeof(TMModelResChunkHdr_t) == 16);

// Where a relocation function may reach: the image it belongs to.
struct TMRelocImage_t {
  u8* pBase;
  u32 Size;
  u32 Floor;  // offsets below (header and chunk list) are refused
};
// Relocates one chunk body of Length bytes in place.
using TMRelocateFuncT = void (*)(void* pBody, u32 Length, const TMRelocImage_t* pImage);

struct TMModelResChunkDefT {
  u32 ChunkID;
  u32 Version;
  TMRelocateFuncT pRelocateFunc;
};

// Allocates the chunk-type table for NumChunkTypes entries and empties it.
void TMModelResInit(u32 NumChunkTypes);
void TMModelResShutdown();
// Appends a chunk type; 0 (nothing added) when the table is full or absent.
u32 TMModelResAddChunkType(u32 ChunkID, TMRelocateFuncT pRelocateFunc, u32 Version);
// Null stays null; otherwise pSrc - pOldAddr + pNewAddr.
u32 TMModelResRelocatePtr(u32 pSrc, u32 pOldAddr, u32 pNewAddr);
// Relocates an image of ImageSize bytes in place; again does nothing.
void TMModelResRelocate(TMHeader_t* pTMHeader, u32 ImageSize);
// First chunk with this id and a non-zero length: its body (null when
// disabled); *ppChunk gets its header, or the end of the list when none
// matches. Null for an image that is not relocated.
void* TMModelResGetChunk(TMHeader_t* pHeader, u32 ChunkID, TMModelResChunkHdr_t** ppChunk);

// ---- chunk bodies -------------------------------------------------------------------
struct TMInfo_t {
  char ExportName[1];
};

enum TMLightTypeE : u32 {
  TM_LIGHT_AMBIENT = 0, TM_LIGHT_DIRECTIONAL, TM_LIGHT_POINT, TM_LIGHT_SPOT, TM_LIGHT_AREA, TM_LIGHT_OPTIC,
};
struct TMOpticDef_t {
  Vec3_t Position;
  Vec3_t Direction;
};
struct TMLightDef_t {
  u32 LightType;
  char Name[16];
  Vec4_t LightColor;
  Vec4_t ShadowColor;
  Vec4_t Decay;
  Vec3_t Direction;
  Vec3_t Position;
  f32 Intensity;
  f32 Cone;
  f32 Spread;
};
static_assert(sizeof(TMLightDef_t) == 104);
struct TMLightChunk_t {
  u32 nOpticDefs;
  Ptr32<TMOpticDef_t> pOpticDefs;
  u32 nLightDefs;
  Ptr32<TMLightDef_t> pLightDefs;
};

constexpr u32 TM_MAX_MATERIAL_TEXTURES = 8;
struct TMMaterialDef_T {
  Ptr32<const char> pName;
  Ptr32<const char> pShaderName;
  s16 nTextureNames;
  s16 nConstantInputs;
  Ptr32<const char> pTextureNames[TM_MAX_MATERIAL_TEXTURES];
  Ptr32<u32> pConstants;
};
static_assert(sizeof(TMMaterialDef_T) == 48);
struct TMMaterialDefList_T {
  u32 nMaterialDefs;
  Ptr32<TMMaterialDef_T> pMaterialDefs;
};

struct CharBone_t {
  Vec3_t Pos;
  s16 iParent;
  u8 bPush;
  u8 _pad;
};
static_assert(sizeof(CharBone_t) == 16);
struct CharRefAngle_t {
  s16 vx, vy, vz;
};
struct TMSkeleton_t {
  u32 NumBones;
  Ptr32<char> pNames;  // NumBones names of 16 characters
  Ptr32<CharBone_t> pBones;
  Ptr32<CharRefAngle_t> pRefAngles;
  Ptr32<Vec3_t> pScale;
};
static_assert(sizeof(TMSkeleton_t) == 20);

enum : u8 {
  TMGEOM_FLAG_SKINNED = 0x01,     // vertices carry a position-matrix index
  TMGEOM_FLAG_BLENDSHAPE = 0x08,  // positions come from blend shapes at run time
};
constexpr u32 TM_MAX_GEOM_CHANNELS = 8;
constexpr u32 TM_MAX_VERTEX_FORMATS = 32;
struct TMGeom_T {
  Ptr32<u8> pDisplayList;
  u16 dlSize;  // 32-byte units
  s16 iMaterial;
  s16 iExtent;
  u16 nTris;
  u16 nVerts;
  u16 iChannel;
  u8 nChannels;
  u8 Flags;
  u8 FmtAttribute;
  u8 FmtDescriptor;
  u8 nTargets;
  u8 pad;
  u16 iMatrixChannel;
};
static_assert(sizeof(TMGeom_T) == 24);
struct TMChannel_T {
  Ptr32<u8> pData;
  u16 nVectors;
  u8 Attr;
  u8 Stride;
  u8 Cnt;
  u8 Type;
  u8 Frac;
  u8 FlagsDesc;  // uFlags in the high four bits, Descriptor in the low four
  u8 Descriptor() const { return FlagsDesc & 15; }
  u8 uFlags() const { return FlagsDesc >> 4; }
};
static_assert(sizeof(TMChannel_T) == 12);
struct TMPatch_t {
  u8 animSet;
  u8 CrowdType;
  u16 iChannel;
  u16 UVIndex[4];
};
struct TMPatchHeader_t {
  u32 nPatches;
  TMPatch_t Patches[1];
};
enum : u32 { TMGEOMETRY_FLAG_CLASSIFIED = 16 };
struct TMGeometry_t {
  Ptr32<TMGeom_T> pGeom;
  u32 nGeom;
  Ptr32<TMChannel_T> pChannels;
  u32 nChannels;
  u32 Flags;
  Ptr32<TMPatchHeader_t> pPatchList;
};

struct TMClipBBox_t {
  Vec4_t Min;
  Vec4_t Max;
};
struct TMExtentsDefList_t {
  u32 nExtentDefs;
  Ptr32<TMClipBBox_t> pExtentDefs;
};

struct TMSGNode_t {
  char name[16];
  u16 iState;
  u8 nStates;
  u8 pad;
};
struct TMSGState_t {
  char name[12];
  u32 nOrigGeomRefs;
  u16 iGeomRef;
  u16 nGeomRefs;
};
struct TMSGHeader_t {
  u32 numSGNodes;
  Ptr32<TMSGNode_t> pSGNodes;
  Ptr32<TMSGState_t> pSGStates;
  Ptr32<u16> pSGGeomRefs;
};

struct TMClusterDef_t {
  u8 iNode;
  u8 iRotNode;
  u16 weight;  // 4096 = full
};
struct TMClusterList_t {
  Ptr32<TMClusterDef_t> pClusters;
  u32 nClusters;
};

struct TMTextureXformsDef_t {
  Ptr32<const char> Name;
  Vec2_t Offset;
  Vec2_t Scale;
  s16 iMipMapBias;
  u8 uMaxAniso;
  u8 uPad;
};
static_assert(sizeof(TMTextureXformsDef_t) == 24);
struct TMTexXFormList_t {
  u32 nTextureXformsDefs;
  TMTextureXformsDef_t Defs[1];
};

struct TMInstanceNode_T {
  u16 nBeginInstance;
  u16 nEndInstance;
};
struct TMInstanceDef_T {
  Ptr32<void> pMaterialOverRide;
  Ptr32<TMInstanceDef_T> pNext;
  s32 idxMatrixRef;
  s32 iRefGeom;
};
struct TMInstanceID_T {
  s32 nIDs;
  Ptr32<s16> pInstanceDefRef;
};
struct TMInstanceDefHeader_t {
  s32 nGeoms;
  Ptr32<TMInstanceNode_T> pNode;
  Ptr32<TMInstanceDef_T> pDef;
  Ptr32<TMInstanceID_T> pInstanceIDs;
  Ptr32<TMSkeleton_t> pSkeleton;
};

struct TMInstanceRegionDef_t {
  s16 idxDef;
  s16 idxInstance;
};
struct TMLodRefs_T {
  TMClipBBox_t bbox;
  s32 nRefs[4];
  Ptr32<TMInstanceRegionDef_t> pInstanceRefs[4];
};
static_assert(sizeof(TMLodRefs_T) == 64);
struct TMInstanceJunctionDef_t {
  s16 iBeginLodRefs;
  s16 iEndLodRefs;
};
struct TMInstanceRegion_t {
  TMClipBBox_t bbox;
  s32 nRefs;
  TMInstanceJunctionDef_t Junction[1];
};
struct TMInstanceRegionHeader_t {
  s32 nLODS;
  Ptr32<TMLodRefs_T> pLODRefs;
  s32 nRegions;
  Ptr32<TMInstanceRegion_t> pRegion[1];
};

struct TMFadeInfo_t {
  u16 uFadeNear;
  u16 uFadeFar;
};

struct TMGeomInfo_t {
  char strName[32];
  u32 uFadeGroup;
};
struct TMFadeGroup_t {
  char strFadeGroupName[32];
};
struct TMDebugInfoHeader_t {
  Ptr32<TMGeomInfo_t> pGeomInfoList;
  u32 uGeomInfoCount;
  Ptr32<TMFadeGroup_t> pFadeGroupsList;
  u32 uFadeGroupsCount;
};

struct TMMorphAnimActiveTarget_t {
  u16 iTarget;
  u16 Weight;
};
struct TMMorphAnimFrame_t {
  u32 nActiveTargets;
  TMMorphAnimActiveTarget_t Targets[1];
};
struct TMMorphAnim_t {
  u32 nFrames;
  Ptr32<TMMorphAnimFrame_t> pFrames[1];
};
struct TMMorphAnimHeader_t {
  u32 nAnims;
  Ptr32<TMMorphAnim_t> pAnims[1];
};

// Relocation functions of the built-in chunk types.
void TMLightDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMMaterialDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMSkelRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMGeomRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMExtentsDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMSwapRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMClusterDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMTexXformRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMInstanceDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMInstanceRegionDefRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMFadeRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMDebugInfoRelocateChunk(void* pBody, u32 Length, const TMRelocImage_t* pImage);
void TMMorphAnimRelocate(void* pBody, u32 Length, const TMRelocImage_t* pImage);

// Extent iExtent of an "Extn" body (-1: the last); null for a null list or
// an index outside it.
TMClipBBox_t* TMExtentsDefGetExtent(TMExtentsDefList_t* pExtentsDefList, s32 iExtent);

// ---- models -------------------------------------------------------------------------
struct TMModel_T {
  TMInfo_t* pInfo;
  TMExtentsDefList_t* pExtentsDefList;
  TMGeometry_t* pGeometry;
  TMClusterList_t* pClusterList;
  TMSkeleton_t* pSkeleton;
  TMSGHeader_t* pSGHeader;
  TMMaterialDefList_T* pMatDefList;
  void** ppChannelData;  // owned by the model
  TMTexXFormList_t* pTexXFormDefList;
  TMInstanceDefHeader_t* pInstances;
  TMInstanceRegionHeader_t* pInstanceRegionHeader;
  TMDebugInfoHeader_t* pDebugInfo;
  TMFadeInfo_t* pFadeInfoList;
};

// Starts the model layer: the chunk-type table and the built-in types.
void TMModelInit(u32 MaxChunkTypes);
// Frees the model chunk-type table.
void TMModelShutdown();
// Clears every field except pInfo.
void TMModelReset(TMModel_T* pModel);
// Binds one chunk of a relocated image; 0 when the image lacks it.
u32 TMModelBindModelChunk(TMModel_T* pModel, TMHeader_t* pModelRes, u32 ChunkId);
// Binds every chunk the model has a field for; missing chunks keep the field.
void TMModelBindModelRes(TMModel_T* pModel, TMHeader_t* pModelRes);
// Copies every field; the clone has no channel overrides.
void TMModelClone(TMModel_T* pNewModel, const TMModel_T* pOldModel);
void TMModelAllocChannels(TMModel_T* pModel);
void TMModelResetChannels(TMModel_T* pModel);
void TMModelFreeChannels(TMModel_T* pModel);
// Index of the material definition named exactly so, -1 when absent.
s32 TMMaterialDefGetIndexByName(const TMMaterialDefList_T* pList, const char* pName);
// Rewrites every geometry's material through the table; outside 0..n-1: -1.
void TMGeometryRemapMaterials(TMGeometry_t* pGeometry, const s32* pRemap, s32 nRemap);
void TMModelRemapMaterials(TMModel_T* pModel, TMMaterialDefList_T* pNewMatDefs);

TMSGNode_t* TMSwapGetNode(TMSGHeader_t* pSGHeader, u32 iSGNode);
TMSGState_t* TMSwapGetState(TMSGHeader_t* pSGHeader, u32 iSGNode, u32 iSGState);
// Copies at most Capacity geometry indices of the state; returns how many.
u32 TMSwapGetGeomRefs(TMSGHeader_t* pSGHeader, u16* pGeomRef, u32 Capacity, u32 iSGNode, u32 iSGState);
// Loads pMatrix (null: the current matrix stack's top) as position and
// normal matrix of a slot.
void TMXform(u32 slot, const Mat_t* pMatrix);

// ---- registries and names -------------------------------------------------------------
constexpr uintptr_t TM_ENCODED_INDEX = 0xFF000000u;
inline bool TMIsEncodedIndex(const void* p) { return reinterpret_cast<uintptr_t>(p) >= TM_ENCODED_INDEX && reinterpret_cast<uintptr_t>(p) <= 0xFFFFFFFFu; }
inline const char* TMEncodeIndex(u32 i) { return reinterpret_cast<const char*>(TM_ENCODED_INDEX + i); }

constexpr u32 TM_NAME_PART = 64;  // alias and name buffers, terminator included

struct TMRegEntry_T {
  const char* pName;
  void* pData;
};
struct TMRegistry_T {
  s32 MaxEntries;
  s32 nEntries;
  TMRegEntry_T* pEntries;
  u8 bCompact;
  u8 Depth;
};

void TMRegistryAlloc(TMRegistry_T* pRegistry, s32 MaxEntries, u8 bCompact, u8 Depth);
void TMRegistryFree(TMRegistry_T* pRegistry);
void TMRegistryReset(TMRegistry_T* pRegistry);
// Writes a slot; 0 when it lies outside the table.
u32 TMRegistrySetEntry(TMRegistry_T* pRegistry, s32 iEntry, const char* pName, void* pData);
// Replaces a present name's data or appends; 0 when a new name finds no room.
u32 TMRegistryAddEntry(TMRegistry_T* pRegistry, const char* pName, void* pData);
s32 TMRegistryGetIndexByName(const TMRegistry_T* pRegistry, const char* pName);
s32 TMRegistryGetIndexByData(const TMRegistry_T* pRegistry, const void* pData);
void TMRegistryRemoveEntryByIndex(TMRegistry_T* pRegistry, s32 iEntry);
void TMRegistryRemoveEntryByData(TMRegistry_T* pRegistry, const void* pData);
void TMRegistryRemoveEntryByName(TMRegistry_T* pRegistry, const char* pName);
void* TMRegistryGetDataByIndex(const TMRegistry_T* pRegistry, s32 iEntry);
void* TMRegistryGetDataByName(const TMRegistry_T* pRegistry, const char* pName);
s32 TMRegistryGetNumEntries(const TMRegistry_T* pRegistry);
void* TMRegistrySearch(const TMRegistry_T* pRegistry, const char* const* ppNames, s32 iName, s32 nNames);
void* TMRegistrySearchPath(const TMRegistry_T* pRegistry, const char* pPath);

u32 TMNameCompareExact(const char* pNameA, const char* pNameB);
u32 TMNameCompareWildcard(const char* pPattern, const char* pName);
// Splits "alias/name" into buffers of TM_NAME_PART bytes; 0 (both empty)
// when a part does not fit.
u32 TMNameSplitPath(const char* pPath, char* pAlias, char* pName);
void* TMMemAllocArray(s32 nElements, s32 ElementSize);
void TMMemFreeArray(void* pArray);

// ---- textures and texture libraries ----------------------------------------------------
struct TMTexture_t {
  GXTexObj TexObj;
  u16 nMipmaps;
  u16 Pad;
  u16 uWidth, uHeight;
  u32 uDataSize;
};
enum TMClutType_T : u32 { TMCLUTTYPE_CLUT16 = 0, TMCLUTTYPE_CLUT32 = 1, TMCLUTTYPE_CLUT32_SPLIT = 2 };
struct TMClut_t {
  u32 Type;
  union {
    GXTlutObj Clut16Obj;
    GXTexObj Clut32Obj;
    struct {
      GXTlutObj ClutRG16Obj;
      GXTlutObj ClutBA16Obj;
    } Split;
  };
  u32 uDataSize;
};
struct TMTexLib_t;
struct TMTexNode_t {
  const char* pName;
  TMTexLib_t* pTexLib;
  s16 iTexture;
  s16 iClut;
  s16 nCluts;
  s16 iTexXform;
};
struct TMTexLib_t {
  TMRegistry_T Registry;  // first: a path search descends into it
  s32 nTextures;
  TMTexture_t* pTextures;
  s32 nCluts;
  TMClut_t* pCluts;
  s32 nTexNodes;
  TMTexNode_t* pTexNodes;
};
struct TMTexFilter_t {
  u32 MinFilter, MagFilter;
  f32 LodBias;
  u32 MaxAniso;
  u8 bBiasClamp, bEdgeLod;
};
struct TMTexWrap_t {
  u32 WrapS, WrapT;
};

void TMTexLibRegistryInit(u32 MaxTexLibs);
void TMTexLibRegistryReset();
void TMTexLibRegistryShutdown();
TMRegistry_T* TMTexLibGetRegistry();
void TMTexLibRegister(const char* pAlias, TMTexLib_t* pTexLib);
void TMTexLibUnregister(TMTexLib_t* pTexLib);
// Builds a library from a texture file of Size bytes (relocated here); a
// null file gives an empty library.
void TMTexLibLoad(TMTexLib_t* pTexLib, void* pTexRes, u32 Size);
// Re-points a library at a file of the same layout; 0 (nothing changed)
// when its material or palette count differs.
u32 TMTexLibSwap(TMTexLib_t* pTexLib, void* pTexRes, u32 Size);
void TMTexLibUnload(TMTexLib_t* pTexLib);
void TMTexLibFree(TMTexLib_t* pTexLib);
void TMTexLibReset(TMTexLib_t* pTexLib);
void TMTexLibAlloc(TMTexLib_t* pTexLib, s32 nTexNodes, s32 nTextures, s32 nCluts);
TMTexNode_t* TMTexLibGetTexNode(TMTexLib_t* pTexLib, const char* pTexPath);
TMTexture_t* TMTexLibGetTexture(TMTexLib_t* pTexLib, const char* pTexPath);
TMClut_t* TMTexLibGetClut(TMTexLib_t* pTexLib, const char* pTexPath, s32 iClut);
TMTexture_t* TMTexLibGetTextureByTexNode(const TMTexNode_t* pTexNode);
TMClut_t* TMTexLibGetClutByTexNode(const TMTexNode_t* pTexNode, s32 iClut);
void TMTexLibSetFilterParm(TMTexLib_t* pTexLib, const TMTexFilter_t* pTexFilter);
void TMTexLibSetWrapParm(TMTexLib_t* pTexLib, const TMTexWrap_t* pTexWrap);
void TMTexLibSetWrap(TMTexLib_t* pTexLib, u32 WrapS, u32 WrapT);

void TMTextureTexNew(TMTexture_t* pTexture, void* pData, u16 Width, u16 Height, u32 Format, u16 nMipmaps,
                     u32 nDataSize, TMClut_t* pDefaultClut);
void TMTextureSetTexData(TMTexture_t* pTexture, void* pData, u16 Width, u16 Height, u32 Format, u16 nMipmaps,
                         u32 nDataSize, TMClut_t* pDefaultClut);
void TMTextureTexDelete(TMTexture_t* pTexture);
void TMTextureClutDelete(TMClut_t* pClut);
void TMTextureSetTexName(TMTexture_t* pTexture, const char* pName);
void TMTextureSetFilter(TMTexture_t* pTexture, u32 MinFilter, u32 MagFilter, f32 LodBias, u8 bBiasClamp,
                        u8 bEdgeLod, u32 MaxAniso);
void TMTextureSetFilterParm(TMTexture_t* pTexture, const TMTexFilter_t* pTexFilter);
void TMTextureSetWrap(TMTexture_t* pTexture, u32 WrapS, u32 WrapT);
void TMTextureSetWrapParm(TMTexture_t* pTexture, const TMTexWrap_t* pTexWrap);
void TMTextureClutNew(TMClut_t* pClut, void* pData, u32 PalFormat, u32 nEntries, u32 DataSize);
void TMTextureMakeNullTexture(TMTexture_t* pTexture);
// The texture's data address (null without texture) with its size.
void* TMTextureGetRawTexData(const TMTexture_t* pTexture, u32* pWidth, u32* pHeight, u32* pDataSize);
void* TMTextureGetRawPalData(const TMClut_t* pClut, u32* pDataSize);

// ---- clipping ----------------------------------------------------------------------------
// Low byte: AND of the points' outcodes (non-zero: reject); high byte: OR
// (non-zero with a zero low byte: the points cross the view).
enum TMClipStateE : u32 {
  TMCLIP_STATE_REJECTED = 0, TMCLIP_STATE_ACCEPTED = 1, TMCLIP_STATE_GUARDBAND = 2, TMCLIP_STATE_FULL = 3,
};
constexpr u32 TMCLIP_MASK_REJECT = 0x3F;
constexpr u32 TMCLIP_MASK_CROSS = 0x3F00;
// Clip projection: the matrix given, or engine matrix slot 2.
void TMClipProjection(const Mat_t* pProjection);
// Clip model-view: the matrix given, or the matrix stack's top.
void TMClipMatrix(const Mat_t* pLocalToCamera);
// Clip model-view = world-to-camera (null: stack top) x shadow x local-to-world.
void TMClipMatrixWorld(const Mat_t* pWorldToCamera, const Mat_t* pShadowMat, const Mat_t* pLocalToWorld);
// Points of three floats in object (camera) space; the extent is reset
// first and covers this call's points; the depth is minus the mean w (0 for
// no points). No points: 0x3F.
u32 TMClipVertexList(const f32* pVert, u32 nVerts, TMClipBBox_t* pProjExtent, f32* pzDist);
u32 TMClipProjVertexList(const f32* pVert, u32 nVerts, TMClipBBox_t* pProjExtent, f32* pZDist);
u32 TMClipBBox(const TMClipBBox_t* pBBox, TMClipBBox_t* pProjExtent, f32* pZDist);
void TMClipResetExtent(TMClipBBox_t* pBBox);

// ---- blend shapes --------------------------------------------------------------------------
struct TMBuffer_T {
  u8* pData;
  u32 Addr;   // fill position in bytes
  u32 Size;   // a multiple of Align
  u32 Align;  // a power of two
};
void TMBufferNew(TMBuffer_T* pBuffer, u32 Size, u32 Align);
void TMBufferDelete(TMBuffer_T* pBuffer);
void TMBufferReset(TMBuffer_T* pBuffer);
u32 TMBufferGetFreeSpace(const TMBuffer_T* pBuffer);
void* TMBufferOpen(TMBuffer_T* pBuffer, u32 AllocSize);
void TMBufferClose(TMBuffer_T* pBuffer, void* pPtr);
void* TMBufferAlloc(TMBuffer_T* pBuffer, u32 AllocSize);

struct TMBlendTarget_T {
  s16 iTarget;
  u16 Weight;
  s16 iChannel;
  s16 nChannels;
};
static_assert(sizeof(TMBlendTarget_T) == 8);
void TMBlendBegin(TMBuffer_T* pBuffer);
void TMBlendBindModel(TMModel_T* pModel);
void TMBlendBindModel2(TMModel_T* pInModel, TMModel_T* pOutModel);
void TMBlendSetBaseGeom(u32 uBaseGeom);
void TMBlendSetWeights(const u16* pWeights, u32 nWeights);  // 4096 = 1.0
void TMBlendSetMaxActiveTargets(u32 n);                     // 0: no limit
// The target list of a geometry (at most 128 entries, entry 0 the base);
// its length, 0 without targets.
u32 TMBlendBuildTargets(u32 iGeom, TMBlendTarget_T* pTargets);
// Channels written; a channel over 341 vectors, of a format that cannot be
// read back, or without room in the buffer keeps its own data.
u32 TMBlendGeom(u32 iGeom);
u32 TMBlendGeomAll();
void TMBlendEnd();
// Slots 0-5 (0, 2, 4, 5 have a 4,096-byte scratch area).
u32 TMBlendChannelSet(u32 slot, u32 iChannel);
void TMBlendChannelSetMem(u32 slot, void* pData, u32 size);
void TMBlendChannelSetOverride(u32 iChannel, void* pData);
u32 TMBlendOpExtract(u32 dst, u32 src);  // 0 when the channel cannot be read
void TMBlendOpAccumulate(u32 dst, u32 src, u32 weight);
u32 TMBlendOpIntract(u32 dst, u32 src);  // 0 when nothing could be written

// ---- shaders, materials and material lists ------------------------------------------------
enum TMShaderTypeE : u32 { TMSHADERTYPE_PIXEL = 0, TMSHADERTYPE_VERTEX = 1 };
enum TMShaderParmTypeE : u8 {
  TMSHADERPARM_NONE = 0, TMSHADERPARM_TEXSTATE = 1, TMSHADERPARM_TEVCOLOR = 2, TMSHADERPARM_KONST = 3,
  TMSHADERPARM_MATCOLOR = 4, TMSHADERPARM_AMBCOLOR = 5, TMSHADERPARM_TEXXFORM = 6, TMSHADERPARM_MAX = 12,
};
struct TMShaderParm_T {
  char Name[16];
  u8 ParmType;
  u8 Address;  // constant: first word in the material's constant data
  u16 iState;  // texture state, or the register, channel or coordinate fed
};
static_assert(sizeof(TMShaderParm_T) == 20);
struct TMShaderDef_T {
  char Name[16];
  u32 Type;
  const void* pCode;
  s32 nParms;
  const TMShaderParm_T* Parms;
};
struct TMShader_T;
struct TMGeom_T;
struct TMChannelList_T;
using TMShaderFuncT = void (*)(TMShader_T* pShader);
using TMShaderProcessFuncT = void (*)(TMShader_T* pShader, TMGeom_T* pGeom, TMChannelList_T* pChannelList);
struct TMShader_T {
  const TMShaderDef_T* pShaderDef;
  TMShaderFuncT pBindFunc;
  TMShaderFuncT pUnbindFunc;
  TMShaderProcessFuncT pProcessFunc;
  s32 nTexStates;
  s32 nConstParms;
  const TMShaderParm_T* pConstParms;
  s32 nData;
  u32* pData;
};
using TMShaderLib_T = TMRegistry_T;

constexpr u32 TM_MAX_TEXSTATES = 8;
constexpr u32 TM_MATERIAL_CONST_WORDS = 4;
struct TMTexState_T {
  TMTexture_t* pTexture;
  TMClut_t* pClut;
  s32 TexMatRef;  // texture transform of the current list, -1 none
};
struct TMMaterial_t {
  s32 RefCount;
  const TMMaterialDef_T* pMaterialDef;
  TMShader_T* pShader;
  s32 iNumTexStates;  // capacity of TexState
  TMTexState_T* TexState;
  u32 ConstData[TM_MATERIAL_CONST_WORDS];
};
struct TMMaterialList_t {
  u32 nMaterials;
  TMMaterial_t** ppMaterials;
};

// Fills a shader from its definition and selects it; 0 (an empty shader)
// for a definition with a parameter type above 12, a texture state past 8
// or a constant past the four constant words.
u32 TMShaderNew(TMShader_T* pShader, const TMShaderDef_T* pShaderDef);
void TMShaderDelete(TMShader_T* pShader);
void TMShaderSetBindFunc(TMShader_T* pShader, TMShaderFuncT pFunc);
void TMShaderSetUnbindFunc(TMShader_T* pShader, TMShaderFuncT pFunc);
void TMShaderSelect(TMShader_T* pShader);
TMShader_T* TMShaderGetSelected();
void TMShaderLibRegistryInit(u32 MaxShaders, u32 MaxShaderLibs);
void TMShaderLibRegistryShutdown();
void TMShaderLibAlloc(TMShaderLib_T* pShaderLib, u32 MaxShaders);
void TMShaderLibFree(TMShaderLib_T* pShaderLib);
// Null when the pool is empty, the definition is refused or the library full.
TMShader_T* TMShaderLibAddShader(TMShaderLib_T* pShaderLib, const TMShaderDef_T* pShaderDef, TMShaderFuncT pBindFunc);
TMShader_T* TMShaderLibRemoveShader(TMShaderLib_T* pShaderLib, const char* pShaderName);
void TMShaderLibRegister(const char* pAlias, TMShaderLib_T* pShaderLib);
void TMShaderLibUnregister(const char* pAlias);
// Null path: the null shader; "alias/name" or a bare name (every library).
TMShader_T* TMShaderLibGetShader(const char* pShaderPath);
void TMShaderLibSetNullShader(TMShader_T* pShader);
const TMShaderParm_T* TMShaderDefGetParmByName(const TMShaderDef_T* pShaderDef, const char* pParmName, u32 ParmType);
u32 TMShaderParmGetSize(u32 ParmType);
// The null shader and the "stock" library.
void TMShaderStockInit();
void TMShaderStockShutdown();
// Single-stage texture operations (GX scale numbering).
void TMTevSetTevOp(u32 id, u32 mode, u32 Scale);

// Creates the texture-state pools from nine block counts.
void TMMaterialInit(const u32* pTexStateNodes);
void TMMaterialShutdown();
// Free blocks of texture-state pool k (0 when it does not exist).
u32 TMMaterialTexStatePoolFree(u32 k);
void TMMaterialSelect(TMMaterial_t* pMaterial);
TMMaterial_t* TMMaterialGetSelected();
void TMMaterialReset(TMMaterial_t* pMaterial);
void TMMaterialCopy(TMMaterial_t* pDest, const TMMaterial_t* pSrc);
void TMMaterialBindShader(TMShader_T* pShader);
void TMMaterialBindShaderRef(const char* pShaderName);
void TMMaterialBindTextureClut(const char* pParmRef, TMTexture_t* pTexture, TMClut_t* pClut);
void TMMaterialBindClut(const char* pParmRef, TMClut_t* pClut);
void TMMaterialStateBindTextureClut(s32 idxState, TMTexture_t* pTexture, TMClut_t* pClut);
void TMMaterialSetConst1u32(const char* pParmRef, u32 Value);
void TMMaterialSetMatDef(const TMMaterialDef_T* pMaterialDef);

// Creates the material node pool and deselects.
void TMMaterialListInit(u32 nMaterialNodes);
void TMMaterialListShutdown();
// Free material nodes.
u32 TMMaterialListPoolFree();
void TMMaterialListAlloc(TMMaterialList_t* pMaterialList, u32 nMaterials);
void TMMaterialListAllocDefs(TMMaterialList_t* pMaterialList, const TMMaterialDefList_T* pMatDefList);
void TMMaterialListSelect(TMMaterialList_t* pMaterialList, s32 iMaterial);
void TMMaterialListSetMatDefs(TMMaterialList_t* pMaterialList, const TMMaterialDefList_T* pMaterialDefList);
TMMaterial_t* TMMaterialListGetMaterial(const TMMaterialList_t* pMaterialList, s32 iMaterial);
void TMMaterialListFree(TMMaterialList_t* pMaterialList);

// ---- render frame and geometry submission ---------------------------------------------------
enum TMRenderBlendTypeT : u32 {
  TMRENDER_BLEND_CUSTOM = 0, TMRENDER_BLEND_NONE = 1, TMRENDER_BLEND_ALPHA = 2, TMRENDER_BLEND_COLORMULTIPLY = 3,
  TMRENDER_BLEND_ALPHAMULTIPLY = 4, TMRENDER_BLEND_ADD = 5, TMRENDER_BLEND_ADDALPHA = 6,
  TMRENDER_BLEND_SRCALPHA_DEST1 = 7, TMRENDER_BLEND_SRC0DEST1 = 8, TMRENDER_BLEND_SRCCOLOR_DESTONE = 9,
  TMRENDER_BLEND_SRC1_DESTINV = 10, TMRENDER_BLEND_SRCALPHA_DESTINVCONST = 11,
};
enum TMRenderZFuncE : u32 {
  TMRENDER_ZFUNC_NEVER = 0, TMRENDER_ZFUNC_LESS, TMRENDER_ZFUNC_EQUAL, TMRENDER_ZFUNC_LEQUAL, TMRENDER_ZFUNC_GREATER,
  TMRENDER_ZFUNC_NEQUAL, TMRENDER_ZFUNC_GEQUAL, TMRENDER_ZFUNC_ALWAYS,
};
struct TMChannelList_T {
  u32 nChannels;
  const TMChannel_T* pChannels[TM_MAX_GEOM_CHANNELS];
  const void* pData[TM_MAX_GEOM_CHANNELS];
  u8 Type[TM_MAX_GEOM_CHANNELS];  // 255: the channel's own
  u8 Stride[TM_MAX_GEOM_CHANNELS];
  u8 Frac[TM_MAX_GEOM_CHANNELS];
};
struct TMViewportCamInfo_t {
  Vec3_t Pos;
  f32 fPercievedDistScale;
};
struct TMViewportInfo_t {
  s32 x, y, w, h;
  u8 OffScreen;
  f32 ZStart, ZEnd;
};
struct TMViewport_t {
  TMViewportInfo_t Info;
  f32 Camera[16];
  f32 Projection[16];
};
struct TMClusterObj_t;
using TMMaterialBindFncT = void (*)(TMMaterial_t* pMaterial);
constexpr u32 TM_MAX_VTX_SHADERS = 8;
struct TMRenderState_T {
  TMGeometry_t* pGeometry;
  TMClusterObj_t* pClusterObj;
  TMSkeleton_t* pSkeleton;
  TMSGHeader_t* pSGHeader;
  TMMaterialList_t* pMaterialList;
  TMMaterial_t* pMaterial;
  TMShader_T* pPixelShader;
  u32 BlendMode;
  void** ppChannelData;
  f32 VptParm[6];
  u32 nVtxShaders;
  TMShader_T* pVtxShader[TM_MAX_VTX_SHADERS];
  s32 GeomFmtAttribute;
  TMExtentsDefList_t* pExtentsDefList;
  TMInstanceDefHeader_t* pInstances;
  TMInstanceRegionHeader_t* pInstanceRegionHeader;
  TMFadeInfo_t* pFadeInfoList;
  TMViewportCamInfo_t* pCamInfos[4];
  u32 iVptMask;
  TMTexXFormList_t* pTexXFormDefList;
  TMMaterialBindFncT pMaterialBindFnc;
  u32 uGeomBaseOffset;
};
extern TMRenderState_T TMRender_State;

void TMRenderInit();
void TMRenderShutdown();
// Texture for a state without texture; null: the built-in white one.
void TMRenderSetDefaultTexture(TMTexture_t* pTexture);
TMTexture_t* TMRenderGetDefaultTexture();
void TMRenderReset();
void TMRenderBeginFrame();
void TMRenderEndFrame();
void TMRenderBeginViewport();
void TMRenderSetZRange(f32 fNear, f32 fFar);
void TMRenderSetZMode(u32 bEnable, u32 Func, u32 bUpdate);
void TMRenderSetBlendMode(u32 Mode);
void TMRenderVptPrepare(u32 iSlot, TMViewport_t* pViewport);
void TMRenderSetVptMask(u32 Mask);
void TMRenderBindCameraInfo(TMViewportCamInfo_t* pCamaraInfo, u32 uVpt);

void TMRenderBindModel(TMModel_T* pModel);
void TMRenderBindModelBase(TMModel_T* pModel, u32 uBase);
void TMRenderBindMaterialList(TMMaterialList_t* pMaterialList);
void TMRenderBindMaterialIndex(s32 iMaterial);
void TMRenderBindMaterial(TMMaterial_t* pMaterial);
void TMRenderBindShader(TMShader_T* pPixelShader);
void TMRenderBindTexture(u32 iTexState, TMTexture_t* pTexture, TMClut_t* pClut);
void TMRenderBindMaterialBindFunc(TMMaterialBindFncT pFnc);
// Skinning matrices: 3x4 position matrices, 48 bytes apart.
void TMRenderBindClusterObj(TMClusterObj_t* pClusterObj);
void TMRenderBindTexXformList(TMTexXFormList_t* pList);
void TMRenderBindTexXForm(const TMMaterial_t* pMaterial, u32 idxTextureRef);
void TMTexXformSelect(TMTexXFormList_t* pList);
s32 TMTexXformFind(const char* pName);
void TMInstanceSelect(TMInstanceDefHeader_t* pSelect);
void TMInstanceBindMaterialByInstID(s32 InstID, void* pMaterial);
// Turns the 32-bit palette remap tables off (frees them).
void TMRenderDisable32BitIndirectCluts();

void TMRenderGeomPtr(TMGeom_T* pGeom);
void TMRenderGeomAll();
void TMRenderGeomList(const u16* pGeomRefs, u32 n);
void TMRenderGeomNode(u32 iSGNode, u32 iSGState);
void TMChannelListBuild(TMChannelList_T* pChannelList, const TMGeom_T* pGeom, const TMChannel_T* pChannels,
                        void* const* ppChannelData);
void TMChannelListSubmit_DFA(const TMChannelList_T* pChannelList);
void TMChannelListSubmit_A(const TMChannelList_T* pChannelList);

TMViewport_t* TMViewportNew(const TMViewport_t* pSetup);
void TMViewportMatrices(TMViewport_t* pViewport);
void TMViewportDelete(TMViewport_t* pViewport);
