// The created driver: appearance records, uniform colours and texture, the
// create-a-driver screen and the name keyboards.
//
// [SECTION] records  [SECTION] colours  [SECTION] uniform  [SECTION] screen  [SECTION] keyboards
#include "ui/screens/createadriver.h"

#include <cstring>

#include "Source/Common/FlowMan/flowman.h"
#include "Source/Common/Memory/mem.h"
#include "Source/Common/Resource/res.h"
#include "Source/Common/Texture/texture.h"
#include "Source/Common/q7db/q7db_sql.h"
#include "game/flow/gsflow.h"
#include "game/flow/gsflowstages.h"
#include "game/modes/career.h"
#include "game/modes/unlock.h"
#include "ui/customcar/bakeable.h"
#include "ui/customcar/customcardb.h"
#include "ui/customcar/customcartex.h"
#include "ui/host/fenramessage.h"
#include "ui/host/uiservice.h"
#include "ui/host/vui.h"
#include "ui/screens/msghandlers.h"
#include "ui/screens/msgcreateacar.h"
#include "ui/screens/msgracesetup.h"

namespace {
// Keeps two created-driver records, one for a career and one for everything else, and fills the
// current one from the database by its series. Setting a series is also the reload: names and
// parts come first, then the look for that series, then the four colours. The uniform builder
// recolours palettes with those colours, so a record has to be loaded before a uniform is built.
// The screen handler writes edits to the database and sets the same series again to bring the
// record up to date. The name keyboards at the end share no state with the records.
bool Started(int group) { return flowManager.IsGroupStarted(group) != 0; }
bool FrontEndStage() { return flowManager.GetActiveStage(FG_INTERFACE) == FS_INTERFACE_FRONTEND; }

// Copies a database text into a fixed field, always ended.
template <size_t N>
void CopyText(char (&dst)[N], const char* src) {
  // strncpy writes no terminator when the text fills the N - 1 characters, so the last byte is set
  // by hand. A 20-character name in a 15-byte field keeps its first 14.
  std::strncpy(dst, src, N - 1);
  dst[N - 1] = '\0';
}

// ---- [SECTION] records ---------------------------------------------------------------------------
CADInfoT _CAD_Info[2];
u8 _CAD_bUsePrologueUniformColors = 0;
// The driver found by the last record load that succeeded. A failed read keeps the earlier id, and
// the colour refresh after the load uses it.
s32 _CAD_DriverId = kCreatedDriverId;
// The front end's series switch runs once per reload: a highest series that
// is itself closed would otherwise reload for ever.
bool _CAD_bSwitching = false;

// The marks pair up with the call's arguments in the order written: \x88 with a text, \x82 with an
// integer. Statement and argument list must change together. The blank after a mark matters too,
// since a hex escape would swallow a following letter such as the a of "and".
constexpr char kSqlTdac[] =
    "select 'MANF' into \x88 and 'MANL' into \x88 and 'YTIC' into \x88 and 'MNMT' into \x88 and 'WDAC' into \x82 "
    "and 'ADAC' into \x82 and 'SDAC' into \x82 and 'FDAC' into \x82 and 'SFDC' into \x82 and 'BDAC' into \x82 and "
    "'DIRD' into \x82 from 'TDAC'";
constexpr char kSqlGdac[] =
    "select 'CDAC' into \x82 and 'THDC' into \x82 and 'DHDC' into \x82 and 'DDAC' into \x82 and 'GSDC' into \x82 "
    "from 'GDAC' where 'SRES' = \x82";
constexpr char kSqlPlayerDriver[] = "select 'DIRD' into \x82 from 'TDAC'";

// The front end of a career shows the player's own series: a closed one is
// left for the highest series the player holds (none: the fallback series).
void AdjustSeries(CADInfoT* info) {
  // Does nothing during its own switch, while a fallback load is marked, or outside the front end
  // of a career.
  if (_CAD_bSwitching || info->defaultSeries || !Started(FG_CAREER) || !FrontEndStage()) return;
  if (SeriesGetStatus(s32(info->series)) != 0) return;
  s32 highest = SeriesGetHighestSeries();
  if (highest < 0) {
    highest = kCADFallbackSeries;
    info->defaultSeries = 1;
  }
  // CreateADriverSetSeries reloads the record and so comes back to this function; the flag makes
  // that inner pass return at once. When control returns to the outer load, the record already
  // carries the new series.
  _CAD_bSwitching = true;
  CreateADriverSetSeries(highest);
  _CAD_bSwitching = false;
}

void _CreateADriverRefreshColors(s32 driverId);

// Loads the record in two reads, because the second one goes by series and AdjustSeries may change
// the series in between. A read that fails leaves its fields as they were, and the colours are
// worked out again in either case.
void _CreateADriverGetDB() {
  CADInfoT* info = _CreateADriverGetInfo();
  char first[256] = {}, last[256] = {}, city[256] = {}, team[256] = {};
  s32 v[7] = {};
  s32 driver = kCreatedDriverId;
  if (QDbCompilePerformOp(nullptr, kSqlTdac, first, last, city, team, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5],
                          &driver) == QDB_ERROR_NONE) {
    CopyText(info->firstName, first);
    CopyText(info->lastName, last);
    CopyText(info->city, city);
    CopyText(info->teamName, team);
    for (int i = 0; i < 3; ++i) info->bytes[i] = u8(v[i]);
    info->face = u8(v[3]);
    info->head = u8(v[4]);
    info->bodySize = u8(v[5]);
    _CAD_DriverId = driver;
  }
  AdjustSeries(info);
  info = _CreateADriverGetInfo();
  s32 g[5] = {};
  if (QDbCompilePerformOp(nullptr, kSqlGdac, &g[0], &g[1], &g[2], &g[3], &g[4], s32(info->series)) == QDB_ERROR_NONE) {
    info->seriesByte = u8(g[0]);
    info->hat = u8(g[1]);
    info->gdacByte = u8(g[2]);
    info->uniform = u8(g[3]);
    info->shades = u8(g[4]);
  }
  _CreateADriverRefreshColors(_CAD_DriverId);
}
}  // namespace

