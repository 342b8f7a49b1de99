// The front-end root's create-a-driver pages, reached from the
// create-a-car screen: the biography (names through the name keyboards of
// the keyboard screen, home state, age, team) and the looks (build, head,
// face, helmet, suit, shades) beside the turning driver figure.
#pragma once

namespace vuiproj {
extern const char kCreateADriverScript[];
}  // namespace vuiproj
