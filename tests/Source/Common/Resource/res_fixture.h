#pragma once
#include <string>
#include <vector>

#include "Source/Common/Resource/res.h"
#include "resfile/resfile.h"

// Heaps (main and an external heap over aux RAM), a disc folder and the file
// module, started once per test binary.
void ResTestEnv();
const std::string& ResTestDisc();
// Writes a resource file built by the writer onto the test disc.
void ResPutFile(const std::string& name, const std::vector<resfile::Entry>& entries,
                const resfile::Options& opt = resfile::Options{});
void ResPutBytes(const std::string& name, const std::vector<u8>& bytes);
std::vector<u8> ResPattern(size_t n, u32 seed, bool compressible);