// The record is chosen anew on each call. A pointer kept across the start or end of a career would
// still name the other record, so fetch it again after anything that may change the flow.
CADInfoT* _CreateADriverGetInfo() { return &_CAD_Info[Started(FG_CAREER) ? 1 : 0]; }

void CreateADriverReset() {
  std::memset(_CAD_Info, 0, sizeof _CAD_Info);
  _CAD_bUsePrologueUniformColors = 0;
  _CAD_DriverId = kCreatedDriverId;
  _CAD_bSwitching = false;
}

// The series is stored before the load, which reads by it. seriesSet is raised even when the reads
// fail, so CreateADriverGetSeries does not load the fallback again. In the front end of a career a
// closed series is replaced during the load, so the record can end on another series than the one
// passed.
void CreateADriverSetSeries(s32 series) {
  CADInfoT* info = _CreateADriverGetInfo();
  info->series = u32(series);
  _CreateADriverGetDB();
  info = _CreateADriverGetInfo();
  info->defaultSeries = 0;
  info->seriesSet = 1;
}

// The first read has a side effect: a record that was never given a series loads the fallback
// series and counts as set from then on.
s32 CreateADriverGetSeries() {
  CADInfoT* info = _CreateADriverGetInfo();
  if (!info->seriesSet) {
    // The mark is up while the fallback series loads, so the colour refresh keeps the prologue's
    // colours. CreateADriverSetSeries clears it as it ends.
    info->defaultSeries = 1;
    CreateADriverSetSeries(kCADFallbackSeries);
  }
  return s32(_CreateADriverGetInfo()->series);
}

u8 CreateADriverGetFaceID() { return _CreateADriverGetInfo()->face; }
u8 CreateADriverGetHead() { return _CreateADriverGetInfo()->head; }
u8 CreateADriverGetBodySize() { return _CreateADriverGetInfo()->bodySize; }
u8 CreateADriverGetFrontendHat() { return _CreateADriverGetInfo()->hat; }
u8 CreateADriverGetBackendHat() { return _CreateADriverGetInfo()->hat; }
u8 CreateADriverGetShades() { return _CreateADriverGetInfo()->shades; }
u8 CreateADriverGetUniformID() { return Started(FG_CAREER) ? _CreateADriverGetInfo()->uniform : kCADNonCareerUniform; }
// Models follow the head number from resource 759 on: head 2 gives 761.
u32 CreateADriverGetBackendModelResID() { return u32(CreateADriverGetHead()) + 759; }
const u32* CreateADriverGetColors() { return _CreateADriverGetInfo()->colors; }
void CreateADriverSetPrologueColorUsage(u8 on) { _CAD_bUsePrologueUniformColors = on; }
u8 CreateADriverGetPrologueColorUsage() { return _CAD_bUsePrologueUniformColors; }

