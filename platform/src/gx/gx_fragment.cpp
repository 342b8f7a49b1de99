// Fragment-stage calls: kept in the fragment state that goes to the back end
// with every primitive.
#include <cstring>

#include "gx_local.h"

using namespace plat::gx;
using namespace plat::gx::internal;

namespace {
// Each call here stores its arguments in the one FragmentState inside the global State, which F()
// returns by reference, so a setting holds until a later call replaces it. A setter first passes
// Gate() and journals itself through GX_NOTE, then writes its fields. Ids that index an array are
// either checked and counted in stats.ignoredIds or masked to the array's size, and other values
// are cut to bytes or clamped. GXSetTevOp and GXSetTevDirect are shorthands that write nothing
// themselves and go through the other setters.
FragmentState& F() { return S().frag; }
// Stage and register ids past the hardware's are ignored and counted.
bool StageOk(u32 stage) {
  // Callers index stages[] with this id, so the test has to pass before they touch the array. The
  // parameter is unsigned, so a negative id arrives as a huge one and fails too.
  if (stage < GX_MAX_TEVSTAGE) return true;
  ++S().stats.ignoredIds;
  return false;
}
}  // namespace

void GXSetNumTevStages(u8 n) {
  Gate();
  GX_NOTE("GXSetNumTevStages %u", n);
  // At least one stage stays on and at most 16, so 0 becomes 1 and 20 becomes 16. MapInUse walks
  // this many entries of stages[].
  F().numTevStages = n < 1 ? 1 : (n > 16 ? 16 : n);
}

void GXSetTevOrder(GXTevStageID stage, GXTexCoordID coord, u32 map, GXChannelID color) {
  Gate();
  GX_NOTE("GXSetTevOrder %u %u %u %u", stage, coord, map, color);
  if (!StageOk(stage)) return;
  TevStage& st = F().stages[stage];
  st.texCoord = u8(coord);
  // An id of GX_MAX_TEXMAP or more is stored as the null map, including an id whose low byte names
  // a real map but which has a higher bit set.
  st.texMap = u8(map == GX_TEXMAP_NULL || map >= GX_MAX_TEXMAP ? GX_TEXMAP_NULL : map);
  // Only the low byte decides whether the id counts as a bad one: 0x102 is stored as null but not
  // counted, since its low byte 2 is a valid map.
  if (map != GX_TEXMAP_NULL && (map & 0xFF) >= GX_MAX_TEXMAP) ++S().stats.ignoredIds;
  st.channel = u8(color);
}

