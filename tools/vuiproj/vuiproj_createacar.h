// The front-end root's create-a-car screen: the script of its rows (the
// edited car's paint, sponsors, number and the created driver's helmet,
// suit and shades), stepped with left and right.
#pragma once

namespace vuiproj {
extern const char kCreateACarScript[];
}  // namespace vuiproj
