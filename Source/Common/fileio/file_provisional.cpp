// PROVISIONAL bodies with the final interface: every call is journaled and
// answers neutrally. The owner of the module replaces this file whole.
#include "Source/Common/absent/absent.h"
#include "Source/Common/fileio/file.h"
#include "Source/Common/fileio/fileasync.h"

namespace {
constexpr AbsentCallT kCalls[] = {
    {"FileInit", ABSENT_FREE, "File"},
    {"FileSetDeviceList", ABSENT_FREE, "File"},
    {"FileSetDefaultDevice", ABSENT_FREE, "File"},
    {"FileSetMemAllocFlags", ABSENT_FREE, "File"},
    {"FileInitErrorMessages", ABSENT_FREE, "File"},
};
AbsentTableC g_absent(1, "Engine core (provisional)", "Source/Common/fileio", kCalls);
}  // namespace

u32 FileInit(const FileInitParmT*) { return u32(g_absent.Call("FileInit")); }
u32 FileSetDeviceList(FilevDeviceList_t*) { return u32(g_absent.Call("FileSetDeviceList")); }
u32 FileSetDefaultDevice(s32) { return u32(g_absent.Call("FileSetDefaultDevice")); }
u32 FileSetMemAllocFlags(u32) { return u32(g_absent.Call("FileSetMemAllocFlags")); }
void FileInitErrorMessages(const char*, s32) { g_absent.Call("FileInitErrorMessages"); }