void GXSetTevOp(GXTevStageID stage, GXTevMode mode) {
  // Rows follow the order of GXTevMode and columns are the combiner inputs a, b, c, d, where the
  // result is d + (1 - c) * a + c * b. Modulate therefore gives texture * raster, and decal gives
  // (1 - TEXA) * raster + TEXA * texture.
  static const u8 kColor[5][4] = {
      {GX_CC_ZERO, GX_CC_TEXC, GX_CC_RASC, GX_CC_ZERO},   // modulate
      {GX_CC_RASC, GX_CC_TEXC, GX_CC_TEXA, GX_CC_ZERO},   // decal
      {GX_CC_RASC, GX_CC_ONE, GX_CC_TEXC, GX_CC_ZERO},    // blend
      {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_TEXC},   // replace
      {GX_CC_ZERO, GX_CC_ZERO, GX_CC_ZERO, GX_CC_RASC},   // pass colour
  };
  // Decal passes the raster alpha through because the texture's alpha already served as the colour
  // weight. Modulate and blend both multiply the two alphas.
  static const u8 kAlpha[5][4] = {
      {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO},
      {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA},
      {GX_CA_ZERO, GX_CA_TEXA, GX_CA_RASA, GX_CA_ZERO},
      {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_TEXA},
      {GX_CA_ZERO, GX_CA_ZERO, GX_CA_ZERO, GX_CA_RASA},
  };
  // This must come before the copies below, which would read past the five rows of the tables. An
  // unknown mode returns before any Gate() or journal line.
  if (mode > GX_PASSCLR) {
    ++S().stats.ignoredIds;
    return;
  }
  // Stage 0 reads the rasterised colour where later stages read the previous one.
  u8 c[4], a[4];
  // The rows are copied because the tables are shared constants and the next step may patch the
  // inputs.
  std::memcpy(c, kColor[mode], 4);
  std::memcpy(a, kAlpha[mode], 4);
  // Only raster inputs are swapped. Modulate on stage 1 becomes texture * previous result, while
  // replace has no raster input and reads the same on every stage.
  if (stage != GX_TEVSTAGE0) {
    for (u8& v : c) if (v == GX_CC_RASC) v = GX_CC_CPREV;
    for (u8& v : a) if (v == GX_CA_RASA) v = GX_CA_APREV;
  }
  // The four setters each gate, journal and check the stage themselves, so one call here leaves
  // four journal entries and a bad stage id is counted four times.
  GXSetTevColorIn(stage, GXTevColorArg(c[0]), GXTevColorArg(c[1]), GXTevColorArg(c[2]), GXTevColorArg(c[3]));
  GXSetTevAlphaIn(stage, GXTevAlphaArg(a[0]), GXTevAlphaArg(a[1]), GXTevAlphaArg(a[2]), GXTevAlphaArg(a[3]));
  // Plain addition with no bias, scale 1 and clamping, written to GX_TEVPREV, which is where a
  // following stage's CPREV and APREV inputs read from.
  GXSetTevColorOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
  GXSetTevAlphaOp(stage, GX_TEV_ADD, GX_TB_ZERO, GX_CS_SCALE_1, GX_TRUE, GX_TEVPREV);
}

