// Particle library: particle systems as engine objects in one list, pools of
// identical systems, emitters, collision shapes, colour ramps and the
// parameter-file loader. The library simulates; its owner draws.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/vector/vector.h"
#include "platform/types.h"

struct AnimTexObj_t;

enum PControllerTypeT : u32 { PCT_SELF = 0, PCT_EXT_VEHICLE_THROTTLE = 1, PCT_EXT_VEHICLE_DAMAGE = 2 };
enum PSelfTermTypeT : u32 { PTERM_NONE = 0, PTERM_TIMED = 1, PTERM_EMISSION = 2 };
enum PMotionTypeT : u32 { PMT_SOLID = 0, PMT_GAS = 1 };
enum PRenderTypeT : u32 { PRT_POINT = 0, PRT_BITMAP = 1 };
enum PBlendTypeT : u32 { PBT_ALPHA = 0, PBT_ADDITIVE = 1, PBT_BLEND = 2 };
enum PEmitterTypeT : u32 { PET_POINT = 0, PET_DIRECTED = 1, PET_CONE = 2, PET_LINESEG = 3, PET_NUM_TYPES = 4 };
enum PCollisionTypeT : u32 { PCOL_NONE = 0, PCOL_GROUNDPLANE = 1, PCOL_PLANE = 2 };
enum ColorInterpTypeT : u32 { COLOR_INTERP_NONE = 0, COLOR_INTERP_LINEAR = 1, COLOR_INTERP_SMOOTH = 2 };
enum partLibOrientT : u32 { PLIB_SPACE_Y_UP = 0, PLIB_SPACE_Z_UP = 1 };
enum PartSysFunctionT : u32 { PSYS_FUNC_UPDATE = 0, PSYS_FUNC_DRAW = 1, PSYS_NUM_FUNCS = 2 };

constexpr u32 PSYS_MAX_POOL_SYSTEMS = 32;
// The most particles one system holds: the library's own capacity of a system
// is a u16, and a file's limit is held to the same range.
constexpr u32 PSYS_MAX_PARTICLE_LIMIT = 65535;
constexpr u32 PSYS_MAX_EXT_COL_NODES = 8;
constexpr u32 COLOR_RAMP_MAX_NODES = 32;
// A pool is named by its index in the pool manager's array.
using PPoolID = u16;
constexpr PPoolID PPOOL_NONE = 0xFFFF;

// ---- emitters, collision, ramps ------------------------------------------------------
struct PEmitPointTypeT {
  Vec3_t emitPos;
};
struct PEmitDirectedTypeT {
  Vec3_t emitPos;
  Vec3_t emitDir;
};
struct PEmitConeTypeT {
  Vec3_t emitPos;
  f32 spread;
};
struct PEmitLinesegTypeT {
  Vec3_t emitPoint1;
  Vec3_t emitPoint2;
  Vec3_t upVec;
  f32 axisMin;
  f32 axisMax;
  Vec3_t lineNorm;
  Vec3_t upNorm;
  f32 axisRange;
};
static_assert(sizeof(PEmitPointTypeT) == 12 && sizeof(PEmitDirectedTypeT) == 24 && sizeof(PEmitConeTypeT) == 16 &&
              sizeof(PEmitLinesegTypeT) == 72);
struct PColGroundPlaneTypeT {
  f32 planeHeight;
};
struct PColPlaneTypeT {
  Vec3_t planeNorm;
  Vec3_t planePoint;
  f32 planeConst;
};
union PColExtDataT {
  PColGroundPlaneTypeT groundData;
  struct {
    Vec4_t planeEq;
  } planeData;
};
struct PColExtNodeT {
  PCollisionTypeT colType;
  PColExtDataT colData;
};
struct ColorNodeT {
  f32 parm;
  Vec3_t color;
};
struct ColorRampT {
  u16 numColors;
  ColorInterpTypeT interpType;
  ColorNodeT* pColorList[COLOR_RAMP_MAX_NODES];
  ColorNodeT colorData[COLOR_RAMP_MAX_NODES];
};
struct ColorRampParmT {
  u16 numColors;
  u16 pad0;
  ColorInterpTypeT interpType;
  ColorNodeT colorArray[COLOR_RAMP_MAX_NODES];
};