// ---- [SECTION] colours ---------------------------------------------------------------------------
namespace {
constexpr CustomCarColorT kPrologueColors[4] = {{50, 130, 240}, {10, 100, 130}, {30, 20, 170}, {60, 50, 65}};

constexpr char kSqlDriverCar[] =
    "select 'PMRC'.'DIRC' into \x82 and 'PMRC'.'NTSC' into \x82 from 'PMRC' inner join 'SRAC' on 'SRAC'.'DIRC' = "
    "'PMRC'.'DIRC' where 'PMRC'.'DIRD' = \x82 and 'SRAC'.'SRES' = \x82";
constexpr char kSqlCustomColour[] =
    "select 'DERP' into \x82 and 'NRGP' into \x82 and 'ULBP' into \x82 from 'LAPC' where 'DIRC' = \x82 and 'DIOC' = "
    "\x82";
constexpr char kSqlTeamColours[] =
    "select 'DRPI' into \x82 and 'NGPI' into \x82 and 'LBPI' into \x82 and 'DRSI' into \x82 and 'NGSI' into \x82 and "
    "'LBSI' into \x82 from 'KSRC' where 'DIRC' = \x82 and 'NXTC' = \x82";

// Picks four colours and stores them combined in the current record. The prologue's set is the
// starting point, so a colour that cannot be read keeps its prologue value. A custom car supplies
// four colours, from the car being edited or from the database; another car supplies two team
// colours, completed with white and black.
void _CreateADriverRefreshColors(s32 driverId) {
  CADInfoT* info = _CreateADriverGetInfo();
  CustomCarColorT c[4] = {kPrologueColors[0], kPrologueColors[1], kPrologueColors[2], kPrologueColors[3]};
  s32 car = -1, skin = 0;
  const bool found =
      QDbCompilePerformOp(nullptr, kSqlDriverCar, &car, &skin, driverId, s32(info->series)) == QDB_ERROR_NONE;
  // Three cases leave the starting colours alone: the prologue switch, a marked fallback load, and
  // a driver whose car query does not succeed for this series.
  if (_CAD_bUsePrologueUniformColors || info->defaultSeries || !found) {
    // the prologue's colours stand
  } else if (CustomCarDBIsCustomCar(car)) {
    BakeableCarC* edited = BakeableCarC::GetByPlayerID(0);
    // While the create-a-car or driver-select screen is up in the front end, the colours of the
    // car being edited go before the stored ones.
    if (edited && FrontEndStage() && (MsgCreateACarIsInited() || MsgDriverSelectIsInited())) {
      // A negative id means that the edited car has not been tied to a car yet, so it is given
      // this one before its colours are read.
      if (edited->GetCarID() < 0) edited->SetCarID(car, 1);
      for (s32 i = 0; i < 4; ++i) c[i] = edited->GetColor(i);
    } else {
      // Each colour is a row of its own, keyed by car and index, so a missing row costs only that
      // one colour.
      for (s32 i = 0; i < 4; ++i) {
        s32 r = 0, g = 0, b = 0;
        if (QDbCompilePerformOp(nullptr, kSqlCustomColour, &r, &g, &b, car, i) == QDB_ERROR_NONE)
          c[i] = CustomCarColorT{u8(r), u8(g), u8(b)};
      }
    }
  } else {
    s32 v[6] = {};
    if (QDbCompilePerformOp(nullptr, kSqlTeamColours, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], car, skin) ==
        QDB_ERROR_NONE) {
      c[0] = CustomCarColorT{u8(v[0]), u8(v[1]), u8(v[2])};
      c[1] = CustomCarColorT{u8(v[3]), u8(v[4]), u8(v[5])};
    }
    // The team row holds two colours only. The other two are fixed, also when the row was not
    // found.
    c[2] = CustomCarColorT{255, 255, 255};
    c[3] = CustomCarColorT{0, 0, 0};
  }
  for (s32 i = 0; i < 4; ++i) info->colors[i] = CustomCarCombineColors(&c[i], 255);
}
}  // namespace

