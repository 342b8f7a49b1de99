// The screen message dispatcher: one switch over the handler ids.
#include "ui/host/gmhandler.h"

#include "ui/fe3d/fe3dscene.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uilistener.h"
#include "ui/screens/msghandlers.h"

// Routes a screen message to the function that serves its handler id, passing the message number,
// request and answer record through unchanged and returning that function's result. Most ids lead
// to one Msg function, two lead to the 3D front-end scene, and 16383 is served here by calling the
// UI listener. The ids are sparse and are matched by number, so a new screen needs its own case.
// GMSend is the way in for C++ code: it builds the request from a list of integers and then calls
// this switch directly, so the handler has run by the time it returns.
u32 GMHandler(u32 handler, u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (handler) {
    case 0:
      return MsgGameFlow(message, in, out);
    case 1:
      return MsgStoryModeGeneric(message, in, out);
    case 3:
      return MsgPhoneMessages(message, in, out);
    case 4:
      return MsgGauges(message, in, out);
    case 5:
      return MsgSponsor(message, in, out);
    case 6:
      return MsgContract(message, in, out);
    case 7:
      return MsgTrackSelect(message, in, out);
    case 8:
      return MsgDriverSelect(message, in, out);
    case 9:
      return MsgSillySeason(message, in, out);
    case 12:
      return MsgSeasonStandings(message, in, out);
    case 13:
      return MsgDifficultySelect(message, in, out);
    case 14:
      return MsgDisplaySettings(message, in, out);
    case 15:
      return MsgControllerSettings(message, in, out);
    case 16:
      return MsgCarSetup(message, in, out);
    case 17:
      return MsgGameStatus(message, in, out);
    case 18:
      return MsgTuneup(message, in, out);
    case 19:
      return MsgPopups(message, in, out);
    case 20:
      // Ids 20 and 63 both go to FE3DScene but to different functions, one for object messages and
      // one for scene messages, so they can't be merged.
      return FE3DScene::OnObjMsg(message, in, out);
    case 21:
      return MsgPitCrew(message, in, out);
    case 22:
      return MsgAudio(message, in, out);
    case 23:
      return MsgAssists(message, in, out);
    case 24:
      return MsgSpeedZoneResults(message, in, out);
    case 25:
      return MsgSeason(message, in, out);
    case 26:
      return MsgRaceShop(message, in, out);
    case 28:
      return MsgMusicSettings(message, in, out);
    case 29:
      return MsgSpeedZoneSelect(message, in, out);
    case 30:
      return MsgReplay(message, in, out);
    case 31:
      return MsgPostRace(message, in, out);
    case 32:
      return MsgRaceStats(message, in, out);
    case 33:
      return MsgGrudgesAlliances(message, in, out);
    case 34:
      return MsgPitOptions(message, in, out);
    case 35:
      return MsgRevenueReport(message, in, out);
    case 36:
      return MsgCareerStats(message, in, out);
    case 37:
      return MsgLightningResults(message, in, out);
    case 38:
      return MsgImageSwap(message, in, out);
    case 39:
      return MsgKalvonPlate(message, in, out);
    case 41:
      return MsgMarketing(message, in, out);
    case 48:
      return MsgLeaderboard(message, in, out);
    case 49:
      return MsgStylePoints(message, in, out);
    case 50:
      return MsgDriverInfo(message, in, out);
    case 51:
      return MsgBestLaps(message, in, out);
    case 52:
      return MsgTransitions(message, in, out);
    case 53:
      return MsgFavoriteDriver(message, in, out);
    case 54:
      return MsgController(message, in, out);
    case 55:
      return MsgPoleAwards(message, in, out);
    case 56:
      return MsgHallOfChampions(message, in, out);
    case 57:
      return MsgVeltra101(message, in, out);
    case 58:
      return MsgCredits(message, in, out);
    case 60:
      return MsgPrologue(message, in, out);
    case 61:
      return MsgRaceWinner(message, in, out);
    case 62:
      return MsgSimulation(message, in, out);
    case 63:
      return FE3DScene::OnSceneMsg(message, in, out);
    case 64:
      return MsgCreateADriver(message, in, out);
    case 65:
      return MsgDemoMode(message, in, out);
    case 66:
      return MsgStartScreen(message, in, out);
    case 67:
      return MsgDravin(message, in, out);
    case 68:
      return MsgMainMenu(message, in, out);
    case 69:
      return MsgTrophyRoom(message, in, out);
    case 70:
      return MsgRaceNowSettingsOL(message, in, out);
    case 71:
      return MsgAllStar(message, in, out);
    case 100:
      return MsgMerchandise(message, in, out);
    case 101:
      return MsgCustomSchedule(message, in, out);
    case 110:
      return MsgRaceWeekend(message, in, out);
    case 120:
      return MsgAutograph(message, in, out);
    case 200:
      return MsgLightningSelect(message, in, out);
    case 201:
      return MsgLightningStart(message, in, out);
    case 301:
      return MsgSave(message, in, out);
    case 302:
      return MsgFMemCard(message, in, out);
    case 303:
      return MsgBoot(message, in, out);
    case 304:
      return MsgAutosave(message, in, out);
    case 998:
      return MsgInGameGeneral(message, in, out);
    case 999:
      return MsgGeneral(message, in, out);
    case 2500:
      return MsgCreateACar(message, in, out);
    case 15564:
      return MsgGlobal(message, in, out);
    case 16383:  // the UI listener's own channel
      // Message 0 hands the listener both records, so this is the one message on this channel that
      // can fill the answer.
      if (message == 0) {
        UIListenerVuiProcessQueue(&in, out);
        return 1;
      }
      // Message 1 passes on a single integer from the request and leaves the answer record alone.
      if (message == 1) {
        UIListenerAnswer(in.GetIntField(0));
        return 1;
      }
      // Any other message on this channel gets the same 0 as an unknown handler.
      return 0;
    // Gaps in the numbering such as 2, 10, 11, 27 and 40 end here, with the answer record
    // untouched.
    default:
      return 0;
  }
}

// The handler's result is discarded, so a caller can't tell from here that an id was unknown.
void GMSend(u32 handler, u16 message, std::initializer_list<s32> args, FenraMessage* out) {
  FenraMessage in, dropped;
  // The integers are added in list order, and that order is what the handler reads by index:
  // sending {2} to handler 16383 as message 1 makes the listener's answer 2.
  for (s32 a : args) in.AddInt(a);
  // Handlers get a real record even when the caller wants no answer, so they can write to it
  // without a null check.
  GMHandler(handler, message, in, out ? out : &dropped);
  // Only the local record is cleared; an answer in the caller's own record is left for the caller
  // to read.
  dropped.Clear();
}
