// The victory lane: the short animated ceremony after a race. Whether it
// plays and which scenes it shows (up to three segments), the resource sets
// of its actors, the winner's car on the stage, its lights, music and skip
// button, and the stages of its flow group. The actors are vlcrew and
// vlprop, the camera and sequences vlanim.
#pragma once
#include "Source/Common/matrix/matrix.h"
#include "platform/types.h"

struct Car_t;
struct ObjListHdr_t;

// A four-character tag as the sequences store it ("CDRV" -> 0x43445256).
constexpr u32 VLTag(const char (&s)[5]) {
  return (u32(u8(s[0])) << 24) | (u32(u8(s[1])) << 16) | (u32(u8(s[2])) << 8) | u32(u8(s[3]));
}

constexpr u32 VL_NUM_SCENES = 24;
constexpr u32 VL_MAX_SEGMENTS = 3;
constexpr u32 VL_MAX_SCENE_CHOICES = 13;
constexpr u32 VL_NUM_TRIGGERS = 18;

// The scene of a segment and its sequence (its animation file is the next
// resource id).
struct VLSceneParm_t {
  u32 uSeqId;
  u32 uSeqBufSize;
  u8 bCarVisible;
  u8 bStageVisible;
  f32 fGroundOffset;
  f32 fShadowHeight;
};
extern const VLSceneParm_t _VL_aSceneParameters[VL_NUM_SCENES];

struct VLAnimDefs_t {
  u32 uCount;
  u32 aScenes[VL_MAX_SCENE_CHOICES];
};
extern const VLAnimDefs_t _VL_WinAnimDefs, _VL_LossHeroAnimDefs, _VL_LossNeutralAnimDefs, _VL_LossVillainAnimDefs,
    _VL_CloseLossAnimDefs, _VL_ConfrontAnimDefs, _VL_ChampAnimDefs;

enum VLTriggerKindE : s32 { VL_KIND_WIN = 0, VL_KIND_LOSS = 1, VL_KIND_CHAMPIONSHIP = 2, VL_KIND_CONFRONT = 3 };

struct VLTrigger_t {
  u8 bEnabled;
  s32 iGameMode;
  s32 iSeries;  // -1 any
  s32 iKind;
  u32 uPosLow, uPosHigh;
  u8 uPctLow, uPctHigh;
  u8 bHeroVillainTest;
  s32 iHvVLow, iHvVHigh;
  u8 bRivalTest;
  u8 uRivalThreshold;
  s32 iChance;  // percent
  const VLAnimDefs_t* pList;
};
// 18 records and a disabled one that closes the table.
extern const VLTrigger_t _VL_Triggers[VL_NUM_TRIGGERS + 1];

// What the choice of segments reads of the race, gathered once.
struct VLChoiceIn_t {
  s32 iGameMode;
  s32 iSeries;
  u32 uFinish;      // player 0's place, 0 = first
  u32 uPercentile;  // finish x 100 / racers
  s32 iHeroVillain;
  u8 bPlayerWon;
  u8 bPlayerLost;
  u8 bChampionship;
  u8 bOnline;
};
// The draws and the rival search the choice makes (the game's: Rand32 and
// the stored query of rivals; a test's fakes).
struct VLChoiceEnv_t {
  s32 (*Rand)(s32 n);
  // The rival found with that threshold (a driver id), -1 when none.
  s32 (*FindRival)(u8 threshold);
};
struct VLChoiceOut_t {
  u32 aScenes[VL_MAX_SEGMENTS];
  u32 uNumSegments;
  s32 iRival;  // -1 none
  u8 bConfront;
};
// Runs the trigger table over the race's facts.
void VLChooseSegments(const VLChoiceIn_t& in, const VLChoiceEnv_t& env, VLChoiceOut_t* out);
// The rival threshold a trigger's value gives: (100 - value) / 2.
u8 VLRivalThreshold(u8 value);
// One rival out of the listed drivers: a random pick, else the first listed
// who races; -1 for an empty list or none racing (no draw for an empty list).
s32 VLPickRival(const s32* drivers, u32 n, s32 (*rand)(s32), u8 (*races)(s32 driver));

// ---- resource sets -----------------------------------------------------------------
// The created driver's looks as the create-a-driver module gives them.
struct VLCreatedLooks_t {
  u32 uModel;  // its own model, 759 + head
  u8 uFace, uHead, uBody, uHat, uShades, uUniform;
};
// A character's set: skeleton, model, head texture, uniform texture.
struct VLCharSet_t {
  u32 uSkel, uModel, uHead, uUniform;
};
VLCharSet_t VLSetOf(u32 v);
constexpr u32 VL_SET_FIRST = 782;
constexpr u32 VL_GENERIC_OTHER_SET = 38;   // 972..975
constexpr u32 VL_GENERIC_RIVAL_SET = 39;   // 977..980
constexpr u32 VL_CAD_SKELETON = 747;
constexpr u32 VL_CAD_MODEL = 758;
// The created driver's face and suit ids count from these in "chartex.dat".
constexpr u32 VL_CAD_FIRST_FACE = 15;
constexpr u32 VL_CAD_FIRST_UNIFORM = 37;
constexpr s32 VL_CAD_DRIVER_ID = 4321;
constexpr s32 VL_SPECIAL_HEAD_DRIVER = 246;
constexpr u32 VL_SPECIAL_HEAD = 1032;
constexpr u32 VL_FIRST_GENERIC_HEAD = 1027;
constexpr u32 VL_GENERIC_HEADS = 19;