// ---- particles and systems ---------------------------------------------------------------
struct ParticleT {
  Vec3_t pos[2];
  Vec3_t vel;
  Vec3_t fS;
  f32 size;
  f32 rollSpeed;
  u8 active;
  u8 uColorIndex;
  u16 startFrame;
  f32 fLifespan;
  u32 age;
  f32 fAgeTime;
  f32 percentLife;
  f32 diffuseScale;
  f32 currRoll;
};
using Particle = ParticleT;

struct ParticleSysObjT {
  ObjHdr_t header;
  char version[8];
  char name[32];
  u8 useLocalXform, useColorRamp, useRoll, useParticleLimit, useMotionBlur, diffusion, useFade, randEmitVel,
      useSpeedComp, useTexture;
  u16 motionBlurSamples;
  u16 playSpeed;
  u8 uExistPriority;
  u8 pad0;
  PControllerTypeT controllerType;
  PSelfTermTypeT termCond;
  f32 termVal;
  PMotionTypeT motionType;
  PRenderTypeT renderType;
  PBlendTypeT blendType;
  Vec3_t localTrans;
  Vec3_t localRot;
  Vec4_t color;
  ColorRampT* pColorRamp;
  f32 mass, bouyancy, gravMul;
  f32 rollStartRange, rollBaseSpeed, rollSpeedRange, sizeBase, sizeRange, particlesPerSec;
  u32 particleLimit;
  f32 speed, speedRange, motionBlurLength, motionSampleFade;
  f32 dPPS, minPPS, maxPPS, minSpeed, maxSpeed;
  u32 lifespanMin, lifespanMax;
  f32 diffusionGrowth, fadeIn, fadeOut;
  PEmitterTypeT emitterType;
  alignas(4) u8 emitterData[256];
  Vec3_t randEVVec;
  f32 speedCompCoef;
  PCollisionTypeT collisionType;
  alignas(4) u8 collisionData[128];
  f32 elasticity;
  char texName[32];
  AnimTexObj_t* pAnimDat;
  f32 oneOverMass;
  // run-time state
  u8 active;
  u8 poolMember;
  u8 hasParentXform;
  u8 numExtColNodes;
  PColExtNodeT extColNodes[PSYS_MAX_EXT_COL_NODES];
  PPoolID poolID;
  u8 bSpreadEmission;
  u8 uUserFlags;
  Mat_t localXform;
  Vec3_t emitterVel;
  f32 emitterSpeed;
  f32 xtraEmitAmt;
  f32 fAgeTime;
  const Mat_t* pParentXform;
  u32 numParticles;
  u32 maxNumParticles;
  ParticleT** pArray;
  ParticleT* pArrayMemBlock;
  Vec3_t LastEmitterPos;
};
struct ParticleSysParmT {
  ParticleSysObjT SysDef;
  ColorRampT colorRamp;
};
using ParticleSysParm_t = ParticleSysParmT;

using PartDrawFuncT = s32 (*)(ObjHdr_t* pObj, s32 arg);
struct PartSysInitParmsT {
  u32 ObjTypeID;
  u16 maxNumSystems;
  u16 maxNumPariclesPerSys;
  u16 updatesPerSecond;
  f32 accGrav;
  u8 usePoolHeap;
  u32 poolHeapSize;
  s32 iMaxNumPools;
  partLibOrientT orientType;
  PartDrawFuncT pDrawFunc;
  u8 bUsePriorities;
};
using ParticleSysInitParms = PartSysInitParmsT;

