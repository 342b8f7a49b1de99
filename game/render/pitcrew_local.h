// The pit crew's and props' objects, their tables and the loaders' pieces
// that the pit actions and tests reach.
#pragma once
#include "Source/Common/tmrender/tmrender.h"
#include "game/render/motobj.h"
#include "game/render/pitcrew.h"
#include "platform/types.h"

constexpr u32 PIT_OBJTYPE_CREW = 6, PIT_OBJTYPE_PROP = 7;
constexpr u32 PIT_MAX_CREW_OBJS = 8, PIT_MAX_PROP_OBJS = 23;
constexpr u32 PIT_NUM_CREW = 7, PIT_NUM_PROPS = 17, PIT_NUM_ACTORS = 24;
constexpr f32 PIT_ROOT_SCALE = 6.5616803f;

constexpr u32 PIT_FUNC_DRAW = 3;  // after the sequence player's begin, end, process
// Whether both object types are this module's (a shared type may be taken).
u8 PitCrewOwnsObjTypes();
// Object flags.
constexpr u32 PITOBJ_ANIMATING = 0x01, PITOBJ_SHOWN = 0x02, PITOBJ_NEVERDRAWN = 0x04, PITOBJ_WAITSHOWN = 0x08,
              PITOBJ_SHADOW = 0x10, PITOBJ_NOSHADOW = 0x20;

// Crew and prop events (the sequence's opcodes set them, processing consumes them).
constexpr u32 PITEV_STOP = 0x1, PITEV_HIDE = 0x2, PITEV_SHOW = 0x4, PITEV_READY = 0x8, PITEV_NODE8 = 0x10,
              PITEV_NODE9 = 0x20, PITEV_NODE5 = 0x40, PITEV_RELEASED = 0x80, PITEV_LOOP0_ON = 0x100,
              PITEV_LOOP0_OFF = 0x200, PITEV_LOOP1_ON = 0x400, PITEV_LOOP1_OFF = 0x800, PITEV_LOOP2_ON = 0x1000,
              PITEV_LOOP2_OFF = 0x2000, PITEV_SHOT4 = 0x4000, PITEV_SHOT5 = 0x8000, PITEV_SHOT6 = 0x10000,
              PITEV_SHOT7 = 0x20000, PITEV_SHOT8 = 0x40000, PITEV_SHOT9 = 0x80000, PITEV_SHOT10 = 0x100000;

constexpr u32 PitTag(const char (&s)[5]) {
  return u32(u8(s[0])) << 24 | u32(u8(s[1])) << 16 | u32(u8(s[2])) << 8 | u8(s[3]);
}

// A crew member or prop: the motion object, its pit team and (props) its tag.
struct PitObj_t {
  MotObj_t Mot;
  u32 uTeam;
  u32 uTag;
};

struct CrewParm_t {
  u32 Tag;
  Vec3_t Pos;
  u32 Head;
  u32 Body;
  u32 Team;
};
struct PropParm_t {
  u32 Tag;
  Vec3_t Pos;
  u32 Model;
  u32 Skel;
  u32 Team;
  u32 Flags;
};
struct LLPropParm_t {
  u32 ModelIndex;
  u32 SkelIndex;
};
extern CrewParm_t _CrewParm[PIT_NUM_CREW];
extern PropParm_t _PropParm[PIT_NUM_PROPS];
extern const u32 _PitCrewHeads[4];
extern const u32 _PitCrewBodyShapes[3];
extern const u32 _LLPropModelResources[7];
extern const u32 _LLPropModelSkel[7];
extern const u32 _LLPropSkelResources[2];
// The texture the crew wears (set before the crew loads).
extern u32 PitCrew_uTexResID;

// The crew texture for a car type and variant number, each absent when the
// query gave nothing.
u32 _PitCrewTextureFor(bool haveType, u8 type, bool haveVariant, s32 variant);
// The texture by the player's car (its two database queries).
u32 _PitCrewGetTextureID();
// One RGB5A3 entry tinted by a colour (components 0-255).
u16 _LLPitCrewTint(u16 entry, const Vec4_t& colour);
// Tints entries first..first+count-1 of a palette of big-endian entries.
void _LLPitCrewSetTeamColor(u8* palette, u32 entries, u32 first, u32 count, const Vec4_t& colour);
// The crew texture's palettes 0-3 in the team's colours (only those present
// with 64 entries or more).
void _LLPitCrewRecolourTexture(void* texRes, u32 size, const MotObjColorInfo_t& colours);
// Wheel zone and tire-state index of a tire tag (LF, RF, LR, RR), by whether
// the pit row has inside pits; -1 for another tag.
s32 _PitPropWheelZone(u32 tag, bool insidePits);
s32 _PitPropTireStateIndex(u32 tag, bool insidePits);
// The bit of the car's tire-damage byte an old tire shows (never mirrored).
s32 _PitPropDamageBit(u32 tag);
bool _PitPropIsNewTire(u32 tag);
bool _PitPropIsOldTire(u32 tag);
// The variant a hand-item or eyewear node takes for an argument.
u8 _PitCrewItemVariant(u32 arg);
u8 _PitCrewEyeVariant(u32 arg);

// The loaders (the pit crew's resources in the character file).
u32 LLPitCrewInit(const MotObjColorInfo_t* colours);
void LLPitCrewShutdown();
u32 LLPropInit();
void LLPropShutdown();
u8 LLPitCrewIsLoaded();
u8 LLPropIsLoaded();

// The object functions (list functions 0-3).
s32 _PitCrewBeginAnim(ObjHdr_t* obj, s32 ticks);
s32 _PitCrewEndAnim(ObjHdr_t* obj, s32 ticks);
s32 _PitCrewProcessAnim(ObjHdr_t* obj, s32 ticks);
s32 _PitCrewDraw(ObjHdr_t* obj, s32 ticks);
s32 _PropProcessAnim(ObjHdr_t* obj, s32 ticks);
s32 _PropDraw(ObjHdr_t* obj, s32 ticks);
// Whether an object draws (flags and tag).
bool _PitCrewShows(const PitObj_t* o);
bool _PropShows(const PitObj_t* o);

// The race girl of the victory lane: her model and texture ids and the
// victory lane's character skeleton come from the victory lane.
struct LLRaceGirlInitParm_t {
  u32 ModelId;
  u32 TextureId;
};
u32 LLRaceGirlInit(const LLRaceGirlInitParm_t* parm, CharSkel_t* skeleton);
void LLRaceGirlShutdown();
void LLRaceGirlObjAdd(LLMotObjDef_t* def);
void LLRaceGirlObjDel(LLMotObjDef_t* def);
void LLRaceGirlDraw(LLMotObjDef_t* def);
u8 LLRaceGirlIsLoaded();
