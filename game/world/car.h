// Cars: the car records of a race, their creation, starting positions,
// setups and the small per-car queries.
//
// A car's identity everywhere in the race is its car index, the position of
// its record in `cars`. The records and every sub-record array live in the
// main heap, so a 4-byte car slot of a saved record holds a real address.
#pragma once
#include "Source/Common/maths/maths.h"
#include "Source/Common/vector/vector.h"
#include "game/world/physobj.h"
#include "platform/types.h"

struct CarSetup_t;
struct CarTire_t;
struct CarPhysics_t;
struct CarModMom_t;
struct CarDamage_t;
struct CarBodyDamage_t;
struct CarParticle_t;
struct CarTrackLoc_t;
struct TrackShadowInfo_t;
struct ColConvexHull_t;
struct AILine_t;

inline constexpr s32 CAR_MAX = 44;         // records, the last for the pace car
inline constexpr s32 CAR_PACE_STALL = 43;  // the pace car's pit stall
inline constexpr s32 CAR_NUM_MODELS = 17;  // car models with their own tables
inline constexpr s32 CAR_FLYING_PARTS = 21;

// Player index values.
inline constexpr s8 CAR_PLAYER_NONE = -2;  // slot not in the race
inline constexpr s8 CAR_PLAYER_AI = -1;    // computer-driven, pace car included

// Info car type values.
inline constexpr s32 CAR_TYPE_CUSTOM = 3;
inline constexpr s32 CAR_TYPE_PACE = 4;

// The setup as the database stores it.
struct DefaultCarSetupT {
  s32 iTransmission;      // 1 manual
  s32 iRearAero;
  f32 fFrontAero;         // 60.0 .. 85.5
  s32 iFrontDamperPct;
  s32 iRearDamperPct;
  s32 iFrontSpringPct;    // 50 = base
  s32 iRearSpringPct;
  s32 iFrontAntiRoll;     // 0..10
  s32 iRearAntiRoll;
  f32 fWedgeTurns;
  f32 fTirePressure;      // psi
  s32 iGearSet;           // -1 (low byte) = the player's own ratios
  f32 afGearRatios[5];    // gears 1..4, final drive
  f32 fFuelCellSize;
};

struct CarInfo_t {
  DefaultCarSetupT setup;
  s32 iDriverId;          // -1 unset
  s32 iCarId;
  u8 aColors[6];          // primary r g b, secondary r g b
  s8 aFlyingParts[CAR_FLYING_PARTS];
  char szFirstName[15];
  char szLastName[15];
  char szNumber[5];
  char szCarName[42];
  s32 iCarType;           // 3 custom, 4 pace car
  u8 uSkin;
  u8 uContact;            // takes part in car-to-car contact
  u8 uDamageAllowed;
  u16 uNumberId;
  u16 uPortraitId;
};

struct CarInput_t {
  f32 fThrottle;
  f32 fBrake;
  f32 fSteering;
  s32 iGear;
};

struct CarRaceLogic_t {
  f32 fPracticePitThreshold;
  f32 fPitExitTime;
};

struct CarPlayerInfo_t {
  u8 aFlags[4];
  f32 afTimers[2];
};

// The AI driver's per-car data. The AI owns its layout; this part of the
// race world writes only the fields named here.
struct CarAI_t {
  AILine_t* pRefLine;
  AILine_t* pCurLine;
  s32 iLineType;          // 20 none
  u8 uLineSubIndex;
  f32 fTargetSpeed;       // ft/s
  f32 fTopSpeed;
  f32 fSteering;
  // Inside apron, outside apron, inside wall, outside wall (ft) at the car's
  // reference-line point, kept by PtkGetAIReferenceInOuts.
  f32 afRefInOuts[4];
  Vec4_t vStartPos;
  s32 iMotionModel;       // 1 moved along a spline
  u8 uPitStatus;
  f32 fPitCrewSpeed;
  f32 fPitCrewSkill;
  u8 aStatus[4];          // the last blocks limited repairs
  s32 iSoundSection;      // -1 none; the race monitor keeps both
  s32 iPrevSoundSection;
};