struct ParticlePoolT {
  u16 numSystems;
  ParticleSysObjT* psysList[PSYS_MAX_POOL_SYSTEMS];
  u16 numAvailable;
  u16 numBorrowed;
  ParticleSysParmT poolParm;
};
// The pools: iMaxNumPools of them, a registration byte each (1 = in use).
struct ParticlePoolManagerT {
  ParticlePoolT* pPoolArray;
  u8* pPoolReg;
  u16 numReg;
};

using PartCustomFuncT = void (*)(ParticleSysObjT* pSys, f32 dt);
using PartCustomCheckFuncT = void (*)(ParticleSysObjT* pSys);
struct partLibCustomBehavior_t {
  PartCustomFuncT* pGenNewFunc;
  PartCustomFuncT* pUpdateFunc;
  PartCustomCheckFuncT* pCheckLivesFunc;
  u16 uNum;
  u8 bEnabled;
};

// ---- library -------------------------------------------------------------------------
u32 ParticleLibInit(const PartSysInitParmsT* pParms);
void ParticleLibShutdown();
u8 ParticleLibIsInit();
ObjListHdr_t* ParticleLibGetSysList();
partLibOrientT ParticleLibGetOrientation();
f32 ParticleLibGetTickLengthSec();
u32 ParticleLibGetUpdatesPerSec();
f32 ParticleGetRandom();
u32 ParticleGetRandomInt(u32 n);
// Reseeds the library's stream (tests and replays).
void ParticleLibSeed(u32 seed);
void ParticleLibInitCustomBehavior(u16 uNum);
void ParticleLibShutdownCustomBehavior();
void ParticleLibCustomSetGenNewFunc(PartCustomFuncT Func, u16 uPoolID);
void ParticleLibCustomSetUpdateFunc(PartCustomFuncT Func, u16 uPoolID);
void ParticleLibCustomSetCheckLivesFunc(PartCustomCheckFuncT Func, u16 uPoolID);

// ---- systems ----------------------------------------------------------------------------
ObjHdr_t* ParticleObjAddSys(const ParticleSysParmT* pParms);
s32 ParticleObjUpdate(ObjHdr_t* pNode, s32 NumTicks);
void ParticleObjInitParms(ParticleSysObjT* pSys, const ParticleSysParmT* pParms);
void ParticleObjInitState(ParticleSysObjT* pSys);
void ParticleObjAttachTex(ParticleSysObjT* pSys, AnimTexObj_t* pTex);
void ParticleObjSetLocalMat(ParticleSysObjT* pSys, const Vec3_t* pPos, const Vec3_t* pRot);
void ParticleObjSystemPrioritySet(ParticleSysObjT* pSys, u8 uPriority);
// Generates k particles with the standard generator over a step of T seconds.
void ParticleObjGenerate(ParticleSysObjT* pSys, u32 k, f32 T);

// ---- pools ------------------------------------------------------------------------------
// PPOOL_NONE when no pool slot is free or not one system could be made.
PPoolID ParticlePoolCreate(u16 size, const ParticleSysParmT* pParms);
ParticleSysObjT* ParticlePoolBorrow(PPoolID id);
void ParticlePoolReturn(ParticleSysObjT* pSys);
void ParticlePoolResetAll(PPoolID id);
const ParticlePoolT* ParticlePoolGet(PPoolID id);

// ---- drawing support ----------------------------------------------------------------------
void PSysRenderCalcParticleColor(Vec4_t* pOut, ParticleSysObjT* pSys, ParticleT* pPart);
f32 PSysRenderCalcParticleScale(const ParticleSysObjT* pSys, const ParticleT* pPart);

