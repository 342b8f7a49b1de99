// Shared command-line plumbing of the tools: help, strict numbers, whole-file
// reads and checked writes, and one outer guard so that no tool ends on an
// uncaught exception.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/types.h"

namespace cli {

// True when an argument is --help or -h.
bool WantsHelp(int argc, char** argv);
// True for a word that looks like an option ("-x", "--name").
bool IsOption(const std::string& word);
// The first of argv[from..] that looks like an option, or null: for tools
// that take none, so that no file is named after one.
const char* FirstOption(int argc, char** argv, int from = 1);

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

// Runs a tool: --help or -h anywhere prints USAGE on standard output and
// exits 0 before the body runs; otherwise as Guard. Refuse and Fail below
// speak for the tool Run names.
int Run(const char* tool, const char* usage, int (*body)(int argc, char** argv), int argc, char** argv);
// A refused command line: "TOOL: WHAT" (unless WHAT is empty), then the
// usage, on standard error; returns 2.
int Refuse(const std::string& what = std::string());
// "TOOL: unknown option "WORD"" and the usage; returns 2.
int RefuseOption(const std::string& word);
// A failure: "TOOL: WHAT" on standard error; returns 1.
int Fail(const std::string& what);

// One option a benchmark program takes beside the benchmark library's: NAME
// VALUE, the value a whole decimal number up to max (max 0: any text).
struct BenchOption {
  const char* name;
  u64 max;
};
// Reads a benchmark program's command line: its own options and the
// benchmark library's ("--benchmark_NAME=VALUE", "--v=N"). --help or -h
// prints USAGE and gives *code 0; an unknown word, a missing or bad value is
// refused with a message and the usage (*code 2). True when the program goes
// on, with each option given in *values.
bool BenchArgs(const char* program, const char* usage, const std::vector<BenchOption>& options, int argc,
               char** argv, std::map<std::string, std::string>* values, int* code);

}  // namespace cli
