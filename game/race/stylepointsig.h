// In-race style points of a single-player race: awards and penalties for the
// way the player drives, shown on the HUD and banked at the end of the race.
#pragma once
#include "platform/types.h"

struct Car_t;

// Observer of the entries the race events and the AI call here and in the
// respect portraits, with their arguments as text (car indices); null for
// none. Lets the callers' tests see what reached these modules.
extern void (*g_pfnRaceEntryTrace)(const char* call, const char* args);
// Reports a call with two whole numbers and a value ("%d %d %.1f"), or with
// three whole numbers ("%d %d %d").
void RaceEntryTrace(const char* call, s32 a, s32 b, f32 value);
void RaceEntryTrace3(const char* call, s32 a, s32 b, s32 c);

enum StylePointsIGTaskE : s32 {
  SPIG_LED_LAP = 1,
  SPIG_TOP5 = 2,
  SPIG_TOP10 = 3,
  SPIG_CAR_DAMAGED = 5,
  SPIG_HIT_CAR = 6,
  SPIG_SCRAPE_WALL = 7,
  SPIG_WRONG_WAY = 8,
  SPIG_CLEAN_PASS = 9,
  SPIG_SHARE_DRAFT = 10,
  SPIG_INTIMIDATE = 11,
  SPIG_IN_TOP10 = 12,
  SPIG_IN_TOP5 = 13,
  SPIG_TOOK_LEAD = 14,
  SPIG_BLOCKED_CAR = 15,
  SPIG_NEW_ALLY = 16,
  SPIG_NEW_RIVAL = 17,
  SPIG_LOST_ALLY = 18,
  SPIG_LOST_RIVAL = 19,
  SPIG_LAPPED_CAR = 20,
  SPIG_LEADING = 21,
  SPIG_PLUS5 = 22,
  SPIG_PLUS40 = 29,
};

class StylePointsIGMgrC {
 public:
  // Creates the in-race style-points manager (nothing when it exists).
  static void Create();
  // Destroys it (nothing when it does not exist).
  static void Destroy();
  // The manager, or null while it does not exist.
  static StylePointsIGMgrC* Instance();

  // Clears the in-race style points for a new race, and the HUD.
  void Reset();
  s32 GetStylePointsTotal() const { return m_iTotal; }
  s32 GetStylePointsAccum() const { return m_iAccum; }
  // 1 when style points count in this race.
  u32 GetVisibility() const;
  void ProcessAccumTask(s32 task);
  void ProcessPenalty(s32 task);
  // Banks the race's total.
  void ProcessEndRace();
  void ProcessPassEvent(Car_t* passer, Car_t* passed, f32 time);
  void ProcessPositionChange(Car_t* car, s32 newPosition, s32 oldPosition);
  // The wrong-way warning came on (1) or went off (0).
  void ProcessWrongWay(u8 on);
  void ProcessCollision(Car_t* car, s32 type, f32 magnitude);
  void ProcessRespectChange(u8 before, u8 after, Car_t* car);
  void ProcessDraft(u8 drafting);
  // One tick of in-race style points.
  void ProcessPerTick();

  // The task's HUD name and points.
  static const char* TaskName(s32 task);
  static s32 TaskPoints(s32 task);
  // HUD messages sent since creation (for checks).
  u32 HudMessages() const { return m_uHudMessages; }

 private:
  StylePointsIGMgrC() = default;
  bool ModeAllowed() const;
  bool AllowPointsProcessing() const;
  bool CanAccumPoints() const;
  void UpdateHUD(s32 task, s32 mode);
  void ClearHUD();

  s32 m_iAccum = 0;
  s32 m_iTotal = 0;
  s32 m_iBestPosition = 999;
  s32 m_iBestPositionForGains = 999;
  f32 m_fDraftStart = 0.0f;
  f32 m_fLeadStart = -1.0f;
  f32 m_fContactThisTick = 0.0f;
  s32 m_iContactKind = -1;
  f32 m_fNoAwardUntil = 0.0f;
  u32 m_uHudMessages = 0;
  static StylePointsIGMgrC* s_pInstance;
};
