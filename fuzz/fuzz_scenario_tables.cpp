// Fuzzes the speed-zone scenarios over rows a damaged or edited database
// could hold: the input's bytes become rows of the speed-zone, scenario,
// car, action, rule and rule-parameter tables; then a scenario loads,
// resets, goes active, takes race events of every type and its polled
// rules, finishes, stores its result and unloads.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Source/Common/QDbExt/qdbext.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "dbbuild/dbbuild.h"
#include "fuzz_setup.h"
#include "game/modes/scenario.h"
#include "game/modes/scenariorules.h"
#include "game/modes/speedzone.h"
#include "game/modes/szscenario.h"
#include "game/race/eventqueue.h"
#include "game/time/gamerand.h"
#include "game/time/gametime.h"

namespace {
// The tables a run starts with, turned into a database image once per process and loaded afresh
// for each input. Only FNIG brings a row of its own. Rows fills others from the input, while SRZS,
// PMRC, SRAC and GSQD get no insert and start empty. The scenario is then loaded over that mix, so
// its lookups meet missing, duplicate and mismatched keys.
const char kSchema[] = R"(table CSZS 8
col ISZS int 32
col DIAR uint 16
col DINS int 32
col YTPS int 32
col LKSS uint 8
col LUPS uint 8
col TLGS int 32
col LVGS float 32
col LVSS float 32
col LVBS float 32
col LVIS float 32
col VMZS float 32
col SMZS float 32
col SNZS float 32
col UGNE float 32
col TRDS float 32
col TDDS float 32
table SRZS 8
col ISZS int 32
col SBRS float 32
col DEMS uint 8
table NECS 4
col DINS int 32
col UNLS int 32
col FOPS float 32
col SAPA float 32
col KLBA float 32
col RBAS uint 8
col HTAS int 8
col SEBS uint 8
col LVLS int 32
col MCFD int 32
col LPRC int 8
col DITP int 8
table RPCS 4
col DITP int 8
col 1NLF int 8
col 2NLF int 8
col 3NLF int 8
col NMSD float 32
col RVSD float 32
table RACS 48
col DINS int 32
col IACS int 32
col DIRC int 32
col NXTC int 8
col NLIA int 32
col ILIA int 32
col PPAL float 32
col SIAS int 32
col DHPM int 8
col FOOI int 8
col SIVS uint 8
col SDCS uint 8
col MDTF int 8
col MDNE int 8
col MDDR int 8
col LEUF int 8
col DPAL int 32
table MACS 32
col DINS int 32
col IACS int 32
col EAAS int 32
col IAAS int 32
table LCAS 4
col IAAS int 32
col TRTS float 32
col DNEE float 32
col NMRS float 32
col NVRS float 32
col 1NLF int 8
col 2NLF int 8
col 3NLF int 8
table MIAS 4
col IAAS int 32
col TRTS float 32
col DNEE float 32
col DMSS float 32
col DSSS float 32
col DAMS float 32
col TAMS float 32
table NDAS 4
col IAAS int 32
col TRTS float 32
col DNEE float 32
table PMRS 40
col DINS int 32
col LRNS int 32
col IRNS int 32
table STPS 4
col IRNS int 32
col STPS int 32
table GMDS 4
col IRNS int 32
col DMRS uint 16
table MMDS 4
col IRNS int 32
col AGZS float 32
col IMRS float 32
table SIDS 4
col IRNS int 32
col CPLE float 32
table YCMS 4
col IRNS int 32
col PRRS int 16
table SSPS 4
col IRNS int 32
col STNP uint 8
table PSPS 4
col IRNS int 32
col STNP uint 8
table ABRS 4
col IRNS int 32
col STNP uint 8
table LTRS 4
col IRNS int 32
col TMRS float 32
table PBRS 4
col IRNS int 32
col STNP uint 8
table TPDS 4
col IRNS int 32
col PMDS int 32
col RCDS float 32
col PDDS float 32
table CBCS 4
col IRNS int 32
col GCBS float 32
col DFBS float 32
col TSBS float 32
col WSBS float 32
col ITBS float 32
col AMBS float 32
col CMBS float 32
col DSBS float 32
col LACS float 32
col DSCS float 32
table TMRS 4
col IRNS int 32
col TSRS float 32
table TORS 4
col IRNS int 32
col TORS float 32
col STNP uint 8
table SMRS 4
col IRNS int 32
col SMRS float 32
table ADRS 4
col IRNS int 32
col LDMS float 32
col PMDS int 32
col RCDS float 32
table PMRC 8
col DIRC uint 16
col DIRD int 32
col DILP int 8
col NTSC uint 8
table SRAC 4
col DIRC uint 16
col PYTC uint 8
table FNIG 1
col DIAR uint 16
col LPMN uint 8
col LLPN uint 8
col PYTR uint 8
row 0 1 1 0
table GSQD 2
col DHPT uint 8
col MITP float 32
)";

