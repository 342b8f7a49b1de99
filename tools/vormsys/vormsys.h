// The race audio's audio-core descriptors from one declarative list: the
// system descriptor (system 0x13A1: the 24 event classes, SpatializationMode
// and RacePaused global variables, and the create/member-data/destroy functions of the
// classes played through the compatibility layer) and the compatibility
// descriptor (a 16-byte header whose count at 10 gives the 84-byte entries).
#pragma once
#include <vector>

#include "game/audio/nsndclasses.h"
#include "platform/types.h"

namespace vormsys {

inline constexpr s16 kSystemId = kNSndSystemId;

// The table is the game's own (game/audio/nsndclasses.h).
using ClassRow = NSndClassRow;
inline constexpr const auto& kClasses = kNSndClasses;
inline constexpr u32 kNumClasses = NSND_NUM_CLASSES;

// Member words of a row, and the index of a named one (-1 none).
u32 MemberCount(const ClassRow& row);
s32 MemberIndex(const ClassRow& row, const char* name);

// The id of a triplet class's function f (0 create, 1 member data, 2 destroy).
u16 TripletFunctionId(u32 row, u32 f);
std::vector<u8> SystemDescriptor();
std::vector<u8> CompatDescriptor();

}  // namespace vormsys
