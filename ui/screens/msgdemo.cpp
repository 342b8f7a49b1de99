// The attract (demo) mode's read-outs, the image numbers of the swappable
// image libraries and the hall of champions' background.
#include <cstdio>
#include <cstdlib>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "game/flow/gamemanager.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/seasonmgr.h"
#include "game/race/racemonitor.h"
#include "game/time/gametime.h"
#include "game/world/car.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/uirand.h"
#include "ui/screens/uisutils.h"

namespace {
// Answers three independent screens from race state and the database: attract mode's race
// read-outs and its start, image numbers looked up by race, driver, sponsor or calendar slot, and
// a background picked by championship wins. The first two swap in a static scratch message when
// the caller passes none, so their cases write to out without checks. Most lookups are small
// queries that fall back to 0 on failure. Nothing persists here between messages but the scratch,
// which is cleared before and after use.
constexpr f32 kNoLapTime = 9999.99f;
constexpr int kRowsPerRequest = 3;
constexpr s32 kNightPictureOffset = 39;
constexpr s32 kRaceLogoCount = 164;  // logos from here on are not in the library

constexpr char kSqlRaceName[] = "select 'MANR' into \x88 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlRaceTrack[] = "select 'DIRT' into \x82 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlRaceLogo[] = "select 'DILR' into \x82 from 'ECAR' where 'DIAR' = \x82";
constexpr char kSqlTrackPicture[] = "select 'DIAT' into \x82 and 'TINT' into \x82 from 'KCRT' where 'DIRT' = \x82";
constexpr char kSqlTrackLogo[] = "select 'DILT' into \x82 from 'KCRT' where 'DIRT' = \x82";
constexpr char kSqlCarNumberPicture[] = "select 'DINC' into \x82 from 'KSRC' where 'DIRC' = \x82";
constexpr char kSqlSponsorGroup[] = "select 'DIGS' into \x82 from 'PMPS' where 'DIMS' = \x82";
constexpr char kSqlGroupSponsor[] = "select 'OPSP' into \x82 from 'RGPS' where 'DIGS' = \x82";
constexpr char kSqlPlayerDriver[] = "select 'DIRD' into \x82 from 'PMRC' where 'DILP' = 0";
constexpr char kSqlSponsorLogo[] = "select 'GLPS' into \x82 from 'NIPS' where 'DIPS' = \x82";

// Gives 0 when the query fails. In nested calls that 0 becomes the key of the outer lookup.
s32 Read1(const char* sql, s32 key) {
  s32 v = 0;
  if (QDbCompilePerformOp(nullptr, sql, &v, key) != QDB_ERROR_NONE) v = 0;
  return v;
}

// Adds a car number and two texts whatever the position, so a request gets nine fields even when
// fewer than three cars are left.
void DemoRow(s32 position, u8 lapTimes, FenraMessage* out) {
  Car_t* car = position >= 0 && position < GameGetNumRacers() ? RMOGetCarByPosition(position) : nullptr;
  if (!car) {
    out->AddInt(-1);
    out->AddStringCopy("");
    out->AddStringCopy("");
    return;
  }
  // The number is stored as text, and atoi drops leading zeros, so "07" is sent as 7.
  out->AddInt(car->pInfo ? std::atoi(car->pInfo->szNumber) : 0);
  out->AddStringCopy(CarGetDriverLastName(car) ? CarGetDriverLastName(car) : "");
  char text[32] = {};
  if (lapTimes) {
    const f32 lap = RMOGetPrevLapTime(CarGetIndex(car));
    // A time of 9999.99 or more is taken as no lap time and leaves the text empty.
    if (lap < kNoLapTime) {
      UISString_t rec{0, sizeof text, text};
      UISUtils_FormatTime(lap, &rec);
    }
  } else if (position == 0) {
    std::snprintf(text, sizeof text, " ");
  } else {
    f32 gap = 0.0f;
    // True means gap is a time; on false it holds whole laps behind instead, so 1 reads "- 1 Lap"
    // and 12 reads "-12 Laps".
    if (RMOGetInterval(RMOGetCarByPosition(0), car, &gap)) {
      char time[kUISTimeTextSize];
      UISUtils_FormatTimeString(gap, time);
      std::snprintf(text, sizeof text, "-%s", time);
    } else {
      const int laps = int(gap);
      std::snprintf(text, sizeof text, laps == 1 ? "-%2d Lap" : "-%2d Laps", laps);
    }
  }
  out->AddStringCopy(text);
}
}  // namespace