// Asks the database for the driver again instead of using _CAD_DriverId, with the created driver's
// id as the starting value. A closed series is replaced first, so the colours are worked out for
// the series that remains.
void CreateADriverRefreshColors() {
  AdjustSeries(_CreateADriverGetInfo());
  s32 driver = kCreatedDriverId;
  QDbCompilePerformOp(nullptr, kSqlPlayerDriver, &driver);
  _CreateADriverRefreshColors(driver);
}

void CreateADriverRefreshColorsByDriverID(s32 driverId) { _CreateADriverRefreshColors(driverId); }

// ---- [SECTION] uniform ---------------------------------------------------------------------------
void _CreateADriverUpdatePalette(TexMatTypeHdr_t* texture, u32 resource) {
  if (!texture) return;
  const u32* c = _CreateADriverGetInfo()->colors;
  for (u32 p = 0; p < TexGetNumPalettes(texture); ++p) {
    TexPaletteChunk_t* chunk = TexGetPaletteByIndex(texture, p);
    if (!chunk || !chunk->pData.get()) continue;
    // An entry takes two bytes, so a chunk of 512 bytes holds 256 colours. Larger chunks are cut
    // to 256, the room in pal.
    const u32 n = chunk->DataSize / 2 < 256 ? chunk->DataSize / 2 : 256;
    u32 pal[256] = {};
    _CustomCarTexCopyHWPalette(pal, chunk->pData.get(), n);
    auto G = [&](u32 from, u32 to, s32 first, s32 last) {
      CustomCarTexCreateColorGradient(pal, from, to, first, last, 0, 255);
    };
    // The ramps begin at entry 16 and leave entries 0 to 15 as loaded. Neighbouring ramps share
    // their border entry and its colour: for resource 39, c[1] ends the first ramp at 112 and
    // starts the second there. The layouts with several ramps return to c[0] at 255.
    switch (resource) {
      case 37:
      case 38: G(c[0], c[1], 16, 255); break;
      case 39: case 40: case 41: case 43: case 44: case 45:
        G(c[0], c[1], 16, 112);
        G(c[1], c[2], 112, 208);
        G(c[2], c[0], 208, 255);
        break;
      case 42:
      case 46:
        G(c[0], c[1], 16, 80);
        G(c[1], c[2], 80, 144);
        G(c[2], c[3], 144, 208);
        G(c[3], c[0], 208, 255);
        break;
      default:
        // A resource without a ramp layout keeps its colours, except that the last entry of a full
        // palette turns black with its top byte kept.
        if (n == 256) pal[255] &= 0xFF000000u;
        break;
    }
    // Writes back as many entries as were read, so a short palette is not overrun.
    _CustomCarTexGenerateHWPalette(chunk->pData.get(), pal, n);
  }
}

namespace {
// Loads a texture and relocates it in place, which must happen before its chunks are used. It
// answers null for a missing file, an id past its end, or data too short for the header. In the
// null case nothing stays loaded, so a caller unloads only what it was given.
TexMatTypeHdr_t* LoadTexture(ResFileT* file, u32 id) {
  if (!file || id >= ResGetNumResources(file)) return nullptr;
  void* data = ResLoad(file, id, MEM_HEAP_MAIN);
  const u32 size = data ? ResGetSize(file, id) : 0;
  // A failed load has size 0 and leaves by the same way as short data; only the latter has
  // something to unload.
  if (size < sizeof(TexMatTypeHdr_t)) {
    if (data) ResUnLoad(file, id);
    return nullptr;
  }
  auto* h = static_cast<TexMatTypeHdr_t*>(data);
  TexMipmapRelocate(h, size);
  return h;
}
// Lays one texture over base and releases it, so that only the base stays loaded. A nonzero
// uniform is also the resource id whose ramps recolour the layer; this has to happen before the
// blend copies its colours into the base. A layer that cannot be loaded is skipped.
void BlendAndUnload(ResFileT* file, TexMatTypeHdr_t* base, u32 id, u32 uniform) {
  TexMatTypeHdr_t* layer = LoadTexture(file, id);
  if (!layer) return;
  if (uniform) _CreateADriverUpdatePalette(layer, uniform);
  CustomCarTexAlphaBlend(base, layer, 0, 0);
  ResUnLoad(file, id);
}
}  // namespace