void GXSetTevColorIn(GXTevStageID stage, GXTevColorArg a, GXTevColorArg b, GXTevColorArg c, GXTevColorArg d) {
  Gate();
  GX_NOTE("GXSetTevColorIn %u %u %u %u %u", stage, a, b, c, d);
  if (!StageOk(stage)) return;
  u8* in = F().stages[stage].colorIn;
  // A colour input has sixteen possible sources, so four bits are kept. Alpha inputs have eight
  // and keep three bits.
  in[0] = u8(a & 15), in[1] = u8(b & 15), in[2] = u8(c & 15), in[3] = u8(d & 15);
}
void GXSetTevAlphaIn(GXTevStageID stage, GXTevAlphaArg a, GXTevAlphaArg b, GXTevAlphaArg c, GXTevAlphaArg d) {
  Gate();
  GX_NOTE("GXSetTevAlphaIn %u %u %u %u %u", stage, a, b, c, d);
  if (!StageOk(stage)) return;
  u8* in = F().stages[stage].alphaIn;
  in[0] = u8(a & 7), in[1] = u8(b & 7), in[2] = u8(c & 7), in[3] = u8(d & 7);
}
void GXSetTevColorOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
  Gate();
  GX_NOTE("GXSetTevColorOp %u %u %u %u %u %u", stage, op, bias, scale, clamp, out);
  if (!StageOk(stage)) return;
  TevStage& st = F().stages[stage];
  // The clamp flag is stored as 0 or 1 whatever nonzero value came in. The recorder compares whole
  // states byte by byte, so two spellings of true would otherwise look like different states.
  st.colorOp = u8(op), st.colorBias = u8(bias), st.colorScale = u8(scale), st.colorClamp = clamp ? 1 : 0;
  // Two bits name one of the four registers GX_TEVPREV to GX_TEVREG2, the same range GXSetTevColor
  // accepts.
  st.colorOut = u8(out & 3);
}
void GXSetTevAlphaOp(GXTevStageID stage, GXTevOp op, GXTevBias bias, GXTevScale scale, GXBool clamp, GXTevRegID out) {
  Gate();
  GX_NOTE("GXSetTevAlphaOp %u %u %u %u %u %u", stage, op, bias, scale, clamp, out);
  if (!StageOk(stage)) return;
  TevStage& st = F().stages[stage];
  st.alphaOp = u8(op), st.alphaBias = u8(bias), st.alphaScale = u8(scale), st.alphaClamp = clamp ? 1 : 0;
  st.alphaOut = u8(out & 3);
}
void GXSetTevColor(GXTevRegID reg, GXColor c) {
  Gate();
  GX_NOTE("GXSetTevColor %u %02x%02x%02x%02x", reg, c.r, c.g, c.b, c.a);
  // The cast to void lets the count and the return share one statement in a function that returns
  // nothing.
  if (reg > GX_TEVREG2) return void(++S().stats.ignoredIds);
  // Registers hold signed 16-bit channels because GXSetTevColorS10 can store negative values and
  // values above 255. The bytes given here land in 0 to 255.
  F().tevRegs[reg] = {s16(c.r), s16(c.g), s16(c.b), s16(c.a)};
}
void GXSetTevColorS10(GXTevRegID reg, GXColorS10 c) {
  Gate();
  GX_NOTE("GXSetTevColorS10 %u %d %d %d %d", reg, c.r, c.g, c.b, c.a);
  if (reg > GX_TEVREG2) return void(++S().stats.ignoredIds);
  // Clips to the signed range -1024 to 1023, so 2000 is stored as 1023 and -3000 as -1024.
  auto clip = [](s16 v) { return s16(v < -1024 ? -1024 : (v > 1023 ? 1023 : v)); };
  F().tevRegs[reg] = {clip(c.r), clip(c.g), clip(c.b), clip(c.a)};
}
void GXSetTevKColor(GXTevKColorID id, GXColor c) {
  Gate();
  GX_NOTE("GXSetTevKColor %u %02x%02x%02x%02x", id, c.r, c.g, c.b, c.a);
  if (id > GX_KCOLOR3) return void(++S().stats.ignoredIds);
  F().kColors[id] = c;
}
void GXSetTevKColorSel(GXTevStageID stage, GXTevKColorSel sel) {
  Gate();
  GX_NOTE("GXSetTevKColorSel %u %u", stage, sel);
  if (StageOk(stage)) F().stages[stage].kColorSel = u8(sel);
}
void GXSetTevKAlphaSel(GXTevStageID stage, GXTevKAlphaSel sel) {
  Gate();
  GX_NOTE("GXSetTevKAlphaSel %u %u", stage, sel);
  if (StageOk(stage)) F().stages[stage].kAlphaSel = u8(sel);
}
void GXSetTevSwapMode(GXTevStageID stage, GXTevSwapSel rasSel, GXTevSwapSel texSel) {
  Gate();
  GX_NOTE("GXSetTevSwapMode %u %u %u", stage, rasSel, texSel);
  if (!StageOk(stage)) return;
  // Each selector picks one of the four tables that GXSetTevSwapModeTable fills, one for the
  // raster colour and one for the texture colour.
  F().stages[stage].rasSwap = u8(rasSel & 3);
  F().stages[stage].texSwap = u8(texSel & 3);
}
void GXSetTevSwapModeTable(GXTevSwapSel table, GXTevColorChan red, GXTevColorChan green, GXTevColorChan blue,
                           GXTevColorChan alpha) {
  Gate();
  GX_NOTE("GXSetTevSwapModeTable %u %u %u %u %u", table, red, green, blue, alpha);
  // The table id wraps instead of being refused, so 5 writes table 1 and no ignored id is counted.
  u8* t = F().swapTable[table & 3];
  t[0] = u8(red & 3), t[1] = u8(green & 3), t[2] = u8(blue & 3), t[3] = u8(alpha & 3);
}

