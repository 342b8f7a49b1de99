// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "Source/Common/maths/maths.h"
#include "Source/Common/matrix/matrix.h"
#include "Source/Common/object/object.h"
#include "Source/Common/sort/sort.h"
#include "game/time/gametime.h"
#include "game/time/gamerand.h"

namespace {
// Lets callers of the maths, matrix, object, sort, time and random modules link and run with
// placeholder answers. Each function hands its name to g_absent, ignores its arguments and returns
// the answer cast to its type, or nothing. No stacks, lists or random state are created. All rows
// are ABSENT_FREE, the init and shutdown names included, and each string passed below has its row
// here.
constexpr AbsentCallT kCalls[] = {
    {"MathInit", ABSENT_FREE, "Math"},
    {"MathShutdown", ABSENT_FREE, "Math"},
    {"MathGetRandomSeed", ABSENT_FREE, "Math"},
    {"MatInit", ABSENT_FREE, "Mat"},
    {"MatShutdown", ABSENT_FREE, "Mat"},
    {"MatNewStack", ABSENT_FREE, "Mat"},
    {"MatDelStack", ABSENT_FREE, "Mat"},
    {"MatSetStack", ABSENT_FREE, "Mat"},
    {"ObjInit", ABSENT_FREE, "Obj"},
    {"ObjShutdown", ABSENT_FREE, "Obj"},
    {"ObjNewList", ABSENT_FREE, "Obj"},
    {"ObjDelList", ABSENT_FREE, "Obj"},
    {"SortInit", ABSENT_FREE, "Sort"},
    {"SortShutdown", ABSENT_FREE, "Sort"},
    {"TIMEInit", ABSENT_FREE, "Time"},
    {"TIMEShutdown", ABSENT_FREE, "Time"},
    {"InitRand", ABSENT_FREE, "Rand"},
    {"DeInitRand", ABSENT_FREE, "Rand"},
};
AbsentTableC g_absent(1, "Engine core (provisional)", "Source/Common/maths", kCalls);
}  // namespace

// maths.cpp, mathrand.cpp and matrix.cpp define functions with these same signatures, so a program
// can link either those or this set, not both.
u32 MathInit() { return u32(g_absent.Call("MathInit")); }
u32 MathShutdown() { return u32(g_absent.Call("MathShutdown")); }
u32 MathGetRandomSeed() { return u32(g_absent.Call("MathGetRandomSeed")); }
u32 MatInit(u32) { return u32(g_absent.Call("MatInit")); }
u32 MatShutdown() { return u32(g_absent.Call("MatShutdown")); }
u32 MatNewStack(u32, u32) { return u32(g_absent.Call("MatNewStack")); }
u32 MatDelStack(u32) { return u32(g_absent.Call("MatDelStack")); }
void MatSetStack(u32) { g_absent.Call("MatSetStack"); }
u32 ObjInit(u32) { return u32(g_absent.Call("ObjInit")); }
u32 ObjShutdown() { return u32(g_absent.Call("ObjShutdown")); }
ObjListHdr_t* ObjNewList(u32, u32, u32, const void*, const void*, u32, u32, s32) {
  g_absent.Call("ObjNewList");
  // The call is recorded for its name alone, and the caller gets a null list, so it must not
  // follow the returned pointer.
  return nullptr;
}
void ObjDelList(ObjListHdr_t*) { g_absent.Call("ObjDelList"); }
u32 SortInit() { return u32(g_absent.Call("SortInit")); }
u32 SortShutdown() { return u32(g_absent.Call("SortShutdown")); }
void TIMEInit() { g_absent.Call("TIMEInit"); }
void TIMEShutdown() { g_absent.Call("TIMEShutdown"); }
void InitRand(u32) { g_absent.Call("InitRand"); }
void DeInitRand() { g_absent.Call("DeInitRand"); }
