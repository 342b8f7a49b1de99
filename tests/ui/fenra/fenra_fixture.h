// Shared set-up of the UI host layer tests: heaps, a disc folder with the
// file module and the resource manager, and project fixtures built by the
// project writer from vmvc scenes.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

// Heaps, the test disc and the resource manager, once per binary.
void FenraTestEnv();
const std::string& FenraTestDisc();
// Writes bytes as a file of the test disc.
void FenraPutFile(const std::string& name, const std::vector<u8>& bytes);
// Compiles the scenes into one group file and writes UI_PROJ.DAT; false on
// a compile error.
bool FenraPutProject(const std::string& groupFile, const std::vector<std::string>& scenes,
                     const std::string& project = "UI_PROJ.DAT");