void GXSetNumIndStages(u8 n) {
  Gate();
  GX_NOTE("GXSetNumIndStages %u", n);
  // Unlike the TEV stage count, zero is allowed here and leaves no indirect stage in use.
  F().numIndStages = n > 4 ? 4 : n;
}
void GXSetIndTexOrder(GXIndTexStageID stage, GXTexCoordID coord, GXTexMapID map) {
  Gate();
  GX_NOTE("GXSetIndTexOrder %u %u %u", stage, coord, map);
  if (stage > GX_INDTEXSTAGE3) return void(++S().stats.ignoredIds);
  F().indOrderCoord[stage] = u8(coord);
  // The map id is kept without a range check. MapInUse compares it with the map asked about for
  // the stages below numIndStages, so an id that names no map simply matches none.
  F().indOrderMap[stage] = u8(map);
}
void GXSetIndTexCoordScale(GXIndTexStageID stage, GXIndTexScale scaleS, GXIndTexScale scaleT) {
  Gate();
  GX_NOTE("GXSetIndTexCoordScale %u %u %u", stage, scaleS, scaleT);
  if (stage > GX_INDTEXSTAGE3) return void(++S().stats.ignoredIds);
  F().indScaleS[stage] = u8(scaleS);
  F().indScaleT[stage] = u8(scaleT);
}
void GXSetIndTexMtx(GXIndTexMtxID id, const f32 offset[2][3], s8 scaleExp) {
  Gate();
  GX_NOTE("GXSetIndTexMtx %u %g %g %g %g %g %g %d", id, offset[0][0], offset[0][1], offset[0][2], offset[1][0],
          offset[1][1], offset[1][2], scaleExp);
  // GX_ITM_0 to GX_ITM_2 become indices 0 to 2. The range is tested before subtracting because the
  // ids are unsigned; all others, GX_ITM_OFF among them, become 3 and are refused.
  u32 i = id >= GX_ITM_0 && id <= GX_ITM_2 ? id - GX_ITM_0 : 3;
  if (i > 2) return void(++S().stats.ignoredIds);
  // The size is taken from the destination, since an array parameter is really a pointer and its
  // sizeof would be that of a pointer.
  std::memcpy(F().indMtx[i], offset, sizeof F().indMtx[i]);
  F().indMtxExp[i] = scaleExp;
}
void GXSetTevIndirect(GXTevStageID stage, GXIndTexStageID indStage, GXIndTexFormat format, GXIndTexBiasSel bias,
                      GXIndTexMtxID mtx, GXIndTexWrap wrapS, GXIndTexWrap wrapT, GXBool addPrev, GXBool utcLod,
                      GXIndTexAlphaSel alphaSel) {
  Gate();
  GX_NOTE("GXSetTevIndirect %u %u %u %u %u %u %u %u %u %u", stage, indStage, format, bias, mtx, wrapS, wrapT, addPrev,
          utcLod, alphaSel);
  if (!StageOk(stage)) return;
  TevStage& st = F().stages[stage];
  st.indStage = u8(indStage & 3), st.indFormat = u8(format), st.indBias = u8(bias), st.indMtx = u8(mtx);
  st.indWrapS = u8(wrapS), st.indWrapT = u8(wrapT), st.indAddPrev = addPrev, st.indUtcLod = utcLod;
  st.indAlphaSel = u8(alphaSel);
}
void GXSetTevDirect(GXTevStageID stage) {
  // The journal shows this call as GXSetTevIndirect, and the gate and the stage check happen there
  // as well.
  GXSetTevIndirect(stage, GX_INDTEXSTAGE0, GX_ITF_8, GX_ITB_NONE, GX_ITM_OFF, GX_ITW_OFF, GX_ITW_OFF, GX_FALSE,
                   GX_FALSE, GX_ITBA_OFF);
}

