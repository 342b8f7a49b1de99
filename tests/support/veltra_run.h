// Whole runs of the game inside a test: the log of one `veltra` run, and a
// check that lines come in order in it.
#pragma once
#include <functional>
#include <initializer_list>
#include <string>

#include "game/flow/gsmain.h"

// Runs the game with the given options; a non-empty script text is written
// to a temporary file that the run reads as its script. Returns the log and
// the run's exit code in *rc.
std::string TestRunVeltra(VeltraOptionsT options, const std::string& script, int* rc);

// A virtual run of the test disc for `frames` frames with the script at
// `script` (relative to the source tree's root); the log and *rc as above.
std::string TestRunScriptFile(VeltraOptionsT options, s64 frames, const std::string& script, int* rc);

// True when every line is found in the log after the one before it; else the
// first one missing goes to *missing.
bool TestLogInOrder(const std::string& log, std::initializer_list<const char*> lines, std::string* missing);

// The first line where two texts part ("line N: \"a\" vs \"b\""), or ""
// when they are equal.
std::string TestFirstDifference(const std::string& a, const std::string& b);

// Runs work in a child process, so that the engine state it leaves behind
// stays there; true when the child ran it to the end and it answered true.
// What the work finds must come back through a file.
bool TestInChild(const std::function<bool()>& work);