// The car renderer's state; this part writes only the wheel spins, two
// flag bits and the roof flaps.
struct CarRender_t {
  f32 afWheelSpin[4];     // degrees
  u32 uFlags;             // bit 0 second roof flap open, bit 1 first
  f32 afRoofFlap[2];      // degrees: second flap, first flap
  u32 uInView;            // nonzero while the renderer draws the car
  u32 uPaletteSlot;       // the paint's decal list index (65535 none); swapped by the capture mode
  // The car renderer's own fields (game/render).
  f32 afEnvScroll[3];
  f32 fEnvScroll4;
  f32 afCoverage[4];      // per viewport
  u32 auVis[4];           // 3 visible, 0 not
  u32 auLod[4];           // 0 finest .. 4 not drawn
  u32 uMaxVis;
  u32 uBestLod;           // 5 when no viewport
  f32 fMaxCoverage;
  s16 sQuadShadowTex;     // -1 none
  s16 sCurveShadowTex;
  void* pBlendModel;      // null until assigned
  // Damaged-part lists: {zone, node, variant}.
  struct Part_t {
    u16 uZone;
    s8 cNode;
    s8 cVariant;
  };
  Part_t aBodyParts[11];
  Part_t aOpenParts[3];
  Part_t aTrunkParts[1];
  u8 uNumBodyParts, uNumOpenParts, uNumTrunkParts;
};

struct Car_t {
  PhysObj_t* pPhysObj;
  CarSetup_t* pSetup;
  CarInfo_t* pInfo;
  s32 iCarIndex;
  CarTire_t* pTires;             // four, in wheel order
  CarTrackLoc_t* pTrackLoc;
  CarDamage_t* pDamage;
  PhysBB_t* pBB;
  CarPhysics_t* pPhysics;
  s32 iRemote;                   // 0 in every offline race
  s32 iControllerKind;           // 0 computer, 1 local player
  s8 cPlayerIndex;               // -2 not racing, -1 computer, 0..3 player
  s16 sPaintTexId;
  s16 sDriverSpeechId;
  s16 sNameSpeechId;
  s16 sSponsorSpeechId;
  s16 sNumberSpeechId;
  CarAI_t ai;
  CarRaceLogic_t* pRaceLogic;
  CarRender_t render;
  s32 iPitRow;
  s32 iPitStall;
  s32 aiPitStop[2];
  u8 aPitFlags[5];
  f32 fFakeRevEndTime;
  CarModMom_t* pModMom;
  CarBodyDamage_t* pBodyDamage;
  CarPlayerInfo_t* pPlayerInfo;
  CarInput_t* pInput;
  CarParticle_t* pParticles;
  TrackShadowInfo_t* pTrackShadow;
  ColConvexHull_t* pCollider;
};

// ---- globals ---------------------------------------------------------------------------------
// The 44 records, in the main heap while the cars exist; null otherwise.
extern Car_t* cars;
extern Car_t* CarPace;
extern Car_t* CarLeader;
extern Car_t* gPlayerCars[4];
extern s32 _NumCars;
extern u8 _CarInit;


// ---- record (iteration and look-ups) ------------------------------------------------------------
// 1 when a local human drives the car: a player index 0..3 and not remote.
u8 CarIsHuman(const Car_t* car);
// The car's index in the car array, its driver id, rigid body and box.
inline s32 CarGetIndex(const Car_t* car) { return car->iCarIndex; }
s32 CarGetDriverId(const Car_t* car);
PhysObj_t* CarGetPhysObj(Car_t* car);
PhysBB_t* CarGetBoundingBox(Car_t* car);
// The first car, or null while the cars are not set up.
Car_t* GetFirstCar();
// The next car of the race, or null after the last one.
Car_t* GetNextCar(Car_t* car);
u8 CarIsActive();
// The physics summaries, indexed by car index.
CarPhysics_t* CarGetPhysics();
// The first racer with that driver id, or null.
Car_t* CarLookupCarByDriverID(s32 driverId);
// The car of a 4-byte car slot (its low-heap address), or null when the
// slot holds no car record.
Car_t* CarFromSlot(u32 slot);
// The 4-byte slot of a car.
u32 CarToSlot(const Car_t* car);

