// File devices and asynchronous requests.
#pragma once
#include "platform/types.h"
struct FileInitParmT {
  char PCRootPath[128];
  char CDRootPath[128];
  char USBRootPath[128];
  char iLinkRootPath[128];
  char ConsoleHDCacheRootPath[128];
  char UserRootPath[128];
  char CDCachingPath[128];
  char CDCachingExtraFilePath[128];
  u32 uMaxFiles;
  u32 uMaxOpenFiles;
  u8 bAllowHostAccess;
};
struct FilevDevice_t {
  s32 hDeviceList[8];
  const char* PathList[8];
  s32 NumDevices;
};
struct FilevDeviceList_t {
  FilevDevice_t* List[8];
  s32 NumvDevices;
};

// Starts the file module.
u32 FileInit(const FileInitParmT* pInitParms);
// Sets the virtual device list.
u32 FileSetDeviceList(FilevDeviceList_t* pDeviceList);
// Sets which virtual device the default device (44) means.
u32 FileSetDefaultDevice(s32 defaultDevice);
// Heap flags for the module's allocations; returns the previous flags.
u32 FileSetMemAllocFlags(u32 uMemFlags);
