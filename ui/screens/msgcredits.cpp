// The credits roll: the 'SDRC' lines by category, in 'ROID' order, one line a
// request, with a blank line before each heading and three between categories.
#include "ui/screens/msgcredits.h"

#include <cstring>

#include "Source/Common/q7db/q7db_sql.h"
#include "game/db/dbutil.h"
#include "ui/host/fenramessage.h"
#include "ui/screens/msghandlers.h"

namespace {
// Plays the credits out of a database table, one reply for each request. Message 0 loads the
// credits data and opens a cursor on category 1, message 3 then steps through the rows, and
// message 1 closes the cursor and resets the database. The file-level state carries the roll
// between requests: the open cursor, one cached line and a count of blanks still owed. While
// blanks are owed no row is fetched, so the cached line waits behind them. The first category
// without rows ends the roll.
constexpr char kSqlTotal[] = "select count(*) into \x85 from 'SDRC'";
constexpr char kSqlInCategory[] = "select count(*) into \x85 from 'SDRC' where 'ETAC' = \x82";
constexpr char kSqlBefore[] = "select count(*) into \x85 from 'SDRC' where 'ETAC' < \x82";
constexpr char kSqlOpen[] = "declare \x8A cursor for select * from 'SDRC' where 'ETAC' = \x82 order by 'ROID'";
constexpr char kSqlFetch[] = "fetch next \x8A 'YTRC' into \x82 and 'L1RC' into \x88";
constexpr s8 kHeadingBlanks = 2;   // one blank line shows before a heading
constexpr s8 kCategoryBlanks = 4;  // three between categories, then the last type's " "
constexpr s32 kEndPadding = 15;
constexpr s32 kHeading = 1;
constexpr u8 kGameModeCredits = 3;

QDbExprCursor_t _DBCreditsCursor{};
bool g_cursorOpen = false;
char _sCachedText[512] = "";
s32 _iCachedType = 0;
s8 _iSpaces = 0;
s32 _iCurrentLine = 0;
u32 _iTotalLines = 0;
s32 _iCategory = 1;
u8 _bCreditsEnd = 1;
s32 _nMode = 0;

void CloseCursor() {
  if (g_cursorOpen) QDbSQLDestroyCursor(&_DBCreditsCursor);
  g_cursorOpen = false;
  _DBCreditsCursor = QDbExprCursor_t{};
}

// Opens the category's rows; a category without rows ends the credits.
void OpenCategory() {
  CloseCursor();
  u32 rows = 0;
  QDbCompilePerformOp(nullptr, kSqlInCategory, &rows, _iCategory);
  // Categories have to be numbered from 1 without a gap: with rows in 1, 2 and 4, the roll stops
  // at 3.
  if (rows == 0) {
    _bCreditsEnd = 1;
    return;
  }
  QDbReturn_t ret{};
  const QDbErrorE e = QDbCompilePerformOp(&ret, kSqlOpen, &_DBCreditsCursor, _iCategory);
  // NOROWRESOLVE still counts as an open cursor, so CloseCursor destroys it later even though the
  // next line ends the roll.
  g_cursorOpen = e == QDB_ERROR_NONE || e == QDB_ERROR_NOROWRESOLVE;
  if (e != QDB_ERROR_NONE) _bCreditsEnd = 1;
}

void NextCategory(bool countLines) {
  if (_bCreditsEnd) return;
  ++_iCategory;
  u32 before = 0;
  QDbCompilePerformOp(nullptr, kSqlBefore, &before, _iCategory);
  if (countLines) _iCurrentLine = s32(before);
  OpenCategory();
  if (countLines) _iCurrentLine = _bCreditsEnd ? s32(_iTotalLines) + kEndPadding : s32(before) + 1;
  _iSpaces = 0;
}

// Typographic quotes and marks of the credit texts in the font's codes.
void ConvertText(char* text) {
  // Read as unsigned, because codes above 0x7F would be negative in a signed char and match none
  // of the cases.
  for (unsigned char* p = reinterpret_cast<unsigned char*>(text); *p; ++p) {
    switch (*p) {
      case 0x91:
      case 0x92: *p = '\''; break;
      case 0x93:
      case 0x94: *p = '"'; break;
      case 0x99: *p = 0xB0; break;
      case 0xA9: *p = 0xB2; break;
      case 0xAE: *p = 0xB1; break;
      default: break;
    }
  }
}

// Reads into locals first, so a failed fetch leaves the cached text and type alone; NextLine still
// sends the old type with the last blank between categories.
bool Fetch() {
  if (!g_cursorOpen) return false;
  char text[512] = {};
  s32 type = 0;
  if (QDbCompilePerformOp(nullptr, kSqlFetch, &_DBCreditsCursor, &type, text) != QDB_ERROR_NONE) return false;
  std::memcpy(_sCachedText, text, sizeof _sCachedText);
  _sCachedText[sizeof _sCachedText - 1] = '\0';
  ConvertText(_sCachedText);
  _iCachedType = type;
  if (type == kHeading) _iSpaces = kHeadingBlanks;
  return true;
}

void Reply(FenraMessage* out, const char* text, s32 type) {
  if (!out) return;
  out->AddStringCopy(text);
  out->AddInt(type);
}

void NextLine(FenraMessage* out) {
  if (_bCreditsEnd) {
    Reply(out, "endofcredits", -1);
    return;
  }
  ++_iCurrentLine;
  for (;;) {
    bool fetched = false;
    if (_iCurrentLine <= s32(_iTotalLines) && _iSpaces == 0) fetched = Fetch();
    if (fetched) {
      if (_iSpaces == 0 && _sCachedText[0] == '\0') std::strcpy(_sCachedText, " ");
      break;
    }
    if (_iSpaces > 0) break;
    if (_bCreditsEnd) {
      Reply(out, " ", 0);
      return;
    }
    NextCategory(false);
    if (_bCreditsEnd) {
      Reply(out, " ", 0);
      return;
    }
    --_iCurrentLine;
    _iSpaces = kCategoryBlanks;
    std::strcpy(_sCachedText, " ");
  }
  // A heading sets 2: this call sends a blank and leaves 1, and the next call sends the cached
  // heading. A category change sets 4: three blanks of type 0, then the cached " " with the last
  // row's type.
  if (_iSpaces > 1) {
    --_iSpaces;
    // Takes back the increment above, since a blank uses up no row of _iTotalLines.
    --_iCurrentLine;
    Reply(out, " ", 0);
  } else {
    _iSpaces = 0;
    Reply(out, _sCachedText, _iCachedType);
  }
}
}  // namespace

void MsgCreditsRelease() { CloseCursor(); }
void MsgCreditsToEnterFromEndGame() { _nMode = 1; }

u8 MsgCredits(u16 message, const FenraMessage&, FenraMessage* out) {
  switch (message) {
    case 0:
      CloseCursor();
      DbUtilLoadGameModeDB(kGameModeCredits);
      _iSpaces = 0;
      _bCreditsEnd = 0;
      _iCategory = 1;
      _iCurrentLine = 0;
      _iTotalLines = 0;
      _sCachedText[0] = '\0';
      _iCachedType = 0;
      QDbCompilePerformOp(nullptr, kSqlTotal, &_iTotalLines);
      OpenCategory();
      if (out) out->AddInt(_nMode);
      break;
    case 1:
      CloseCursor();
      DbUtilResetDB();
      _nMode = 0;
      _bCreditsEnd = 1;
      break;
    case 2: NextCategory(true); break;
    case 3: NextLine(out); break;
    default: break;  // 4, the next image, does nothing
  }
  return 1;
}
