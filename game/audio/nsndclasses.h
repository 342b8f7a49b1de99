// Race audio's audio-core classes: one table of names, ids and member
// layouts (with each member's range), read by the game's voice blocks and by
// the tools that write the descriptors and graphs, so they cannot drift.
#pragma once
#include "platform/types.h"

// Describes each sound class and global variable of race audio as a constant row: its name, its id
// and the ordered words it takes, each with a range. An NSndClassE value serves as handle and as
// row index, so enum and table must stay in the same order. The small builders in nsndclass write
// the common ranges. NSndMemberCount finds how many words a row has, and NSndClampMember fits a
// value into the range of one word.
inline constexpr s16 kNSndSystemId = 0x13A1;

// Both limits are inclusive. For example, the distance of 65535 that the engine code sets for an
// empty pack becomes 5000 under ThePack's range.
struct NSndMemberDef {
  const char* name;
  s32 lo, hi;  // a pushed value is clamped into lo..hi
};
// Members left out of a row are zero-filled by the language, and their null names end the list. A
// row that uses all sixteen, such as GEN5_Engine, has no end mark, so readers must also stop at
// 16.
struct NSndClassRow {
  const char* name;
  u16 id;
  bool global;   // a global variable, not a class
  bool triplet;  // played through create/member-data/destroy functions
  NSndMemberDef members[16];  // member-data words in order (name null ends the list)
};

// Rows in the order of the handles; the global variables last.
enum NSndClassE : u32 {
  // A new class needs its entry here and its row in kNSndClasses at the same position, or later
  // handles would pick a neighbour's layout. NSND_NUM_CLASSES sizes the table: an extra row fails
  // to compile, but a forgotten one leaves an empty row at the end without an error.
  NSND_CLASS_PAUSE, NSND_CLASS_TERRAIN, NSND_CLASS_BUMP, NSND_CLASS_SCRAPE, NSND_CLASS_DEBRIS,
  NSND_CLASS_ENGINE_AICAR, NSND_CLASS_FIRE, NSND_CLASS_HELICOPTER, NSND_CLASS_WIND, NSND_CLASS_DONUT,
  NSND_CLASS_AMBIENCE, NSND_CLASS_TIREBLOW, NSND_CLASS_BACKFIRE, NSND_CLASS_SCRAPE_AI, NSND_CLASS_SKID_MONO,
  NSND_CLASS_SKID_STEREO, NSND_CLASS_SKID_AI, NSND_CLASS_LOOSEPART, NSND_CLASS_SCRAPE_CAR2WALL,
  NSND_CLASS_SCRAPE_CAR2CAR, NSND_CLASS_SCRAPE_RIM2GROUND, NSND_CLASS_GEN5_ENGINE, NSND_CLASS_PACK,
  NSND_CLASS_SPATIALIZATION, NSND_CLASS_RACEPAUSED, NSND_NUM_CLASSES
};

namespace nsndclass {
inline constexpr s32 kAny = 0x7FFFFFFF;
// Covers the full range of a u16, the type in which the engine code receives its azimuths, so
// clamping never alters one.
inline constexpr NSndMemberDef Az(const char* n) { return {n, 0, 65535}; }
// Negative volumes become 0 and larger ones stop at 32767, the top of a signed 16-bit value.
inline constexpr NSndMemberDef Vol(const char* n) { return {n, 0, 32767}; }
// Clamping does not test for truth: 5 becomes 1, but -1 becomes 0.
inline constexpr NSndMemberDef Flag(const char* n) { return {n, 0, 1}; }
// The lower limit is fixed at 0. Members that need another one are written out in braces, such as
// the wind speed from -255 to 255 or a pitch starting at 2048.
inline constexpr NSndMemberDef Word(const char* n, s32 hi = 32767) { return {n, 0, hi}; }
}  // namespace nsndclass

