// Model images: writer-loader round trip of every chunk, relocation rules,
// vertex-format classes and images that point outside themselves.
#include <cstring>

#include "Source/Common/Texture/texture.h"
#include "platform/byteorder.h"
#include "platform/gx_backend.h"
#include "texfile/texfile.h"
#include "tm_fixture.h"

namespace {

using namespace tmtest;
using tmodel::Channel;
using tmodel::Geometry;
using tmodel::Model;

// Serves in two ways: as the id given to TMModelResGetChunk, and as the word looked for in the
// big-endian chunk list of a built image.
constexpr u32 kGeom = TMChunkId("Geom");

// Corners sit at (0,0,0), (1,0,0) and (0,1,0), so the x of vertex 1 is value 3 of the positions.
// In a fixed-point type it is stored as 1 shifted left by frac, which is 256 for 8 bits. Each
// extra channel is a set of float texture coordinates.
Geometry Triangle(u8 posType = GX_F32, u8 frac = 0, u32 extraChannels = 0) {
  Geometry g;
  g.Channels.push_back({GX_VA_POS, 1, posType, frac, {0, 0, 0, 1, 0, 0, 0, 1, 0}, 0});
  for (u32 i = 0; i < extraChannels; ++i)
    g.Channels.push_back({u8(GX_VA_TEX0 + i), 1, GX_F32, 0, {0, 0, 1, 0, 0, 1}, 0});
  g.Corners = {0, 1, 2};
  g.Material = 0;
  return g;
}

// Gives neighbouring fields differing values where it can, so that a field read from the wrong
// place shows up. DamagedImagesAreSafe counts on this model giving 17 chunk headers; adding a
// section here changes the size at which that test cuts the image.
Model EveryChunk() {
  Model m;
  m.Info = "every chunk";
  m.Lights.push_back({2, "lamp", {1, 0.5f, 0.25f, 1}, {}, {0, 1, 0, 0}, {0, 0, -1}, {3, 4, 5}, 2.5f, 30, 5});
  m.Optics.push_back({{1, 2, 3}, {0, 0, 1}});
  m.Materials.push_back({"paint", "car/Shiny", {"car/body", "env/sky"}, {0x11223344u, 7}});
  texfile::Texture t;
  t.Name = "embedded";
  // A 4 by 4 image at four bytes a pixel needs these 64 bytes.
  t.Pixels = {4, 4, std::vector<u8>(64, 0x80)};
  t.Format = 5;
  texfile::BuildMaterialFile({t}, {}, &m.Texture, nullptr);
  m.HasSkeleton = true;
  // Each bone gives name, position, parent, push flag and reference angles. The root has parent
  // -1, and the wheel names bone 0 as its parent.
  m.Skel.Bones = {{"root", {0, 0, 0}, -1, 0, {0, 0, 0}}, {"wheel", {1.5f, -2, 0.25f}, 0, 1, {16384, -5, 3}}};
  m.Skel.HasScale = true;
  m.Skel.Scale = {2, 3, 4};
  // With 8 fraction bits the coordinate 1 is stored as 256, or 0x0100, which reads as 1 when its
  // bytes are in the wrong order.
  Geometry g = Triangle(GX_S16, 8, 1);
  g.Channels.push_back({GX_VA_CLR0, 1, GX_RGBA8, 0, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}, 0});
  std::swap(g.Channels[1], g.Channels[2]);  // colour before coordinates
  // One matrix for each corner. Giving them is what makes the geometry skinned: no flag is set for
  // it here, yet the round trip expects TMGEOM_FLAG_SKINNED and a list that starts with a matrix
  // load.
  g.Matrices = {0, 1, 1};
  m.Geoms.push_back(g);
  Geometry target = Triangle();
  target.Flags = 8;
  // Blend-shape targets are found by their place after the base geometry, so the target has to be
  // pushed next. The count goes on the stored copy, as g was copied into the vector above.
  m.Geoms[0].Targets = 1;
  m.Geoms.push_back(target);
  m.Patches.push_back({3, 4, 1, {5, 6, 7, 8}});
  m.Extents.push_back({{-1, -2, -3, 1}, {1, 2, 3, 1}});
  m.Swaps.push_back({"hood", {{"clean", {0}}, {"bent", {1, 0}}}});
  m.Clusters.push_back({1, 0, 2048});
  tmodel::TexXform x;
  x.Name = "scroll";
  x.Offset[0] = 0.5f, x.Scale[1] = 2, x.MipBias = -2, x.MaxAniso = 2;
  m.TexXforms.push_back(x);
  m.HasInstances = true;
  // The second number of a pair is the end instance. Node 0 ends at 2 and takes both definitions
  // below, while node 1 begins and ends at 2 and is empty.
  m.Inst.Nodes = {{0, 2}, {2, 2}};
  m.Inst.Defs = {{5, 0}, {6, 1}};
  // In reversed order, so that an id list confused with plain indices would be noticed.
  m.Inst.Ids = {1, 0};
  m.Inst.Placements.Bones = {{"i0", {7, 8, 9}, -1, 0, {0, 0, 0}}};
  tmodel::Lod lod;
  lod.Bounds = {{0, 0, 0, 0}, {9, 9, 9, 9}};
  // The other levels stay empty, which lets the test check that an unused level keeps a null
  // offset.
  lod.Refs[2] = {{1, 3}};
  m.Lods.push_back(lod);
  m.Regions.push_back({{{1, 1, 1, 1}, {2, 2, 2, 2}}, {{0, 1}, {1, 1}}});
  m.Fades = {{10, 200}, {20, 300}};
  m.HasDebugInfo = true;
  m.DebugGeoms = {{"tri", 0}, {"target", 7}};
  m.DebugFadeGroups = {"close"};
  // One animation of two frames, with one active target in the first and two in the second. Frames
  // thus differ in length, and the reader must reach the second through its own pointer.
  m.MorphAnims = {{{{0, 4096}}, {{1, 2048}, {0, 1024}}}};
  m.Locators = {'L', 'O', 'C', 0, 1, 2, 3, 4};
  return m;
}