// ---- facts race control reads ----------------------------------------------------------------
// The car of an index (0..43), null when the cars are not set up; the car
// leading the race, null when none; a car's player index (-2 not racing, -1
// computer, 0..3 local player) and type (4 the pace car).
// Inline: the race loop asks it some twenty million times a race.
inline Car_t* CarGetByIndex(s32 index) {
  if (!cars || index < 0 || index >= CAR_MAX) return nullptr;
  return &cars[index];
}
Car_t* CarGetLeader();
s32 CarGetPlayerIndex(const Car_t* car);
s32 CarGetType(const Car_t* car);
// The body's velocity (feet per tick) and forward axis, and whether the
// car is in reverse gear; 0 when the car has no body.
u8 CarGetMotion(const Car_t* car, f32 velocity[3], f32 forward[3], u8* reverse);
// True when the car is driven from another machine.
u8 CarIsRemote(const Car_t* car);
// The body's position (feet); 0 when the car has no body.
inline u8 CarGetPosition(const Car_t* car, f32 position[3]) {
  if (!car || !car->pPhysObj) return 0;
  position[0] = car->pPhysObj->vPosition.vx;
  position[1] = car->pPhysObj->vPosition.vy;
  position[2] = car->pPhysObj->vPosition.vz;
  return 1;
}
// When the car is locked in a draft, 1 and the index of the car it follows.
u8 CarGetDraftLock(const Car_t* car, s32* leader);
// What the race monitor's yellow-flag check reads of a car: engine, tires,
// heading and motion against its reference line, and its AI line.
struct CarYellowFacts_t {
  f32 engineHealth;
  u8 engineRunning;
  u8 flatTireBits;
  u8 anyTireLoaded;
  u8 parked;              // AI motion model 1
  f32 forwardDotTangent;  // forward axis . reference tangent
  f32 motionDotTangent;   // velocity direction . reference tangent
  u8 onPitEntryLine;
  u8 crawlLineCheck;      // line type 1 or none, at a location of line type 1
  f32 aiTargetSpeed;      // ft/s
};
// 0 when the car has no such facts (not created).
u8 CarGetYellowFacts(const Car_t* car, CarYellowFacts_t* facts);
// Where a car is against its AI lines, for the race monitor's quarter-rate
// work: the surface under its first tire, its heading and its current AI
// line's direction (24-bit angles), that line's tangent and lateral axis,
// and whether it is drawn in a visible track slice.
struct CarLineFacts_t {
  s32 surface;
  s32 heading;
  s32 lineHeading;
  f32 tangent[2];
  f32 lateral[2];
  u8 visible;
};
// 0 when the car has no such facts (not created).
u8 CarGetLineFacts(const Car_t* car, CarLineFacts_t* facts);

// ---- creation ----------------------------------------------------------------------------------
// Starts car physics.
void CarPhysInit();
// Stops car physics (does nothing).
void CarPhysShutdown();
// Puts the counters that run on across races back to a new process's values
// (a new game run in the same process).
void CarPhysResetRunCounters();
// Does nothing.
void CarOffsetInit();
// Does nothing.
void CarOffsetShutdown();
// Clears the hanging-part animation state of all cars.
void CarAnimInit();
// Clears all cars' hanging-part state.
void CarAnimShutdown();
// Creates every car of the race from the database; on a failed allocation
// the cars stay inactive.
void CarInit();
// Frees every car record.
void CarShutdown();
void CarInitSimulation();
void CarShutdownSimulation();
// Allocates and links the records (false when memory ran out).
bool _CarAlloc(s32 n);
void CarFree(s32 n);
void _CarInitFromDB();
void _CarInitCarArray();
void _CarInitPlayerCars();
void _CarInitAICars();
void _CarInitPaceCar();
void _CarVerifyOwnershipAndControllership();
void _CarInitCustomSponsorSpchID(Car_t* car, s32 carId);
// Reads the info record, setup and upgrades of one car.
void CarInitInfo(Car_t* car);
void initPhysics(Car_t* car);
void PhysInitControls(CarInput_t* input);
// The race state each car gets when a session of that race type starts.
s32 getCarState(s32 raceType);
void swapPitInfo(Car_t* a, Car_t* b);
void setPlayerCars(Car_t* first);
Car_t* _CarSetPaceCar(s32 raceType);