// Member layouts are those race audio writes; a graph reads no more words
// than its class's block holds.
inline constexpr NSndClassRow kNSndClasses[NSND_NUM_CLASSES] = {
    {"PauseEvent", 0x54F3, false, false, {nsndclass::Word("unused")}},
    {"TerrainEvent", 0x61B3, false, false,
     {nsndclass::Word("speed", 255), nsndclass::Word("terrain", 6), nsndclass::Word("zero", 65535),
      nsndclass::Vol("volume")}},
    {"BumpEvent", 0x7F69, false, true, {nsndclass::Vol("volume")}},
    {"ScrapeEvent", 0x7AF5, false, true, {nsndclass::Vol("volume"), nsndclass::Word("pitch")}},
    {"DebrisEvent", 0x0D0D, false, false,
     {nsndclass::Word("intensity", 127), nsndclass::Az("azimuth"), nsndclass::Vol("volume"),
      nsndclass::Word("surface", 2), nsndclass::Word("part", 4), nsndclass::Flag("hard")}},
    {"EngineEvent_AICar", 0x162E, false, false,
     {nsndclass::Word("rpm", 11999), nsndclass::Word("distance", 5000), nsndclass::Az("azimuth"),
      nsndclass::Vol("volume"), {"pitchDeviation", 2048, 8191}, nsndclass::Flag("passBy")}},
    {"FireEvent", 0x40C9, false, false,
     {nsndclass::Az("azimuth"), nsndclass::Vol("volume"), nsndclass::Flag("start"), nsndclass::Word("doppler", 8191)}},
    {"HelicopterEvent", 0x16B0, false, false, {nsndclass::Vol("volume")}},
    {"WindEvent", 0x0696, false, false,
     {{"speed", -255, 255}, nsndclass::Vol("volume"), nsndclass::Word("draft", 100), nsndclass::Vol("draftVolume")}},
    {"DonutEvent", 0x38DF, false, false,
     {nsndclass::Word("speed", 255), nsndclass::Vol("volume"), nsndclass::Az("azimuth")}},
    {"AmbienceEvent", 0x43C2, false, false, {nsndclass::Vol("volume")}},
    {"TireBlowEvent", 0x47D2, false, false,
     {nsndclass::Az("azimuth"), nsndclass::Vol("volume"), nsndclass::Word("strength", 255)}},
    {"BackfireEvent", 0x478A, false, false, {nsndclass::Vol("volume")}},
    {"ScrapeEvent_AIScrape", 0x7436, false, true, {nsndclass::Vol("volume"), nsndclass::Word("pitch")}},
    {"SkidEvent_Mono", 0x30C0, false, false,
     {nsndclass::Word("intensity", 127), nsndclass::Az("azimuth"), nsndclass::Vol("volume"),
      nsndclass::Word("terrain", 2)}},
    {"SkidEvent_Stereo", 0x0E3E, false, false,
     {nsndclass::Word("intensityA", 127), nsndclass::Word("intensityB", 127), nsndclass::Az("azimuthA"),
      nsndclass::Az("azimuthB"), nsndclass::Vol("volume"), nsndclass::Word("terrainA", 2),
      nsndclass::Word("terrainB", 2)}},
    {"SkidEvent_AISkid", 0x5E3D, false, false,
     {nsndclass::Word("intensity", 127), nsndclass::Az("azimuth"), nsndclass::Vol("volume"),
      nsndclass::Word("pitch", 8191)}},
    {"LoosePartEvent", 0x03BF, false, false,
     {nsndclass::Flag("hinged"), {"swing", -128, 127}, nsndclass::Flag("flag"), nsndclass::Az("azimuth"),
      nsndclass::Vol("volume"), {"pitch", 2048, 8191}}},
    {"ScrapeEvent_Car2Wall", 0x6D16, false, false,
     {nsndclass::Word("intensity", 127), nsndclass::Word("speed", 255), nsndclass::Az("azimuth"),
      nsndclass::Vol("volume")}},
    {"ScrapeEvent_Car2Car", 0x6342, false, false,
     {nsndclass::Word("intensity", 127), nsndclass::Word("speed", 255), nsndclass::Az("azimuth"),
      nsndclass::Vol("volume")}},
    {"ScrapeEvent_Rim2Ground", 0x451B, false, false,
     {nsndclass::Word("intensity", 127), nsndclass::Word("speed", 255), nsndclass::Az("azimuth"),
      nsndclass::Vol("volume")}},
    {"GEN5_Engine", 0x3F7B, false, false,
     {nsndclass::Vol("throttle"), nsndclass::Vol("volumeA"), nsndclass::Vol("volumeB"),
      nsndclass::Word("limiterDepth", 1024), nsndclass::Word("limiterOn", 1024), nsndclass::Vol("reserved5"),
      nsndclass::Word("cameraPerspective", 1024), nsndclass::Word("rpm", 11000), nsndclass::Flag("gearShift"),
      nsndclass::Word("reserved9", 4096), nsndclass::Flag("backfire"), nsndclass::Word("reserved11", 65535),
      nsndclass::Word("playerIndex", 4), nsndclass::Flag("shareDraft"), nsndclass::Word("reserved14", 100),
      nsndclass::Flag("running")}},
    {"ThePack", 0x0D88, false, false,
     {nsndclass::Word("rpm", 11000), nsndclass::Word("distance", 5000), nsndclass::Vol("volume"),
      {"pitchDeviation", 2048, 8191}}},
    {"SpatializationMode", 0x3A44, true, false, {nsndclass::Word("mode")}},
    // 1 while a PauseEvent lives; every race graph pauses its players then.
    {"RacePaused", 0x5A50, true, false, {nsndclass::Flag("paused")}},
};

// Counts names up to the first null one: ThePack gives 4 and GEN5_Engine 16. The test for 16 comes
// first, so a full row is not read past its end. Since it is constexpr, the count can also be used
// at compile time.
inline constexpr u32 NSndMemberCount(const NSndClassRow& row) {
  u32 n = 0;
  while (n < 16 && row.members[n].name) ++n;
  return n;
}
// The value clamped into a member's range.
inline constexpr s32 NSndClampMember(const NSndMemberDef& m, s32 v) { return v < m.lo ? m.lo : v > m.hi ? m.hi : v; }
