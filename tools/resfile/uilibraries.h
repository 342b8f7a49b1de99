// The sample disc's interface image libraries: resource files whose items
// are small texture files, one picture each, drawn here as placeholders.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace resfile {

struct UiLibrary {
  const char* File;
  u32 Items;
};
// Every library file the front end and the in-race interface open.
const std::vector<UiLibrary>& UiLibraries();
// One library's file image; false with a reason.
bool BuildUiLibrary(const UiLibrary& lib, u32 seed, std::vector<u8>* out, std::string* error);
// Writes every library into Dir; false with a reason.
bool WriteUiLibraries(const std::string& Dir, std::string* error);

}  // namespace resfile