TexMatTypeHdr_t* CreateADriverUpdateUniform(ResFileT* file, u32* resource) {
  const u32 uniform = resource ? *resource : kCADFirstUniformRes;
  // Set before the first load, so the caller finds the base's id here even when null comes back.
  if (resource) *resource = kCADUniformBaseRes;
  TexMatTypeHdr_t* base = LoadTexture(file, kCADUniformBaseRes);
  if (!base) return nullptr;
  CustomCarTexClearTexture(base, 0);
  // A uniform the file does not hold leaves the plain base under the overlay.
  if (uniform != kCADUniformBaseRes && uniform != kCADUniformOverlayRes) BlendAndUnload(file, base, uniform, uniform);
  // The overlay goes on last, to lie above the uniform. It passes 0 to keep its own palettes; its
  // id would reach the default case of the recolouring and blacken entry 255.
  BlendAndUnload(file, base, kCADUniformOverlayRes, 0);
  for (u32 i = 0; i < base->NumTextures; ++i) {
    TexTextureChunk_t* t = TexGetTextureByIndex(base, i);
    // A 32-bit pixel takes four bytes, so 256 by 256 needs 262144. The product is formed in 64
    // bits so that large sizes cannot wrap, and a texture with less data than that is left
    // unswizzled.
    if (!t || !t->pData.get() || u64(t->Width) * t->Height * 4 > t->DataSize) continue;
    LLCustomCarTexSwizzleTexture(t->pData.get(), t->Width, t->Height, 32, 1);
  }
  return base;
}