TEST_F(TmTest, EveryChunkSurvivesTheRoundTrip) {
  // This id is not among the built-in types, and relocation disables chunks of unregistered ids.
  // Without this call before Load, the locator lookup at the end would give null.
  TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0);
  const Model src = EveryChunk();
  TMHeader_t* h = Load(src);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->bRelocated, 1);
  EXPECT_EQ(h->Platform, TM_PLAT_NGC);
  // Zeroed first because binding leaves a pointer as it was when the image lacks the chunk; an
  // uninitialised one would look like a bound chunk.
  TMModel_T m{};
  TMModelBindModelRes(&m, h);
  EXPECT_STREQ(m.pInfo->ExportName, "every chunk");

  // Lights, textures, morph animations and locators are fetched by id here instead of through the
  // bound model.
  auto* lite = static_cast<TMLightChunk_t*>(TMModelResGetChunk(h, TMChunkId("Lite"), nullptr));
  ASSERT_NE(lite, nullptr);
  ASSERT_EQ(lite->nLightDefs, 1u);
  const TMLightDef_t& L = lite->pLightDefs.get()[0];
  EXPECT_EQ(L.LightType, TM_LIGHT_POINT);
  EXPECT_STREQ(L.Name, "lamp");
  EXPECT_FLOAT_EQ(L.LightColor.vy, 0.5f);
  EXPECT_FLOAT_EQ(L.Position.vz, 5);
  EXPECT_FLOAT_EQ(L.Spread, 5);
  EXPECT_FLOAT_EQ(lite->pOpticDefs.get()[0].Position.vy, 2);

  ASSERT_EQ(m.pMatDefList->nMaterialDefs, 1u);
  const TMMaterialDef_T& md = m.pMatDefList->pMaterialDefs.get()[0];
  EXPECT_STREQ(md.pName.get(), "paint");
  EXPECT_STREQ(md.pShaderName.get(), "car/Shiny");
  ASSERT_EQ(md.nTextureNames, 2);
  EXPECT_STREQ(md.pTextureNames[1].get(), "env/sky");
  // The slot after the two names reads zero, so the name list can also be walked until a null
  // entry.
  EXPECT_EQ(md.pTextureNames[2].raw, 0u);
  ASSERT_EQ(md.nConstantInputs, 2);
  EXPECT_EQ(md.pConstants.get()[0], 0x11223344u);

  TMModelResChunkHdr_t* textHdr = nullptr;
  auto* text = static_cast<u8*>(TMModelResGetChunk(h, TMChunkId("Text"), &textHdr));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::memcmp(text, src.Texture.data(), src.Texture.size()), 0);  // left for the texture loader
  // The header gives the exact length of the texture file, without any padding added behind it.
  EXPECT_EQ(textHdr->Length, src.Texture.size());

  ASSERT_EQ(m.pSkeleton->NumBones, 2u);
  // Bone names lie in fixed slots of 16 bytes, so the name of bone 1 starts at byte 16.
  EXPECT_STREQ(m.pSkeleton->pNames.get() + 16, "wheel");
  EXPECT_FLOAT_EQ(m.pSkeleton->pBones.get()[1].Pos.vx, 1.5f);
  EXPECT_EQ(m.pSkeleton->pBones.get()[1].iParent, 0);
  EXPECT_EQ(m.pSkeleton->pBones.get()[1].bPush, 1);
  EXPECT_EQ(m.pSkeleton->pRefAngles.get()[1].vy, -5);
  EXPECT_FLOAT_EQ(m.pSkeleton->pScale->vz, 4);

  TMGeometry_t* geo = m.pGeometry;
  ASSERT_EQ(geo->nGeom, 2u);
  // Channels of all geometries share one array: three belong to the skinned triangle and one to
  // its target.
  ASSERT_EQ(geo->nChannels, 4u);
  const TMGeom_T& g0 = geo->pGeom.get()[0];
  EXPECT_EQ(g0.nTris, 1);
  EXPECT_EQ(g0.nVerts, 3);
  EXPECT_EQ(g0.nChannels, 3);
  EXPECT_EQ(g0.Flags, TMGEOM_FLAG_SKINNED);
  EXPECT_EQ(g0.nTargets, 1);
  // After relocation raw is an address, so this depends on where the image was placed as well as
  // on the offset in it. The graphics processor needs display lists on 32-byte boundaries.
  EXPECT_EQ(g0.pDisplayList.raw % 32, 0u);
  EXPECT_EQ(g0.pDisplayList.get()[0], GX_LOAD_INDX_A);  // skinned lists load their matrices first
  EXPECT_EQ(geo->pGeom.get()[1].Flags, TMGEOM_FLAG_BLENDSHAPE);
  // Vertex data is in host order: s16 positions with 8 fraction bits.
  const TMChannel_T& pos = geo->pChannels.get()[0];
  EXPECT_EQ(pos.Attr, GX_VA_POS);
  EXPECT_EQ(pos.Descriptor(), GX_INDEX16);
  const s16* p = reinterpret_cast<const s16*>(pos.pData.get());
  // The x of vertex 1: 1 times 2 to the 8th. Left in file order on a little-endian host it would
  // read 1.
  EXPECT_EQ(p[3], 256);
  const TMChannel_T& clr = geo->pChannels.get()[1];
  EXPECT_EQ(clr.Attr, GX_VA_CLR0);
  // Byte 5 is the green of the second colour, {50, 60, 70, 80}. Swapping the colour as a 32-bit
  // word would put 70 here.
  EXPECT_EQ(clr.pData.get()[5], 60);  // colour bytes keep their order
  const f32* tex = reinterpret_cast<const f32*>(geo->pChannels.get()[2].pData.get());
  EXPECT_FLOAT_EQ(tex[2], 1);
  ASSERT_NE(geo->pPatchList, nullptr);
  EXPECT_EQ(geo->pPatchList->nPatches, 1u);
  EXPECT_EQ(geo->pPatchList->Patches[0].animSet, 3);
  EXPECT_EQ(geo->pPatchList->Patches[0].CrowdType, 4);
  EXPECT_EQ(geo->pPatchList->Patches[0].UVIndex[3], 8);
  // Relocation has numbered the vertex formats, so a renderer can compare FmtAttribute values
  // instead of whole descriptions.
  EXPECT_EQ(geo->Flags & TMGEOMETRY_FLAG_CLASSIFIED, TMGEOMETRY_FLAG_CLASSIFIED);

  // Index -1 is accepted and gives the one extent stored; index 1 is past it and gives null.
  EXPECT_FLOAT_EQ(TMExtentsDefGetExtent(m.pExtentsDefList, -1)->Min.vy, -2);
  EXPECT_EQ(TMExtentsDefGetExtent(m.pExtentsDefList, 1), nullptr);

  TMSGState_t* bent = TMSwapGetState(m.pSGHeader, 0, 1);
  ASSERT_NE(bent, nullptr);
  EXPECT_STREQ(bent->name, "bent");
  EXPECT_EQ(bent->nOrigGeomRefs, 2u);
  EXPECT_EQ(m.pClusterList->pClusters.get()[0].weight, 2048);
  EXPECT_EQ(m.pClusterList->pClusters.get()[0].iNode, 1);

  ASSERT_EQ(m.pTexXFormDefList->nTextureXformsDefs, 1u);
  const TMTextureXformsDef_t& xf = m.pTexXFormDefList->Defs[0];
  EXPECT_STREQ(xf.Name.get(), "scroll");
  EXPECT_FLOAT_EQ(xf.Offset.vx, 0.5f);
  EXPECT_FLOAT_EQ(xf.Scale.vy, 2);
  EXPECT_EQ(xf.iMipMapBias, -2);

  TMInstanceDefHeader_t* inst = m.pInstances;
  ASSERT_EQ(inst->nGeoms, 2);
  EXPECT_EQ(inst->pNode.get()[0].nEndInstance, 2);
  EXPECT_EQ(inst->pInstanceIDs->nIDs, 2);
  EXPECT_EQ(inst->pInstanceIDs->pInstanceDefRef.get()[0], 1);
  EXPECT_EQ(inst->pDef.get()[1].idxMatrixRef, 6);
  EXPECT_FLOAT_EQ(inst->pSkeleton->pBones.get()[0].Pos.vz, 9);

  TMInstanceRegionHeader_t* ri = m.pInstanceRegionHeader;
  ASSERT_EQ(ri->nLODS, 1);
  EXPECT_EQ(ri->pLODRefs->nRefs[2], 1);
  // The reference was written as {1, 3}, and its second number is the instance index.
  EXPECT_EQ(ri->pLODRefs->pInstanceRefs[2]->idxInstance, 3);
  EXPECT_EQ(ri->pLODRefs->pInstanceRefs[0].raw, 0u);
  ASSERT_EQ(ri->nRegions, 1);
  EXPECT_EQ(ri->pRegion[0]->nRefs, 2);
  EXPECT_EQ(ri->pRegion[0]->Junction[1].iBeginLodRefs, 1);

  EXPECT_EQ(m.pFadeInfoList[1].uFadeFar, 300);
  ASSERT_EQ(m.pDebugInfo->uGeomInfoCount, 2u);
  EXPECT_STREQ(m.pDebugInfo->pGeomInfoList.get()[1].strName, "target");
  EXPECT_EQ(m.pDebugInfo->pGeomInfoList.get()[1].uFadeGroup, 7u);
  EXPECT_STREQ(m.pDebugInfo->pFadeGroupsList->strFadeGroupName, "close");

  auto* anims = static_cast<TMMorphAnimHeader_t*>(TMModelResGetChunk(h, TMChunkId("MAnm"), nullptr));
  ASSERT_NE(anims, nullptr);
  ASSERT_EQ(anims->nAnims, 1u);
  ASSERT_EQ(anims->pAnims[0]->nFrames, 2u);
  // The second frame holds {1, 2048} and {0, 1024}. Reading its first weight as 2048 shows that
  // the frame pointer did not land in the shorter first frame.
  EXPECT_EQ(anims->pAnims[0]->pFrames[1]->nActiveTargets, 2u);
  EXPECT_EQ(anims->pAnims[0]->pFrames[1]->Targets[0].Weight, 2048);

  auto* loca = static_cast<u8*>(TMModelResGetChunk(h, TMChunkId("Loca"), nullptr));
  ASSERT_NE(loca, nullptr);
  EXPECT_EQ(std::memcmp(loca, src.Locators.data(), src.Locators.size()), 0);
}