void GXSetAlphaCompare(GXCompare comp0, u8 ref0, GXAlphaOp op, GXCompare comp1, u8 ref1) {
  Gate();
  GX_NOTE("GXSetAlphaCompare %u %u %u %u %u", comp0, ref0, op, comp1, ref1);
  FragmentState& f = F();
  // Three bits cover the eight compare functions and two bits the four ways to join the results of
  // the two tests.
  f.alphaComp0 = u8(comp0 & 7), f.alphaRef0 = ref0, f.alphaOp = u8(op & 3), f.alphaComp1 = u8(comp1 & 7);
  f.alphaRef1 = ref1;
}
void GXSetZMode(GXBool compareEnable, GXCompare func, GXBool updateEnable) {
  Gate();
  GX_NOTE("GXSetZMode %u %u %u", compareEnable, func, updateEnable);
  FragmentState& f = F();
  f.zEnable = compareEnable ? 1 : 0, f.zFunc = u8(func & 7), f.zUpdate = updateEnable ? 1 : 0;
}
void GXSetZCompLoc(GXBool beforeTex) {
  Gate();
  GX_NOTE("GXSetZCompLoc %u", beforeTex);
  F().zBeforeTex = beforeTex ? 1 : 0;
}
void GXSetBlendMode(GXBlendMode type, GXBlendFactor src, GXBlendFactor dst, GXLogicOp op) {
  Gate();
  GX_NOTE("GXSetBlendMode %u %u %u %u", type, src, dst, op);
  FragmentState& f = F();
  f.blendType = u8(type), f.blendSrc = u8(src), f.blendDst = u8(dst), f.logicOp = u8(op);
}
void GXSetColorUpdate(GXBool enable) {
  Gate();
  GX_NOTE("GXSetColorUpdate %u", enable);
  F().colorUpdate = enable ? 1 : 0;
}
void GXSetAlphaUpdate(GXBool enable) {
  Gate();
  GX_NOTE("GXSetAlphaUpdate %u", enable);
  F().alphaUpdate = enable ? 1 : 0;
}
void GXSetDstAlpha(GXBool enable, u8 alpha) {
  Gate();
  GX_NOTE("GXSetDstAlpha %u %u", enable, alpha);
  F().dstAlphaEnable = enable ? 1 : 0;
  F().dstAlpha = alpha;
}
void GXSetFog(GXFogType type, f32 startz, f32 endz, f32 nearz, f32 farz, GXColor color) {
  Gate();
  GX_NOTE("GXSetFog %u %g %g %g %g %02x%02x%02x", type, startz, endz, nearz, farz, color.r, color.g, color.b);
  FragmentState& f = F();
  // The distances are stored without checks, so equal start and end values or equal planes reach
  // the back end as they are.
  f.fogType = u8(type), f.fogStart = startz, f.fogEnd = endz, f.fogNear = nearz, f.fogFar = farz;
  f.fogColor = color;
}
void GXSetFogRangeAdj(GXBool enable, u16 center, const void* table) {
  Gate();
  GX_NOTE("GXSetFogRangeAdj %u %u", enable, center);
  (void)table;
}
void GXSetCullMode(GXCullMode mode) {
  Gate();
  GX_NOTE("GXSetCullMode %u", mode);
  F().cullMode = u8(mode & 3);
}
void GXSetDither(GXBool dither) {
  Gate();
  GX_NOTE("GXSetDither %u", dither);
  F().dither = dither ? 1 : 0;
}
void GXSetLineWidth(u8 width, u32 texOffsets) {
  Gate();
  GX_NOTE("GXSetLineWidth %u %u", width, texOffsets);
  F().lineWidth = width;
}
void GXSetPointSize(u8 size, u32 texOffsets) {
  Gate();
  GX_NOTE("GXSetPointSize %u %u", size, texOffsets);
  F().pointSize = size;
}
void GXSetCoPlanar(GXBool enable) {
  Gate();
  GX_NOTE("GXSetCoPlanar %u", enable);
}