// ---- [SECTION] screen ----------------------------------------------------------------------------
namespace {
// The count and the cursor below use the same condition, so the rows counted by message 0 are the
// ones message 1 can ask for, 0 to count - 1. Change both together.
constexpr char kSqlStateCount[] = "select count(*) into \x85 from 'MNTS' where 'DITS' != -1";
constexpr char kSqlStateCursor[] = "declare \x8A cursor for select * from 'MNTS' where 'DITS' != -1";
constexpr char kSqlStateFetch[] = "fetch next \x8A 'MNTS' into \x88";
constexpr char kSqlSaveParts[] = "update 'TDAC' set 'FDAC' = \x82 and 'SFDC' = \x82 and 'BDAC' = \x82";
constexpr char kSqlLoadParts[] = "select 'FDAC' into \x82 and 'SFDC' into \x82 and 'BDAC' into \x82 from 'TDAC'";
constexpr char kSqlLoadShades[] = "select 'GSDC' into \x82 from 'GDAC' where 'SRES' = \x82";
constexpr char kSqlRenameDriver[] = "update 'RVRD' set 'MANF' = \x88 and 'MANL' = \x88 where 'DIRD' = \x82";
constexpr char kSqlAddDriver[] = "insert into 'RVRD' set 'DIRD' = \x82 and 'MANF' = \x88 and 'MANL' = \x88";
constexpr char kSqlSaveBio[] =
    "update 'TDAC' set 'MANF' = \x88 and 'MANL' = \x88 and 'YTIC' = \x88 and 'ADAC' = \x82 and 'DITS' = \x82 and "
    "'MNMT' = \x88 where 'DIRD' = \x82";
constexpr char kSqlLoadBio[] =
    "select 'MANF' into \x88 and 'MANL' into \x88 and 'ADAC' into \x82 and 'YTIC' into \x88 and 'DITS' into \x82 and "
    "'MNMT' into \x88 from 'TDAC' where 'DIRD' = \x82";

// A null out means that there is nowhere to answer; the handler's work is still done.
void AddInt(FenraMessage* out, int v) {
  if (out) out->AddInt(v);
}
// The texts passed here lie in local buffers of the calling functions, hence the copying variant.
void AddText(FenraMessage* out, const char* text) {
  if (out) out->AddStringCopy(text);
}

// Text fields of the biography, cut to their room.
template <size_t N>
void BioText(char (&dst)[N], const FenraMessage& in, u32 field) {
  CopyText(dst, in.GetText(field));
}

// Answers the name at a zero-based row: it declares the cursor, sets its row directly and fetches
// once. A row out of range or a failed statement still adds a text, the empty one it started with,
// so the reply keeps its shape.
void StateName(s32 row, FenraMessage* out) {
  char name[256] = {};
  QDbExprCursor_t c{};
  QDbReturn_t ret{};
  const QDbErrorE declared = QDbCompilePerformOp(&ret, kSqlStateCursor, &c);
  // The row is checked against the declared count before it is narrowed to 16 bits below.
  if (declared == QDB_ERROR_NONE && row >= 0 && u32(row) < ret.rowsAffected) {
    c.CurrentRow = u16(row);
    QDbCompilePerformOp(nullptr, kSqlStateFetch, &c, name);
  }
  // A result without rows is treated as an open cursor too and is destroyed just the same.
  if (declared == QDB_ERROR_NONE || declared == QDB_ERROR_NOROWRESOLVE) QDbSQLDestroyCursor(&c);
  AddText(out, name);
}

// Takes first name, last name, biography number, city, state and team, the order in which LoadBio
// answers them. The closing call sets the current series again, which reloads the record with the
// new texts.
void SaveBio(const FenraMessage& in) {
  // The sizes match the fields of CADInfoT, so a text is cut alike in the database and in the
  // record.
  char first[15], last[15], city[20], team[30];
  BioText(first, in, 0);
  BioText(last, in, 1);
  const s32 bio = in.GetIntField(2);
  BioText(city, in, 3);
  const s32 state = in.GetIntField(4);
  BioText(team, in, 5);
  // A hidden name acts before it is stored.
  UnlockFantasyDriver(first, last);
  // The created driver may have no driver row yet (the game data gives him
  // only his own record): the rename then makes it with his names, or it would change nothing.
  QDbReturn_t renamed{};
  const QDbErrorE rename = QDbCompilePerformOp(&renamed, kSqlRenameDriver, first, last, kCreatedDriverId);
  // renamed starts at 0 rows, so the count alone could not tell a failed statement from one that
  // matched nothing. The error test keeps other failures from inserting a row.
  if ((rename == QDB_ERROR_NONE || rename == QDB_ERROR_NOROWRESOLVE) && renamed.rowsAffected == 0)
    QDbCompilePerformOp(nullptr, kSqlAddDriver, kCreatedDriverId, first, last);
  QDbCompilePerformOp(nullptr, kSqlSaveBio, first, last, city, bio, state, team, kCreatedDriverId);
  CreateADriverSetSeries(CreateADriverGetSeries());
}

// Reads the database and not the record, which has no field for the state number. All values start
// empty or 0, so the six answers are added whatever the query returns.
void LoadBio(FenraMessage* out) {
  char first[256] = {}, last[256] = {}, city[256] = {}, team[256] = {};
  s32 bio = 0, state = 0;
  QDbCompilePerformOp(nullptr, kSqlLoadBio, first, last, &bio, city, &state, team, kCreatedDriverId);
  AddText(out, first);
  AddText(out, last);
  AddInt(out, bio);
  AddText(out, city);
  AddInt(out, state);
  AddText(out, team);
}
}  // namespace

