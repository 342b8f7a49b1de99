// Engine state that tests share: where the sample disc is, and what a test
// that ran flow modules must put down itself, so the next test in the same
// process starts from what a fresh process has.
#pragma once
#include <string>

#include "platform/types.h"

// The sample disc: VELTRA_DISC when set (CTest sets it), else the disc the
// build writes beside the test binaries, so a binary run by hand finds it too.
const char* TestDiscRoot();

// What stopping every flow group leaves up, put down as the program's own
// shutdown does: the file module, whose flow module has no stop. Safe when
// it is down. Call before the heaps go: its tables live on them.
void TestFlowLeftoversDown();

// Points the disc drive at a folder that does not exist: nothing on the disc
// opens, as under CTest where the drive's default root holds no game data. Tests that
// need the disc set it themselves; a root left by an earlier test would
// otherwise decide whether the database loads.
void TestUseEmptyDisc();

// The memory module with the main heap as the default heap, where the flow
// manager's groups and the race's records live. Returns MemInitHeap's code.
u32 TestMainHeapUp(u32 size = 0x400000);

// A temporary folder for a test's own disc, made once per tag in this process.
const std::string& TestTempFolder(const char* tag);

// The file module on the game's default device ("data/" then the disc root),
// with room for maxFiles files; the heaps must be up. Returns FileInit's code.
u32 TestFilesUp(u32 maxFiles);