// ---- starting positions ------------------------------------------------------------------------
void CarSetPreGreenPositions();
void CarSetPreRacePositions();
void CarSetPracticePositions();
void CarResetLocalPracticePositions();
void CarSetQualifyingPositions();
void CarSetChallengeDemoPositions();
void CarSetTutorialPositions();
void CarSetSpeedzoneDemoPositions();
void _CarSetStartingPosition(Car_t* car, s32 index, s32 type);
void _CarSetToStopToPitLine(Car_t* car);
void CarSnapToFastLine(Car_t* car, s32 fastLine);
void _CarSnapToPitBypassLine(Car_t* car);

// ---- setups and car configuration ---------------------------------------------------------------
void CarGetSetupFromDB(DefaultCarSetupT* setup, s8 series, u8 track, u8 source, s32 vehicleType, s32 player);
void CarSetSetupIntoDB(const DefaultCarSetupT* setup, s8 series, u8 track, s32 player);
void CarGetSetupGearRatios(DefaultCarSetupT* setup, s8 series, u8 track, s8 gearSet, s32 vehicleType, s32 player);
void _CarCreationQueryDbForGearRatios(DefaultCarSetupT* setup, s32 gearSet, s32 vehicleType);
void CarGetDefaultCarSetup(const Car_t* car, DefaultCarSetupT* setup);

namespace CarConfig {
enum SourceE : u8 { SOURCE_DEFAULT = 0, SOURCE_PLAYER = 1 };
struct TirePos_t {
  f32 x, y, z;
};
// Wheel centres of every model, tires 0..3, in the model's frame (y up).
extern const TirePos_t m_aTirePositions[CAR_NUM_MODELS][4];
// The player's transmission for source 1; 0 for any other source.
u8 GetTransmission(u8 source, s32 player);
// Stores the player's transmission; true when the statement succeeded.
bool SetTransmission(u8 transmission, s32 player);
s32 GetShapeIndex(s32 carModel);
// The model's four wheel centres; model 0's for a model without a table.
const TirePos_t* GetTirePositions(s32 carModel);
f32 GetSkidMarkWidth(s32 carModel);
}  // namespace CarConfig

// ---- qualifying and car queries ---------------------------------------------------------------
bool CarIsQualified(const Car_t* car);
f32 CarGetQualifyingTime(const Car_t* car);
void CarSetQualifyingTime(Car_t* car, f32 seconds);
// 0-based: drivers of the field with a better time, then equal times by driver id.
s32 CarGetQualifyingPosition(const Car_t* car);
const char* CarGetDriverFirstName(const Car_t* car);
const char* CarGetDriverLastName(const Car_t* car);
f32 CARGetSpeed(const Car_t* car);
// Stops the car: velocity, momentum and the speeds of the summary become 0.
void CARZeroSpeed(Car_t* car);
void CARSetOrientation(Car_t* car, const Orient3_t* angles);
void CarPointFromLocalToWorldSpace(Vec4_t* point, const Car_t* car);
void CarPointFromWorldToLocalSpace(Vec4_t* point, const Car_t* car);

// ---- player cars and stalls for the presentation ----------------------------------------------------
// The two team colours (three bytes each) of a local player's car; untouched when the car does not exist.
void CarGetPlayerTeamColors(s32 localPlayer, u8* colorA, u8* colorB);
// The pit stall of a car of the race; its own index before the cars exist.
s32 CarGetPitStall(s32 carIndex);
// The car of a local player, or null.
Car_t* CarGetPlayerCar(s32 localPlayer);

// ---- services of other race-world parts ------------------------------------------------------------
// One tick of every car's physics and controls.
void UpdateCars(s32 ticks);
// Turns the rendered wheels of a car by the ticks run.
void CarUpdateRenderWheels(Car_t* car, s32 ticks);

// Moves the hanging damaged parts, once per tick.
void CarAnimUpdate();