// What the resource choice reads: the database's team sets (-1 when the
// query found none) and the drivers.
struct VLResIn_t {
  u8 bCreateADriver;
  u32 uCadModel, uCadUniformId, uCadFaceId;
  s32 iCrewCarType;
  s32 iCrewDriver;
  s32 iCrewTeamSet;
  s32 iRival;  // -1 none
  s32 iRivalTeamSet;
  s32 iOther;  // the race winner
  s32 iOtherTeamSet;
  u8 bWinnerIsShown;
  // Whether a resource id is on the disc (null: all are).
  u8 (*OnDisc)(u32 id);
};
struct VLResOut_t {
  VLCharSet_t Crew, Rival, Other;
  u8 bCreated;  // the crew is the created driver (face and suit from the texture file)
};
void VLChooseResources(const VLResIn_t& in, VLResOut_t* out);
// The trophy shown: a championship's by series, or the race's; bad ids
// replaced by the generic 351/352.
void VLChooseTrophy(u8 championship, s32 series, u32 raceModel, u32 raceTexture, u32* model, u32* texture);

// ---- locators of the stage lights ---------------------------------------------------------------
struct VLLocator_t {
  Vec3_t Pos;   // feet, in the scene's frame before its matrix
  s32 aRot[3];  // 24-bit angles about X, Y, Z
};
constexpr f32 VL_LOCATOR_POS_SCALE = 0.0328084f;
constexpr f32 VL_LOCATOR_ANGLE_SCALE = 2670176.8f;
// Reads a "Loca" chunk (a big-endian count, then seven floats a locator);
// at most cap locators. The number read; a chunk shorter than its count
// claims, or a non-finite value, stops the reading there.
u32 VLParseLocators(const u8* data, u32 size, VLLocator_t* out, u32 cap);

// ---- the scene ---------------------------------------------------------------------------
void VictoryLaneCalcWinningDriver();
u8 VictoryLaneCanPlay();
void VictoryLaneResetCanPlay();
void VictoryLaneInit();
void VictoryLaneShutdown();
void VictoryLaneProcess(s32 stage);
void VictoryLaneEndCreditsProcess(s32 stage);
void VictoryLaneCleanup();
void VictoryLaneDraw();
void VictoryLaneInputHandler(u32 channel, u32 command, f32 value);
Car_t* VictoryLaneGetWinningCar();
void VictoryLaneGetDriverData(s32* player, s32* driverId);
u32 VictoryLaneGetCurrentScene();
u8 VictoryLaneIsCarVisible();
u8 VictoryLaneIsStageVisible();
u8 VictoryLaneIsCreateADriver();
// The created driver's looks as the create-a-driver module gives them.
VLCreatedLooks_t VLCreatedDriverAsk();
u16 VictoryLaneGetRaceId();
u8 VictoryLaneIsRaceGirlInScenes();
// The character skeletons of the ceremony: 0 crew, 1 race girl, 2 the shown
// driver's, 3 the rival's, 4 the other driver's (0 before a ceremony chose them).
u32 VictoryLaneSkeleton(u32 slot);
void VictoryLaneAnimInit();
u32 VictoryLaneOpcodeProcess(void* object, u32 opcode, u32 state);
u32 VictoryLaneOpcodeSkip(void* object, u32 opcode, u32 state);

// For tests, the script device and diagnostics.
struct VLState_t {
  u32 aScenes[VL_MAX_SEGMENTS];
  u32 uNumSegments;
  u32 uCurSegment;
  u8 bPlayerWon, bPlayerLost, bConfront, bChampionship;
  u8 bCanPlay, bActive;
  s32 iRival;
  s32 iFirstPlaceDriver;
  s32 iShownPlayer, iShownDriver;
  s32 iMusicSlot;
  u8 bSkip;
  VLResOut_t Res;
  u32 uTrophyModel, uTrophyTexture;
  u32 uNumLocators;
  u32 uChoices;  // how many times a race's end chose the segments
};
const VLState_t* VictoryLaneGetState();
// Sets the segments by hand (the script device, tests): one scene, shown
// car = player 0's; can-play set.
void VictoryLaneForceScene(u32 scene);
// The scene's frame: a unit matrix turned a quarter about Z and then X.
void VLSceneMatrix(Mat_t* out);
// The car's speed shown (mph) and each wheel's spin from a speed in ft/s.
constexpr f32 VL_MPH_PER_FTS = 0.6818182f;
constexpr f32 VL_WHEELSPIN_PER_FTS = 0.85711837f;
// Turns a "Loca" chunk's locators into stage lights in the effect pool,
// bounded by the room left in it; the number read.
u32 VLAddLocatorEffects(const u8* data, u32 length);
void VLRemoveLocatorEffects();
f32 VictoryLaneGetShownSpeed();
// Render yaw of wheels 1 and 3 when the ceremony places the car.
constexpr s32 VL_RIGHT_WHEEL_YAW = 0x800000;
// The car's set-up for the current scene and its per-frame speed (tests).
void VictoryLaneInitCarData();
void VictoryLaneUpdateCarSpeed();
// The music effect of a scene.
s32 VLMusicEffect(u32 scene);
constexpr s32 VL_MUSIC_STREAM = 11;
// The two commands that skip a segment.
constexpr u32 VL_SKIP_COMMAND_A = 66, VL_SKIP_COMMAND_B = 102;
// Places the actors for a segment: sequence indices by tag (-1 when not in
// it), the scene's matrix and shadow height; the car offset back to 0.
struct AnmsPlayInfo_t;
struct VLCrewObj_t;
struct VLPropObj_t;
void VLInitSeqObjsAnimInfo(const AnmsPlayInfo_t* p, const Mat_t* m, f32 shadowHeight);
const VLCrewObj_t* VLGetCrewObj(u32 i);
const VLPropObj_t* VLGetPropObj(u32 i);
