// Model-file writer: a small text mesh description. Lines:
//   info NAME | material NAME SHADER [TEXTURE...] | geometry [MATERIAL]
//   v X Y Z | n X Y Z | t S T | c R G B A | f A B C
// Vertex lines add to the current geometry's channels; a face names one
// vertex number for every channel.
#pragma once
#include <string>

#include "tmodel/tmodel.h"

namespace tmodel {
bool ParseText(const std::string& text, Model* m, std::string* error);
}  // namespace tmodel
