// Saved-input logs as text and back: one record a line, so that logs for
// playback can be written by hand and recorded logs read.
//
//   <ms> input <type> <state> <controller>   a button or key input
//   <ms> pointer <x> <y>                     a pointer position
//   <ms> word <number>                       any input word
//   <ms> linked <name>                       a movie file became linked
//   <ms> grab                                a screen-grab mark
//
// Blank lines and lines starting with '#' are skipped. Times are stored in
// this machine's byte order, input words least significant byte first.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace silog {

// The log bytes of a text; false with "line N: reason".
bool Write(const std::string& text, std::vector<u8>* log, std::string* error);
// The text of a log; false with "byte N: reason" at the first record that
// does not fit (the text up to it is kept).
bool Dump(const std::vector<u8>& log, std::string* text, std::string* error);

}  // namespace silog