// The static vector keeps the built image across runs, outside the engine heaps that each run
// shuts down. If a build leaves it empty, the next call tries again; the error text is dropped,
// and the caller only tests for an empty image.
const std::vector<u8>& Image() {
  static std::vector<u8> image;
  if (image.empty()) {
    std::string error;
    dbbuild::WithEngine([&] { return dbbuild::BuildImage(kSchema, &image, &error); });
  }
  return image;
}

// A cursor over the input that never runs dry: past the end Next gives 0, so a short input still
// drives the whole run. From there on an Id is -1 (0 % 6 - 1), a float is 0 and a row count is 0.
struct Bytes {
  const uint8_t* p;
  size_t n, at = 0;
  u32 Next() { return at < n ? p[at++] : 0; }
  u32 Next32() { return Next() | (Next() << 8) | (Next() << 16) | (Next() << 24); }
  // Small ids, so rows meet each other; floats of any bit pattern.
  s32 Id() { return s32(Next() % 6) - 1; }
  f32 Float() {
    const u32 w = Next32();
    f32 f;
    std::memcpy(&f, &w, sizeof f);
    return f;
  }
};

// Inserts count rows through one statement. The first integer is a small id from -1 to 4, the
// others are signed bytes from -128 to 127, and floats may be NaN or infinite. The arrays set the
// limits: ints may not exceed 8, nor floats 12. Values not drawn stay zero and use up no input.
void Rows(Bytes& b, const char* sql, int ints, int floats, int count) {
  for (int r = 0; r < count; ++r) {
    s32 i[8] = {};
    f32 f[12] = {};
    for (int k = 0; k < ints; ++k) i[k] = k == 0 ? b.Id() : s32(s8(b.Next()));
    for (int k = 0; k < floats; ++k) f[k] = b.Float();
    QDbCompilePerformOp(nullptr, sql, i[0], i[1], i[2], i[3], i[4], i[5], i[6], i[7], f[0], f[1], f[2], f[3], f[4],
                        f[5], f[6], f[7], f[8], f[9], f[10], f[11]);
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Fetched before this run's engine starts, because the first call builds the image under an
  // engine set-up of its own. An empty image ends the run here, while there is still nothing to
  // shut down.
  const std::vector<u8>& image = Image();
  if (image.empty()) return 0;
  FuzzGameDbUp(image, 0xB4000);
  // A fixed seed and a fixed start time make a run depend on its input alone; the clock is a
  // global that the previous run has moved on.
  InitRand(1);
  gameData.uTime = 1000;
  // Everything below draws from this one cursor, so adding or moving a draw changes what existing
  // inputs mean. A row count is an argument of its Rows call and is therefore drawn before the
  // rows. A first byte of 7 gives 7 % 5 = 2 rows in CSZS, each taking 8 + 12 * 4 = 56 bytes.
  Bytes b{data, size};
  // Each statement takes eight integers then twelve floats; the columns it
  // names take what they need.
  Rows(b,
       "insert into 'CSZS' set 'ISZS' = \x82 and 'DINS' = \x82 and 'YTPS' = \x82 and 'LKSS' = \x82 and 'LUPS' = "
       "\x82 and 'TLGS' = \x82 and 'DIAR' = \x82 and 'SRES' = \x82 and 'LVGS' = \x86 and 'LVSS' = \x86 and 'LVBS' = "
       "\x86 and 'LVIS' = \x86 and 'VMZS' = \x86 and 'SMZS' = \x86 and 'SNZS' = \x86 and 'UGNE' = \x86 and 'TRDS' = "
       "\x86 and 'TDDS' = \x86 and 'SRES' = \x86 and 'SRES' = \x86",
       8, 12, int(b.Next() % 5));
  Rows(b,
       "insert into 'NECS' set 'DINS' = \x82 and 'UNLS' = \x82 and 'RBAS' = \x82 and 'HTAS' = \x82 and 'SEBS' = \x82 "
       "and 'LVLS' = \x82 and 'LPRC' = \x82 and 'DITP' = \x82 and 'FOPS' = \x86 and 'SAPA' = \x86 and 'KLBA' = \x86",
       8, 3, int(b.Next() % 3));
  Rows(b,
       "insert into 'RPCS' set 'DITP' = \x82 and '1NLF' = \x82 and '2NLF' = \x82 and '3NLF' = \x82 and 'NMSD' = \x86 "
       "and 'RVSD' = \x86",
       4, 2, int(b.Next() % 3));
  Rows(b,
       "insert into 'RACS' set 'DINS' = \x82 and 'IACS' = \x82 and 'DIRC' = \x82 and 'NLIA' = \x82 and 'ILIA' = \x82 "
       "and 'MDTF' = \x82 and 'DPAL' = \x82 and 'LEUF' = \x82 and 'PPAL' = \x86",
       8, 1, int(b.Next() % 12));
  Rows(b, "insert into 'MACS' set 'DINS' = \x82 and 'IACS' = \x82 and 'EAAS' = \x82 and 'IAAS' = \x82", 4, 0,
       int(b.Next() % 10));
  Rows(b,
       "insert into 'LCAS' set 'IAAS' = \x82 and '1NLF' = \x82 and '2NLF' = \x82 and '3NLF' = \x82 and 'TRTS' = \x86 "
       "and 'DNEE' = \x86 and 'NMRS' = \x86 and 'NVRS' = \x86",
       4, 4, int(b.Next() % 3));
  Rows(b,
       "insert into 'MIAS' set 'IAAS' = \x82 and 'TRTS' = \x86 and 'DNEE' = \x86 and 'DMSS' = \x86 and 'DSSS' = \x86 "
       "and 'DAMS' = \x86 and 'TAMS' = \x86",
       1, 6, int(b.Next() % 3));
  Rows(b, "insert into 'NDAS' set 'IAAS' = \x82 and 'TRTS' = \x86 and 'DNEE' = \x86", 1, 2, int(b.Next() % 3));
  // The rule id IRNS is third here, so it is a signed byte, while in the parameter tables below it
  // comes first and is a small id. The two meet only when that byte falls between -1 and 4.
  Rows(b, "insert into 'PMRS' set 'DINS' = \x82 and 'LRNS' = \x82 and 'IRNS' = \x82", 3, 0, int(b.Next() % 30));
  const char* params[] = {
      "insert into 'STPS' set 'IRNS' = \x82 and 'STPS' = \x82",
      "insert into 'GMDS' set 'IRNS' = \x82 and 'DMRS' = \x82",
      "insert into 'MMDS' set 'IRNS' = \x82 and 'AGZS' = \x86 and 'IMRS' = \x86",
      "insert into 'SIDS' set 'IRNS' = \x82 and 'CPLE' = \x86",
      "insert into 'YCMS' set 'IRNS' = \x82 and 'PRRS' = \x82",
      "insert into 'SSPS' set 'IRNS' = \x82 and 'STNP' = \x82",
      "insert into 'PSPS' set 'IRNS' = \x82 and 'STNP' = \x82",
      "insert into 'ABRS' set 'IRNS' = \x82 and 'STNP' = \x82",
      "insert into 'LTRS' set 'IRNS' = \x82 and 'TMRS' = \x86",
      "insert into 'PBRS' set 'IRNS' = \x82 and 'STNP' = \x82",
      "insert into 'TPDS' set 'IRNS' = \x82 and 'PMDS' = \x82 and 'RCDS' = \x86 and 'PDDS' = \x86",
      "insert into 'CBCS' set 'IRNS' = \x82 and 'GCBS' = \x86 and 'DFBS' = \x86 and 'TSBS' = \x86 and 'WSBS' = \x86 "
      "and 'ITBS' = \x86 and 'AMBS' = \x86 and 'CMBS' = \x86 and 'DSBS' = \x86 and 'LACS' = \x86 and 'DSCS' = \x86",
      "insert into 'TMRS' set 'IRNS' = \x82 and 'TSRS' = \x86",
      "insert into 'TORS' set 'IRNS' = \x82 and 'STNP' = \x82 and 'TORS' = \x86",
      "insert into 'SMRS' set 'IRNS' = \x82 and 'SMRS' = \x86",
      "insert into 'ADRS' set 'IRNS' = \x82 and 'PMDS' = \x82 and 'LDMS' = \x86 and 'RCDS' = \x86",
  };
  // These two arrays run parallel to params: entry t tells how many integers and floats statement
  // t takes. Entry 11, for CBCS, is 1 and 10: the rule id and ten floats. A new statement needs an
  // entry in both arrays and a higher loop bound.
  const int ints[] = {2, 2, 1, 1, 2, 2, 2, 2, 1, 2, 2, 1, 1, 2, 1, 2};
  const int floats[] = {0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 2, 10, 1, 1, 1, 2};
  for (int t = 0; t < 16; ++t) Rows(b, params[t], ints[t], floats[t], int(b.Next() % 3));

  SpeedZoneMgrInit();
  SZScenarioC* s = SZScenario_pObj;
  // The id comes from the same small range as the ISZS keys, so it often finds a row, yet it may
  // also name none. A byte of 8 gives 8 % 6 - 1 = 1.
  const s32 id = b.Id();
  SpeedZoneMgrCacheId(id);
  s->LoadScenario(id);
  s->Reset();
  // The manager may be null after a load, so it is tested here, as the rule manager is below. Cars
  // are selected before their actions are evaluated, and the car count is read again on each pass.
  if (ScenarioCarMgrC* m = s->GetCarMgr()) {
    m->SelectCars();
    for (s32 i = 0; i < m->m_iNumCars; ++i) {
      m->GetCar(i)->EvalHiPriorityActions();
      m->GetCar(i)->EvalLoPriorityActions();
    }
    m->UpdateTeleportedCars();
  }
  s->SetActive();
  // Race events of every type with the input's payload bytes (cars in them
  // are slots that name no car).
  alignas(4) u8 event[EQ_HEADER_BYTES + 64] = {};
  // Each pass takes 66 bytes whatever the event type: one for the type, 64 of payload and one for
  // the time step. The 24 passes thus use 1584 bytes, and a later event keeps its place in the
  // input when an earlier type changes.
  for (int k = 0; k < 24; ++k) {
    _VeltraEvent_t h{};
    h.type = u16(b.Next() % EQ_NUM_OBSERVED_TYPES);
    // The length comes from the engine's table for the type and not from the input, so the header
    // agrees with its type; only the payload is arbitrary.
    h.payloadBytes = EQ_PayloadBytes[h.type];
    std::memcpy(event, &h, sizeof h);
    for (u32 i = 0; i < 64; ++i) event[EQ_HEADER_BYTES + i] = u8(b.Next());
    if (ScenarioRuleMgrC* r = s->GetRuleMgr()) r->Notify(reinterpret_cast<_VeltraEvent_t*>(event));
    // The clock moves by 0 to 25500 and never back. The event is delivered before the step and
    // Update runs after it, so polled rules see the new time.
    gameData.uTime += b.Next() * 100;
    s->Update();
  }
  // The 4 passed below is the size of this array and must stay in step with it.
  const char* texts[4];
  if (ScenarioRuleMgrC* r = s->GetRuleMgr())
    for (s32 kind = 0; kind < 5; ++kind) r->GetRuleDescriptions(ScenarioRuleTypeE(kind), texts, 4);
  s->ApplyBonus(b.Float());
  s->ApplyPenalty(b.Float());
  // An event or update above may already have finished the scenario, so it is finished by hand
  // only if it is still running.
  if (!s->IsFinished()) s->SetFinished();
  // These ids are fresh draws, so the queries may ask about a speed zone other than the loaded
  // one, or about -1.
  SpeedZoneMgrIsUnlocked(b.Id());
  SpeedZoneMgrGetTotalLevels(b.Id());
  SpeedZoneMgrEndScenario();
  SpeedZoneMgrShutdown();

  // The random stream goes before the memory manager whose heap holds it, and the memory manager
  // goes last. The next run brings all of this up again from the image.
  DeInitRand();
  QDbSQLShutdown();
  QDbShutdown();
  QDbExtShutdown();
  MemShutdown();
  return 0;
}