u8 MsgDemoMode(u16 message, const FenraMessage& in, FenraMessage* out) {
  static FenraMessage s_discard;
  // Unknown messages turn back with 0 before the scratch message is touched.
  if (message > 5) return 0;
  if (!out) {
    s_discard.Clear();
    out = &s_discard;
  }
  switch (message) {
    case 0: {
      char name[256] = {};
      QDbCompilePerformOp(nullptr, kSqlRaceName, name, s32(GameGetRaceId()));
      out->AddInt(GameGetNumRacers());
      out->AddInt(s8(GameGetActiveSeries()));
      out->AddStringCopy(name);
      break;
    }
    case 1: {
      const s32 first = in.GetIntField(0);
      const u8 lapTimes = in.GetBoolField(1);
      // A negative first blanks all three rows. Without the test, -1 would go on to positions 0
      // and 1.
      for (int k = 0; k < kRowsPerRequest; ++k) DemoRow(first < 0 ? -1 : first + k, lapTimes, out);
      break;
    }
    case 2: DemoTimerReset(); break;
    case 3: out->AddBool(DemoTimerCheck(DEMOTIMER_2) ? 1 : 0); break;
    case 4:
      DbUtilStartDemoRace();
      LoadingPrepForLoad();
      flowManager.QueueTransition(FG_INTERFACE, FS_INTERFACE_LOADINGDEMO);
      break;
    case 5: {
      Car_t* leader = RMOGetCarByPosition(0);
      out->AddInt(leader ? RMOGetLapNum(CarGetIndex(leader)) : 0);
      out->AddInt(GameGetNumLaps());
      break;
    }
    default: break;
  }
  if (out == &s_discard) s_discard.Clear();
  return 1;
}

u8 MsgImageSwap(u16 message, const FenraMessage& in, FenraMessage* out) {
  static FenraMessage s_discard;
  if (!out) {
    s_discard.Clear();
    out = &s_discard;
  }
  switch (message) {
    case 0: {
      const s32 track = Read1(kSqlRaceTrack, in.GetIntField(0));
      s32 picture = 0, night = 0;
      if (QDbCompilePerformOp(nullptr, kSqlTrackPicture, &picture, &night, track) != QDB_ERROR_NONE) picture = night = 0;
      // Night pictures sit 39 further on: picture 5 becomes 44 when 'TINT' is 1.
      out->AddInt(night == 1 ? picture + kNightPictureOffset : picture);
      break;
    }
    case 1: out->AddInt(Read1(kSqlTrackLogo, Read1(kSqlRaceTrack, in.GetIntField(0)))); break;
    case 2: {
      const s32 car = DriverGetCarId(in.GetIntField(0), in.GetIntField(1));
      out->AddInt(Read1(kSqlCarNumberPicture, car));
      out->AddBool(0);  // custom cars are the create-a-car screens'
      break;
    }
    case 3: {
      const s32 group = Read1(kSqlSponsorGroup, in.GetIntField(0));
      out->AddInt(Read1(kSqlSponsorLogo, Read1(kSqlGroupSponsor, group)));
      break;
    }
    case 4: {
      // Narrowed to 8 bits before the range check, so a week of 200 turns into -56 and gets no
      // image.
      const s32 week = s8(in.GetIntField(0)), day = s8(in.GetIntField(1)), index = s8(in.GetIntField(2));
      s32 image = 0;
      // Two appointments a day at most: any other index has no image.
      if (week >= 0 && day >= 0 && index >= 0 && index <= 1) {
        SeasonAppointmentT appts[2] = {};
        // Marked as empty first, so that a slot left unfilled can be told from an appointment for
        // race 0.
        appts[0].raceId = appts[1].raceId = 0xFFFF;
        SeasonScheduleC::GetAppointments(u8(week), u32(day), appts);
        const SeasonAppointmentT& a = appts[index];
        if (a.raceId != 0xFFFF) {
          if (RaceIsCharityEvent(a.raceId)) {
            image = 1;
          } else {
            const s32 series = GameGetSeriesFromRaceId(a.raceId);
            if (a.sessions & 0x20) {
              const s32 k = week % 3;
              static constexpr s32 kBase[4] = {8, 16, 12, 4};
              // Each of series 0 to 3 has three images that rotate by week: series 0 in week 7
              // gives 7 % 3 = 1, so 8 + 1 = 9. Series 4 has the single image 2, and other values
              // get 7.
              image = series >= 0 && series <= 3 ? kBase[series] + k : series == 4 ? 2 : 7;
            } else {
              static constexpr s32 kPlain[5] = {7, 15, 11, 3, 1};
              // These sit one below the first image used above for the same series, as 7 is to 8
              // for series 0.
              image = series >= 0 && series <= 4 ? kPlain[series] : 7;
            }
          }
        }
      }
      out->AddInt(image);
      break;
    }
    case 5: {
      const s32 race = in.GetIntField(0);
      const s32 logo = race < 0 ? 0 : Read1(kSqlRaceLogo, race);
      // A missing logo and one the library lacks both come out as 0.
      out->AddInt(logo >= kRaceLogoCount ? 0 : logo);
      break;
    }
    default: out->AddInt(-1); break;  // trophies are the trophy room's
  }
  if (out == &s_discard) s_discard.Clear();
  return 1;
}

u8 MsgHallOfChampions(u16 message, const FenraMessage&, FenraMessage* out) {
  if (!out) return 1;
  if (message != 0) {
    out->AddInt(1);
    return 1;
  }
  // Without the series ladder every player is in series 0: player 0's
  // championship wins there decide.
  s32 driver = -1;
  if (QDbCompilePerformOp(nullptr, kSqlPlayerDriver, &driver) != QDB_ERROR_NONE) driver = -1;
  // A driver that can't be read counts as having no wins.
  const s32 wins = driver < 0 ? 0 : SeasonStatMgrGetPlayedChampionshipWins(driver, 0);
  s32 background;
  if (wins <= 0)
    background = 6 + s32(UIRand32(4));
  else if (wins == 1)
    background = 5;
  else if (wins <= 3)
    background = 4;
  else
    background = 3;
  out->AddInt(background);
  return 1;
}