// Answers 1 for a message it knows and 0 otherwise; failures of the database are not reported.
// Messages 2 and 4 save and load the parts, 3 and 5 the biography, and 0 and 1 serve the list of
// states.
u8 MsgCreateADriver(u16 message, const FenraMessage& in, FenraMessage* out) {
  switch (message) {
    case 0: {
      u32 count = 0;
      QDbCompilePerformOp(nullptr, kSqlStateCount, &count);
      AddInt(out, int(count));
      return 1;
    }
    case 1: StateName(in.GetIntField(0), out); return 1;
    case 2:
      // The message carries body, head and face while the statement wants face, head and body, so
      // the fields are passed in reverse.
      QDbCompilePerformOp(nullptr, kSqlSaveParts, in.GetIntField(2), in.GetIntField(1), in.GetIntField(0));
      // The record keeps the look a figure loads with; a stale one would
      // show the parts from before the save.
      CreateADriverSetSeries(CreateADriverGetSeries());
      return 1;
    case 3: SaveBio(in); return 1;
    case 4: {
      s32 face = 0, head = 0, body = 0, shades = 0;
      QDbCompilePerformOp(nullptr, kSqlLoadParts, &face, &head, &body);
      // Shades are kept by series. Asking for the series loads the fallback one if none was set
      // yet.
      QDbCompilePerformOp(nullptr, kSqlLoadShades, &shades, CreateADriverGetSeries());
      // The first three answers follow the field order of message 2; the shades come as a fourth,
      // which that message does not save.
      AddInt(out, body);
      AddInt(out, head);
      AddInt(out, face);
      AddInt(out, shades);
      return 1;
    }
    case 5: LoadBio(out); return 1;
    // Only the switch changes here and in message 7. The record's colours follow at the next
    // colour refresh.
    case 6: CreateADriverSetPrologueColorUsage(1); return 1;
    case 7: CreateADriverSetPrologueColorUsage(0); return 1;
    default: return 0;
  }
}

// ---- [SECTION] keyboards -------------------------------------------------------------------------
namespace {
class NameCreateInstanceDataC : public Service::CreateInstanceDataInterfaceC {
 public:
  NameCreateInstanceDataC(u32 minChars, u32 maxChars, const char* title)
      : uMinChars(minChars), uMaxChars(maxChars), pTitle(title) {}
  u32 uMinChars;
  u32 uMaxChars;
  const char* pTitle;
};

class NameConcreteC : public Keyboard::AbstractC {
 public:
  explicit NameConcreteC(const Keyboard::DataT* data) : AbstractC(data) {}
  ~NameConcreteC() override = default;
  u8 IsKeyEnabled(char, u8) override { return 1; }
  // Accepts every text and points each result that was asked for at an empty string. The string is
  // static so that it outlives the call.
  int ValidateText(char** a, char** b, char** c) override {
    static char empty[1] = "";
    if (a) *a = empty;
    if (b) *b = empty;
    if (c) *c = empty;
    return 1;
  }
  static Service::InterfaceC* CreateInstance(const Service::CreateInstanceDataInterfaceC* data) {
    // Data of another type, or null, gives a null cast and so no keyboard.
    const auto* d = dynamic_cast<const NameCreateInstanceDataC*>(data);
    if (!d) return nullptr;
    static char empty[1] = "";
    // The title comes from a string literal. The cast only fits the field's type; nothing may
    // write through that pointer.
    const Keyboard::DataT kd{const_cast<char*>(d->pTitle), empty,
                             d->uMaxChars,                 kNameKeyboardMinChars,
                             Keyboard::CAPTIAL_WORD,       Keyboard::ENTRYMODE_EXAMPLE,
                             Keyboard::MODE_NONONLINECHAT};
    return Service::New<NameConcreteC>(&kd);
  }
};

// Pairs by index with kNameKeyboardIds: first name, last name, city, team. The id numbers
// themselves run in another order, so keep both arrays in step. Each maximum is one less than the
// matching buffer in SaveBio, which leaves room for the terminator.
const NameCreateInstanceDataC kNameKeyboards[] = {
    {kNameKeyboardMinChars, 14, "Enter First Name"},
    {kNameKeyboardMinChars, 14, "Enter Last Name"},
    {kNameKeyboardMinChars, 19, "Enter City"},
    {kNameKeyboardMinChars, 29, "Enter Team Name"},
};
constexpr u32 kNameKeyboardIds[] = {kNameKeyboardFirst, kNameKeyboardLast, kNameKeyboardCity, kNameKeyboardTeam};
}  // namespace

void RegisterNameKeyboard() {
  for (u32 i = 0; i < 4; ++i) Keyboard::Register(kNameKeyboardIds[i], NameConcreteC::CreateInstance, &kNameKeyboards[i]);
}

void UnregisterNameKeyboard() {
  for (u32 id : kNameKeyboardIds) Keyboard::Unregister(id);
}
