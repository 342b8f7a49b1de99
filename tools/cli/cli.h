// Shared command-line plumbing of the tools: help, strict numbers, whole-file
// reads and checked writes, and one outer guard so that no tool ends on an
// uncaught exception.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace cli {

// True when an argument is --help or -h.
bool WantsHelp(int argc, char** argv);
// True for a word that looks like an option ("-x", "--name").
bool IsOption(const std::string& word);

// A whole decimal number no larger than max: digits only, no sign or blanks.
bool ParseDecimal(const std::string& text, u64 max, u64* out);
// As ParseDecimal, or hexadecimal with a 0x prefix.
bool ParseNumber(const std::string& text, u64 max, u64* out);

// Reads a regular file whole; false with "PATH: reason" in *error.
bool ReadFile(const std::string& path, std::vector<u8>* out, std::string* error);
bool ReadText(const std::string& path, std::string* out, std::string* error);
// Writes a file through a temporary file renamed over it, so a failed write
// leaves no partial file; false with "PATH: reason" in *error.
bool WriteFile(const std::string& path, const std::vector<u8>& bytes, std::string* error);
// Makes a folder and its parents; false with a reason.
bool MakeFolders(const std::string& path, std::string* error);

// Runs a tool's body; an escaping exception becomes "TOOL: message" and
// exit code 1.
int Guard(const char* tool, int (*body)(int argc, char** argv), int argc, char** argv);

}  // namespace cli
