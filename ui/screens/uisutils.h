// The text formats the screens, the HUD and the scenarios share: times,
// speeds, ordinals, dates, grouped numbers, session, paint-scheme and driver
// names. Every writer keeps to its buffer: a record's length, a given size or
// the capacity named beside the function.
#pragma once
#include "platform/types.h"

struct FenraMessage;

// A text record: its length word is the buffer's size in bytes, terminator
// included; text points at the characters.
struct UISString_t {
  u32 type;
  u32 length;
  char* text;
};

// Capacities of the writers that take a bare buffer.
inline constexpr u32 kUISTimeTextSize = 16;      // times, short and long
inline constexpr u32 kUISSpeedTextSize = 16;     // UISUtils_FormatSpeedString
inline constexpr u32 kUISPosTextSize = 35;       // finishing and qualifying texts
inline constexpr u32 kUISDateTextSize = 48;      // UISUtils_FancyDateToString
inline constexpr u32 kUISSessionTextSize = 12;   // UISUtils_FormatRaceSessionName
inline constexpr u32 kUISDriverNameSize = 64;    // UISUtils_VuiFormatDriverName_Abbreviated

// Splits a time in seconds; a time that is not finite or past what 32 bits of
// milliseconds hold splits as the largest such time (it formats as dashes).
void UISUtils_ConvertTime(f32 t, u16* h, u16* m, u16* s, u16* ms, u8* negative);
// "1:02.345", "12.500", "5.250"; "--:--.---" past 99 minutes. The sign is not shown.
void UISUtils_FormatTimeString(f32 seconds, char* out);
void UISUtils_FormatTime(f32 seconds, UISString_t* out);
// "1:02:05.500" past an hour; "--:--:--.---" past 99 hours.
void UISUtils_FormatLongTimeString(f32 seconds, char* out);
// "%d.%03d" of the speed rounded to the thousandth.
void UISUtils_FormatSpeed(f32 v, UISString_t* out);
// "%d.%02d" with both parts truncated.
void UISUtils_FormatSpeedString(f32 v, char* out);
// "1st", "12th", "112th" into a buffer of size bytes.
void UISUtils_FormatPos(u8 n, char* out, u32 size);
// "Qualified pole position", "Qualified 2nd position" (position from 1) into
// a buffer of size bytes.
void UISUtils_FormatQualifyingPos(s32 position, char* out, u32 size);
// "You WON!!!", "Finished 2nd position" (position from 1).
void UISUtils_FormatFinishingPos(s32 position, char* out);
// "Won July 04, 2003"; a month outside 1..12 reads "Month N".
void UISUtils_FancyDateToString(char* out, int month, int day, int year);
// "1,234,567"; a negative number keeps its sign before the groups. A text
// longer than the record is cut at its length.
void UISUtils_FormatNumber(int n, UISString_t* out);
// "Practice 1", "Qualify", "Race", ... for a session of a race.
void UISUtils_FormatRaceSessionName(char* out, u32 raceId, u16 session);
// "12 Corvane" (scheme number and name; the name alone for car 116); at most
// max bytes, terminator included; "" without a row.
void UISUtils_GetCarSkinName(int car, int scheme, char* out, int max);
// "Scheme 12-ABC", "Scheme ABC" for car 116.
void UISUtils_GetShortCarSkinName(int car, int scheme, char* out, int max);
// "A. Ashgrove"; the last name alone without a first, "" without a row.
void UISUtils_VuiFormatDriverName_Abbreviated(char* out, int driver);

// Field i of a message as a float, whatever its type: a float as it is, an
// int converted, a bool 0 or 1, an owned text read as a decimal number; a
// text the caller owns, a field past the count or anything else 0.
f32 UISUtils_VuiExtractFloatField(const FenraMessage& msg, u32 i);