// The list and the swapped channels draw the triangle the writer was given.
TEST_F(TmTest, GeometryDrawsThroughTheGraphicsLibrary) {
  Model src;
  // Four fraction bits store the coordinate 1 as 16. The format set below must carry the same
  // fraction, or the vertices would not come out at 1.
  src.Geoms.push_back(Triangle(GX_S16, 4));
  TMHeader_t* h = Load(src);
  TMModel_T m{};
  TMModelBindModelRes(&m, h);
  const TMGeom_T& g = m.pGeometry->pGeom.get()[0];
  const TMChannel_T& c = m.pGeometry->pChannels.get()[g.iChannel];
  void* fifo = MemHAllocMem(MEM_HEAP_MAIN, 0x10000, MEM_FLAG_ALIGN32, 0);
  GXInit(fifo, 0x10000);
  auto& rec = plat::gx::DefaultRecorder();
  // The recorder is shared by the whole test program, so recording is turned on for this test and
  // turned off and emptied again at its end.
  rec.recordDraws = true;
  rec.draws.clear();
  // With identity projection and model view, clip coordinates equal the model's own positions and
  // can be compared directly.
  f32 id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  GXSetProjection(id, GX_ORTHOGRAPHIC);
  f32 mv[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  GXLoadPosMtxImm(mv, GX_PNMTX0);
  GXSetCurrentMtx(GX_PNMTX0);
  GXClearVtxDesc();
  // The display list refers to vertices by index. Descriptor, format and array must therefore be
  // set from the channel before the list is called.
  GXSetVtxDesc(GXAttr(c.Attr), GXAttrType(c.Descriptor()));
  GXSetVtxAttrFmt(GX_VTXFMT0, GXAttr(c.Attr), GXCompCnt(c.Cnt), GXCompType(c.Type), c.Frac);
  GXSetArray(GXAttr(c.Attr), c.pData.get(), c.Stride);
  // The size of a list is counted in blocks of 32 bytes, while the call takes bytes.
  GXCallDisplayList(g.pDisplayList.get(), g.dlSize * 32u);
  ASSERT_EQ(rec.draws.size(), 1u);
  ASSERT_EQ(rec.draws[0].vertices.size(), 3u);
  EXPECT_FLOAT_EQ(rec.draws[0].vertices[1].clip[0], 1);
  EXPECT_FLOAT_EQ(rec.draws[0].vertices[2].clip[1], 1);
  // The entire list was understood, up to the end of its last 32-byte block.
  EXPECT_EQ(GXGetStats().unknownCommands, 0u);
  rec.recordDraws = false;
  rec.draws.clear();
}

// Each case adds chunks to a model with one good material list, relocates it and looks up one id.
// The material list must still be usable afterwards, which shows that a disabled chunk does not
// affect its neighbours.
TEST_F(TmTest, RelocationRules) {
  struct Case {
    const char* what;
    std::vector<tmodel::Chunk> extra;
    u32 id;
    bool found;       // GetChunk finds a body
    u8 firstByte;     // of the body found
  };
  // An extra chunk gives id, version and body. The Skel body holds just two words, 1 and 0, and
  // ends before the record does; the Info body "ab" has no terminating zero within its two bytes.
  const Case cases[] = {
      {"unregistered id is disabled", {{"Zzzz", 0, {9}}}, TMChunkId("Zzzz"), false, 0},
      {"a geometry of version 1 is disabled", {{"Geom", 1, std::vector<u8>(24, 0)}}, kGeom, false, 0},
      {"an empty chunk yields the next one of that id",
       {{"Info", 1, {}}, {"Info", 1, {'b', 0}}}, TMChunkId("Info"), true, 'b'},
      {"a body shorter than its record is disabled", {{"Skel", 1, {0, 0, 0, 1, 0, 0, 0, 0}}}, TMChunkId("Skel"), false, 0},
      {"a name running past its body is disabled", {{"Info", 1, {'a', 'b'}}}, TMChunkId("Info"), false, 0},
  };
  for (const Case& c : cases) {
    Model m;
    // An Info chunk written for the model itself could be found in place of the extra ones that
    // two cases look for.
    m.Info.clear();
    m.Materials.push_back({"kept", "stock/OnePass", {}, {}});
    m.Extra = c.extra;
    TMHeader_t* h = Load(m);
    auto* body = static_cast<u8*>(TMModelResGetChunk(h, c.id, nullptr));
    EXPECT_EQ(body != nullptr, c.found) << c.what;
    if (body) {
      EXPECT_EQ(body[0], c.firstByte) << c.what;
    }
    // The other chunks stay usable.
    auto* mat = static_cast<TMMaterialDefList_T*>(TMModelResGetChunk(h, TMChunkId("Matl"), nullptr));
    ASSERT_NE(mat, nullptr) << c.what;
    EXPECT_STREQ(mat->pMaterialDefs->pName.get(), "kept") << c.what;
  }
}

TEST_F(TmTest, EmptyChunkKeepsItsOffsetAndMissesGiveTheListEnd) {
  Model m;
  // The model has nothing else, so the chunk list consists of this one header.
  m.Extra = {{"Info", 1, {}}};
  std::vector<u8> bytes;
  ASSERT_TRUE(tmodel::Build(m, &bytes, nullptr));
  // The chunk list of a built image starts at byte 16, and each header takes 16 bytes: the id at
  // 0, the body's offset at 4 and the relocated mark at 15.
  plat::put_be32(&bytes[16 + 4], 0x40);  // a stored offset in the empty chunk
  auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
  TMModelResRelocate(h, u32(bytes.size()));
  TMModelResChunkHdr_t* at = nullptr;
  EXPECT_EQ(TMModelResGetChunk(h, TMChunkId("Info"), &at), nullptr);
  auto* list = reinterpret_cast<TMModelResChunkHdr_t*>(reinterpret_cast<u8*>(h) + 16);
  EXPECT_EQ(at, list + 1);  // just past the last header
  // The value is still the plain offset, not an address, although the header is marked as done. An
  // empty chunk has no body to point to.
  EXPECT_EQ(list[0].pChunkData.raw, 0x40u);
  EXPECT_EQ(list[0].bRelocated, 1);
}

TEST_F(TmTest, SecondRelocationChangesNothing) {
  u32 size = 0;
  TMHeader_t* h = Load(EveryChunk(), &size);
  // Load has already relocated the image once, so this is the state the second call must leave
  // alone. Doing the work again would add the base address to pointers twice and swap words back.
  std::vector<u8> once(reinterpret_cast<u8*>(h), reinterpret_cast<u8*>(h) + size);
  TMModelResRelocate(h, size);
  EXPECT_EQ(std::memcmp(once.data(), h, size), 0);
}

// Offset 0 stands for an absent part. Adding the image's address to it would give a pointer to the
// file header, which readers would take for real data.
TEST_F(TmTest, NullOffsetsStayNull) {
  Model m;
  m.HasSkeleton = true;
  m.Skel.Bones = {{"root", {}, -1, 0, {}}};  // no scale
  m.HasDebugInfo = true;                     // no lists
  TMHeader_t* h = Load(m);
  TMModel_T model{};
  TMModelBindModelRes(&model, h);
  EXPECT_EQ(model.pSkeleton->pScale.raw, 0u);
  EXPECT_EQ(model.pSkeleton->NumBones, 1u);
  EXPECT_EQ(model.pDebugInfo->pGeomInfoList.raw, 0u);
}

TEST_F(TmTest, DebugListWithCountZeroIsCleared) {
  Model m;
  m.HasDebugInfo = true;
  m.DebugGeoms = {{"g", 1}};
  m.DebugFadeGroups = {"f"};
  std::vector<u8> bytes;
  ASSERT_TRUE(tmodel::Build(m, &bytes, nullptr));
  // The debug chunk is the first in the list, so its body's offset is the word at byte 20.
  const u32 body = plat::be32(&bytes[16 + 4]);
  plat::put_be32(&bytes[body + 4], 0);  // geometry names: offset kept, count 0
  auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
  TMModelResRelocate(h, u32(bytes.size()));
  auto* d = static_cast<TMDebugInfoHeader_t*>(TMModelResGetChunk(h, TMChunkId("DInf"), nullptr));
  ASSERT_NE(d, nullptr);
  // The offset was valid in the file, but a list without entries must read as absent. The fade
  // groups beside it keep their count.
  EXPECT_EQ(d->pGeomInfoList.raw, 0u);
  EXPECT_EQ(d->uGeomInfoCount, 0u);
  EXPECT_EQ(d->uFadeGroupsCount, 1u);
}

// Fractions 0 to 32 give 33 formats, and geometry 33 repeats fraction 0.
TEST_F(TmTest, ThirtyThreeFormatsLeaveTheLastUnclassified) {
  Model m;
  // Formats differ by the fraction bits of their positions; the first comes twice.
  for (u32 i = 0; i < 34; ++i) m.Geoms.push_back(Triangle(GX_S16, u8(i == 33 ? 0 : i)));
  TMHeader_t* h = Load(m);
  auto* geo = static_cast<TMGeometry_t*>(TMModelResGetChunk(h, kGeom, nullptr));
  ASSERT_EQ(geo->nGeom, 34u);
  // Classes are numbered from 1 in the order in which formats first appear, so geometry 0 gets 1
  // and geometry 31 gets 32.
  for (u32 i = 0; i < 32; ++i) EXPECT_EQ(geo->pGeom.get()[i].FmtAttribute, i + 1) << i;
  EXPECT_EQ(geo->pGeom.get()[32].FmtAttribute, 0);
  // A format already numbered is still recognised after 32 classes have been given out.
  EXPECT_EQ(geo->pGeom.get()[33].FmtAttribute, 1);  // same as the first
}

// Offsets, counts and lengths that reach past the image disable what they
// describe; the rest of the image stays usable.
TEST_F(TmTest, WhatLiesOutsideTheImageIsDisabled) {
  struct Case {
    const char* what;
    // Takes the image as built and the offset of its geometry body, and changes bytes before
    // relocation sees them.
    void (*damage)(std::vector<u8>& b, u32 geomBody);
    bool geomDrawn[2];  // after relocation: display list present
    u32 nGeom;
  };
  // The body holds the offset of the geometry records, their count at 4 and the channels' offset
  // at 8. A record takes 24 bytes, with its list size at 4, channel count at 16 and first channel
  // at 14. A list size of 0xFFFF blocks claims about 2 MB, and first channel 5 lies past an array
  // of two.
  const Case cases[] = {
      {"intact", [](std::vector<u8>&, u32) {}, {true, true}, 2},
      {"geometry count past the image", [](std::vector<u8>& b, u32 g) { plat::put_be32(&b[g + 4], 0x10000000); }, {false, false}, 0},
      {"display list past the image",
       [](std::vector<u8>& b, u32 g) { plat::put_be16(&b[plat::be32(&b[g]) + 4], 0xFFFF); }, {false, true}, 2},
      {"nine channels", [](std::vector<u8>& b, u32 g) { b[plat::be32(&b[g]) + 16] = 9; }, {false, true}, 2},
      {"channels past the array",
       [](std::vector<u8>& b, u32 g) { plat::put_be16(&b[plat::be32(&b[g]) + 24 + 14], 5); }, {true, false}, 2},
  };
  for (const Case& c : cases) {
    Model m;
    m.Geoms = {Triangle(), Triangle()};
    m.Materials.push_back({"still", "s", {}, {}});
    std::vector<u8> bytes;
    ASSERT_TRUE(tmodel::Build(m, &bytes, nullptr));
    u32 geomBody = 0;
    // The image has two chunks, geometry and materials. The search does not assume which comes
    // first.
    for (u32 i = 0; i < 2; ++i)
      if (plat::be32(&bytes[16 + 16 * i]) == kGeom) geomBody = plat::be32(&bytes[16 + 16 * i + 4]);
    c.damage(bytes, geomBody);
    auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
    TMModelResRelocate(h, u32(bytes.size()));
    auto* geo = static_cast<TMGeometry_t*>(TMModelResGetChunk(h, kGeom, nullptr));
    ASSERT_NE(geo, nullptr) << c.what;
    ASSERT_EQ(geo->nGeom, c.nGeom) << c.what;
    // When the count itself was damaged nGeom is 0, so no record is looked at.
    for (u32 i = 0; i < geo->nGeom; ++i) {
      const TMGeom_T& g = geo->pGeom.get()[i];
      EXPECT_EQ(g.pDisplayList.raw != 0, c.geomDrawn[i]) << c.what << " geometry " << i;
      if (!c.geomDrawn[i]) {
        // A geometry without a list must not offer channels either, since those may be the part
        // that was damaged.
        EXPECT_EQ(g.nChannels, 0) << c.what;
      }
    }
    EXPECT_NE(TMModelResGetChunk(h, TMChunkId("Matl"), nullptr), nullptr) << c.what;
  }
}

// The vertex format holds five bits of fraction, and the blend shifts by 27
// or 15 minus them: a channel giving more is disabled when loaded.
TEST_F(TmTest, ChannelFractionsTheVertexFormatCannotHoldAreDisabled) {
  // 31 is the largest value five bits hold and 32 the first beyond it. Cut to five bits, 32 would
  // pass as 0 and 240 as 16, so the whole byte has to be checked.
  for (u32 frac : {0u, 31u, 32u, 240u}) {
    Model m;
    m.Geoms = {Triangle(GX_S16, u8(frac))};
    m.Materials.push_back({"still", "s", {}, {}});
    std::vector<u8> bytes;
    ASSERT_TRUE(tmodel::Build(m, &bytes, nullptr));
    auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
    TMModelResRelocate(h, u32(bytes.size()));
    auto* geo = static_cast<TMGeometry_t*>(TMModelResGetChunk(h, kGeom, nullptr));
    ASSERT_NE(geo, nullptr);
    ASSERT_EQ(geo->nChannels, 1u);
    const TMChannel_T& c = geo->pChannels.get()[0];
    EXPECT_EQ(c.Frac, frac);
    // A channel counts as usable when it has data and all three vectors. Frac itself keeps the
    // value from the file in either case.
    EXPECT_EQ(c.pData.raw != 0 && c.nVectors == 3, frac <= 31) << "fraction " << frac;
  }
}

TEST_F(TmTest, DamagedImagesAreSafe) {
  std::vector<u8> good;
  ASSERT_TRUE(tmodel::Build(EveryChunk(), &good, nullptr));
  struct Case {
    const char* what;
    u32 size;  // 0: whole
    void (*damage)(std::vector<u8>& b);
    u32 chunksFound;  // of the chunk list after relocation
  };
  // Header bytes 8 and 9 hold the chunk count, 10 and 11 the list's offset, and 15 the relocated
  // mark. The first case keeps 16 + 16 * 17 = 288 bytes, which is the file header and the whole
  // list but no body. Changing byte 11 to 17 moves the list from 16 to an odd address.
  const Case cases[] = {
      {"cut after the chunk list", 16 + 16 * 17, nullptr, 17},
      {"chunk list past the end", 0, [](std::vector<u8>& b) { plat::put_be16(&b[10], 0xFFF0); }, 0},
      {"chunk count past the end", 0, [](std::vector<u8>& b) { plat::put_be16(&b[8], 0xFFFF); }, 0xFFFF},
      {"marked relocated in the file", 0, [](std::vector<u8>& b) { b[16 + 15] = 1; }, 17},
      {"header marked relocated in the file", 0, [](std::vector<u8>& b) { b[15] = 1; }, 17},
      {"header so marked with its list misaligned", 0, [](std::vector<u8>& b) { b[15] = 1, b[11] = 17; }, 0},
  };
  for (const Case& c : cases) {
    // Each case starts from its own copy, so damage does not add up.
    std::vector<u8> bytes = good;
    if (c.damage) c.damage(bytes);
    if (c.size) bytes.resize(c.size);
    auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
    TMModelResRelocate(h, u32(bytes.size()));
    EXPECT_EQ(h->bRelocated, 1) << c.what;
    if (h->NumChunks) {
      // Whatever count the file claims, the list that remains must end within the image: its
      // offset plus 16 bytes for each header.
      EXPECT_LE(u32(h->ChunkListOffset) + 16u * h->NumChunks, bytes.size()) << c.what;
    }
    // Every chunk found lies inside the image.
    TMModel_T m{};
    TMModelBindModelRes(&m, h);
    if (m.pGeometry)
      for (u32 i = 0; i < m.pGeometry->nGeom; ++i) {
        const TMGeom_T& g = m.pGeometry->pGeom.get()[i];
        if (g.pDisplayList) {
          // The end of the list, its address plus its blocks of 32 bytes, may not go past the end
          // of the image.
          EXPECT_LE(g.pDisplayList.raw + g.dlSize * 32u, reinterpret_cast<uintptr_t>(h) + bytes.size()) << c.what;
        }
      }
    if (c.chunksFound == 0) {
      EXPECT_EQ(h->NumChunks, 0) << c.what;
    }
    // Looks at the bytes as given to the loader, not at the relocated header, where the mark is 1
    // in every case.
    if (bytes[15] == 1 && h->NumChunks) {  // a file's own offsets are never handed out as addresses
      EXPECT_EQ(TMModelResGetChunk(h, kGeom, nullptr), nullptr) << c.what;
    }
  }
  // A chunk marked relocated in an image that is not is not trusted.
  std::vector<u8> marked = good;
  marked[16 + 15] = 1;
  auto* h = reinterpret_cast<TMHeader_t*>(InHeap(marked));
  TMModelResRelocate(h, u32(marked.size()));
  auto* first = reinterpret_cast<TMModelResChunkHdr_t*>(reinterpret_cast<u8*>(h) + 16);
  // The body's offset is cleared, so this chunk cannot be reached at all, neither at its stored
  // offset nor at an address made from it.
  EXPECT_EQ(first->pChunkData.raw, 0u);
}

TEST_F(TmTest, ChunkTableRefusesWhenFull) {
  // The table already in place is given up first, so that the small one can be made.
  TMModelShutdown();
  TMModelInit(16);  // room for the fifteen built-in types and one more
  EXPECT_EQ(TMModelResAddChunkType(TMChunkId("Loca"), nullptr, 0), 1u);
  EXPECT_EQ(TMModelResAddChunkType(TMChunkId("Xtra"), nullptr, 0), 0u);
  // A zero offset stays zero instead of becoming the base address; 0x20 with base 0x1000 becomes
  // 0x1020.
  EXPECT_EQ(TMModelResRelocatePtr(0, 0, 0x1000), 0u);
  EXPECT_EQ(TMModelResRelocatePtr(0x20, 0, 0x1000), 0x1020u);
}

TEST_F(TmTest, SharedChannelDataIsSwappedOnce) {
  Model m;
  m.Geoms = {Triangle(GX_S16, 0), Triangle(GX_S16, 0), Triangle(GX_S16, 0)};
  std::vector<u8> bytes;
  ASSERT_TRUE(tmodel::Build(m, &bytes, nullptr));
  // There are no materials, so geometry is the first chunk and its body's offset is at byte 20.
  // The channel array's offset is the word at 8 in that body.
  const u32 body = plat::be32(&bytes[16 + 4]);
  const u32 chans = plat::be32(&bytes[body + 8]);
  // Channel 1 shares channel 0's data; channel 2 overlaps it partly.
  plat::put_be32(&bytes[chans + 12], plat::be32(&bytes[chans]));
  // Channel records take 12 bytes and start with the data's offset. Two bytes further on is one
  // s16 into channel 0, so swapping this range as well would swap values a second time.
  plat::put_be32(&bytes[chans + 24], plat::be32(&bytes[chans]) + 2);
  auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
  TMModelResRelocate(h, u32(bytes.size()));
  auto* geo = static_cast<TMGeometry_t*>(TMModelResGetChunk(h, kGeom, nullptr));
  ASSERT_EQ(geo->nChannels, 3u);
  const TMChannel_T* ch = geo->pChannels.get();
  EXPECT_EQ(ch[1].pData.raw, ch[0].pData.raw);
  // The x of vertex 1 with no fraction bits. Swapped a second time on a little-endian host it
  // would read 256.
  EXPECT_EQ(reinterpret_cast<const s16*>(ch[1].pData.get())[3], 1);
  EXPECT_EQ(ch[2].pData.raw, 0u);
}

// A damaged image whose chunks overlap: the later relocation overwrites the
// earlier chunk's records, and a chunk that no longer holds together is
// disabled rather than handed to its readers.
TEST_F(TmTest, OverlappingChunksAreDisabled) {
  Model m;
  m.Geoms = {Triangle(), Triangle()};
  m.Materials.push_back({"m", "s", {}, {}});
  std::vector<u8> bytes;
  ASSERT_TRUE(tmodel::Build(m, &bytes, nullptr));
  u32 geomHdr = 0, matlHdr = 0;
  for (u32 i = 0; i < 2; ++i) {
    if (plat::be32(&bytes[16 + 16 * i]) == kGeom) geomHdr = 16 + 16 * i;
    if (plat::be32(&bytes[16 + 16 * i]) == TMChunkId("Matl")) matlHdr = 16 + 16 * i;
  }
  // The material list's body sits on the geometry body's count and channels.
  plat::put_be32(&bytes[matlHdr + 4], plat::be32(&bytes[geomHdr + 4]) + 4);
  auto* h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
  TMModelResRelocate(h, u32(bytes.size()));
  // The geometry chunk may be disabled or survive, and both are accepted. If it survives, a count
  // other than zero must come with a pointer.
  if (auto* geo = static_cast<TMGeometry_t*>(TMModelResGetChunk(h, kGeom, nullptr))) {
    EXPECT_TRUE(geo->nGeom == 0 || geo->pGeom.raw != 0);
    EXPECT_TRUE(geo->nChannels == 0 || geo->pChannels.raw != 0);
  }
  // Records may not lie in the header or the chunk list.
  Model one;
  one.Materials.push_back({"m", "s", {}, {}});
  ASSERT_TRUE(tmodel::Build(one, &bytes, nullptr));
  // Word 4 of the material body is the offset of its records. Offset 8 places them on the file
  // header, where the chunk count is stored.
  plat::put_be32(&bytes[plat::be32(&bytes[16 + 4]) + 4], 8);
  h = reinterpret_cast<TMHeader_t*>(InHeap(bytes));
  TMModelResRelocate(h, u32(bytes.size()));
  auto* mat = static_cast<TMMaterialDefList_T*>(TMModelResGetChunk(h, TMChunkId("Matl"), nullptr));
  ASSERT_NE(mat, nullptr);
  EXPECT_EQ(mat->nMaterialDefs, 0u);
  // The count at byte 8 is unchanged, so nothing was relocated on top of the header.
  EXPECT_EQ(h->NumChunks, 1);
}

}  // namespace