// ---- emitters and collision ------------------------------------------------------------------
void EmitterInitParms(ParticleSysObjT* pSys, const ParticleSysObjT* pDef);
void EmitterPrecalcDependantVals(ParticleSysObjT* pSys);
void EmitterGetNewPos(Vec3_t* pOut, ParticleSysObjT* pSys);
void EmitterGetNewDir(Vec3_t* pOut, ParticleSysObjT* pSys);
void PsysColInitParms(ParticleSysObjT* pSys, const ParticleSysObjT* pDef);
void PsysColPrecalcDependantVals(ParticleSysObjT* pSys);
void PsysColCalcCollision(ParticleSysObjT* pSys, ParticleT* pPart);
// The new node's index; -1 when the system already holds 8.
s32 PsysColExtAdd(ParticleSysObjT* pSys, const PColExtNodeT* pNode);
void PsysColExtSet(ParticleSysObjT* pSys, const PColExtNodeT* pNode, u8 index);
void PsysColExtClearAll(ParticleSysObjT* pSys);

// ---- colour ramps ---------------------------------------------------------------------------
void ColorRampInit(ColorRampT* pRamp);
void ColorRampInitParms(ColorRampT* pRamp, const ColorRampParmT* pParms);
// The node's index; -1 when the ramp already holds 32 nodes.
s32 ColorRampInsertColor(ColorRampT* pRamp, f32 parm, const Vec3_t* pColor);
void ColorRampSetInterp(ColorRampT* pRamp, ColorInterpTypeT type);
ColorRampT* ColorRampCopy(const ColorRampT* pSrc, ColorRampT* pDst);
u32 ColorRampEval(const ColorRampT* pRamp, f32 parm, Vec3_t* pOut, u32 hint);

// An angle in units of 2^24 a turn, given as a float of those units: whole
// turns are dropped before the conversion, so any finite value converts (to
// the same angle as a plain conversion, where that one is defined); a value
// that is not finite gives 0.
AngleT ParticleAngle(f32 units);

// ---- parameter files ----------------------------------------------------------------------
// The file's multi-byte fields are little-endian whatever isLilEnd says (it
// describes the running machine). A file shorter than its layout reads zeros
// past its end; numColors over 32 is cut to 32. A file with a particle limit
// above PSYS_MAX_PARTICLE_LIMIT (when it uses one) or a value that is not a
// finite number in a float field is refused: the destination is left cleared,
// one line naming the file and the field goes to stderr, and the result is
// false (true when loaded).
constexpr char PARTICLE_PARM_VERSION[] = "1.0b";
bool ParticleParmLoad(ParticleSysParmT* pDest, const void* pFile, u32 Size, u8 isLilEnd);

// The field readers of the loader. Each copies one field at the cursor into
// host order and advances the cursor by the field's size in the file (256 for
// an emitter block, 128 for a collision block); bytes past the file read as
// zero. isLilEnd describes the running machine: copying as stored (set) or
// reversing (clear) both amount to a little-endian decode, which is done
// portably whatever it says.
struct PartReadCursorT {
  const u8* pData;
  u32 Size;
  u32 Offset;
};
void PartRead8(PartReadCursorT* pCursor, void* pDest, u8 isLilEnd);
void PartRead16(PartReadCursorT* pCursor, void* pDest, u8 isLilEnd);
// Any four-byte field: u32, f32 or an enumeration.
void PartRead32(PartReadCursorT* pCursor, void* pDest, u8 isLilEnd);
// Size bytes as stored (character fields).
void PartRead(PartReadCursorT* pCursor, void* pDest, u32 Size, u8 isLilEnd);
void PartReadVec3(PartReadCursorT* pCursor, Vec3_t* pDest, u8 isLilEnd);
void PartReadVec4(PartReadCursorT* pCursor, Vec4_t* pDest, u8 isLilEnd);
// The block of pDest->emitterType (or collisionType); other types leave it zero.
void PartReadEmitter(PartReadCursorT* pCursor, ParticleSysObjT* pDest, u8 isLilEnd);
void PartReadCollision(PartReadCursorT* pCursor, ParticleSysObjT* pDest, u8 isLilEnd);
