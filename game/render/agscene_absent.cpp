// The autograph scene's figures are not built yet: their models, textures
// and drawing answer from this table. Adds make skeleton-only motion objects
// on the crowd and prop skeletons, so the crowd animates; draws draw nothing.
#include "Source/Common/absent/absent.h"
#include "game/render/aggarage.h"
#include "game/render/agscene_ll.h"

namespace {
// Answers the calls of agscene_ll.h for the fans and the garage. Init, shutdown and draw calls go
// by name through one shared table, so each name passed to Call below needs its row here, with its
// kind and the figure it belongs to. Adds and deletes bypass the table and work on motion objects,
// which take their skeleton from the scene's resource arrays at the moment of the add.
constexpr AbsentCallT kCalls[] = {
    {"LLVLFemaleFanInit", ABSENT_INIT, "LLVLFemaleFan"},
    {"LLVLFemaleFanShutdown", ABSENT_SHUTDOWN, "LLVLFemaleFan"},
    {"LLVLMaleFanInit", ABSENT_INIT, "LLVLMaleFan"},
    {"LLVLMaleFanShutdown", ABSENT_SHUTDOWN, "LLVLMaleFan"},
    {"LLVLFemaleFanDraw", ABSENT_FREE, "LLVLFemaleFan"},
    {"LLVLMaleFanDraw", ABSENT_FREE, "LLVLMaleFan"},
    {"LLAutograph_GarageSceneInit", ABSENT_INIT, "LLAutographGarage"},
    {"LLAutograph_GarageSceneShutdown", ABSENT_SHUTDOWN, "LLAutographGarage"},
    {"LLAutographGarage_AnimObjDraw", ABSENT_FREE, "LLAutographGarage"},
};
AbsentTableC g_absent(8, "Race presentation", "game/render", kCalls);

// The parameters start zeroed, so the object gets only a scale and a skeleton. A null skeleton is
// passed on as it is.
void AddOn(LLMotObjDef_t* d, CharSkel_t* skel) {
  LLMotObjParm_t p{};
  p.Scale = 6.5616803f;
  p.pSkel = skel;
  LLMotObjAdd(d, &p);
}
}  // namespace

void LLVLFemaleFanInit() { g_absent.Call("LLVLFemaleFanInit"); }
void LLVLFemaleFanShutdown() { g_absent.Call("LLVLFemaleFanShutdown"); }
void LLVLMaleFanInit() { g_absent.Call("LLVLMaleFanInit"); }
void LLVLMaleFanShutdown() { g_absent.Call("LLVLMaleFanShutdown"); }
void LLVLFemaleFanObjAdd(LLMotObjDef_t* d) { AddOn(d, _AutographGarage_pCrowdSkelRes[1]); }
void LLVLMaleFanObjAdd(LLMotObjDef_t* d) { AddOn(d, _AutographGarage_pCrowdSkelRes[0]); }
void LLVLFemaleFanObjDel(LLMotObjDef_t* d) { LLMotObjDel(d); }
void LLVLMaleFanObjDel(LLMotObjDef_t* d) { LLMotObjDel(d); }
void LLVLFemaleFanDraw(LLMotObjDef_t*, const LLVLFemaleFanAddParm_t*) { g_absent.Call("LLVLFemaleFanDraw"); }
void LLVLMaleFanDraw(LLMotObjDef_t*, const LLVLMaleFanAddParm_t*) { g_absent.Call("LLVLMaleFanDraw"); }
void LLAutograph_GarageSceneInit() { g_absent.Call("LLAutograph_GarageSceneInit"); }
void LLAutograph_GarageSceneShutdown() { g_absent.Call("LLAutograph_GarageSceneShutdown"); }
void LLAutograph_GarageSceneRender() {}
void LLAutographGarage_AnimObjAdd(LLMotObjDef_t* d, const AutographPropParm_t* p) {
  // The null test comes first, and an index of 2 or more gives a null skeleton instead of reading
  // past the two-entry array. The object is added either way.
  AddOn(d, p && p->uSkelIndex < 2 ? _AutographGarage_pPropSkelRes[p->uSkelIndex] : nullptr);
}
void LLAutographGarage_AnimObjDel(LLMotObjDef_t* d) { LLMotObjDel(d); }
void LLAutographGarage_AnimObjDraw(LLMotObjDef_t*) { g_absent.Call("LLAutographGarage_AnimObjDraw"); }
