// The autograph mini-game's front-end host: the `autograph` script device
// creates the mini-game's object in the front-end 3D scene (the current one
// when it has room, else a scene of its own) and sends the interface's
// messages; until the autograph screen leaves a window for it, the front
// end's frame updates the object and draws it behind the interface.
//
//   N autograph start              create the scene object (the mini-game's
//                                  animation set-up, then its init)
//   N autograph stop               destroy it with the scene that holds it
//   N autograph settings           log the settings for the fan support
//   N autograph level L            stop the running level, start level L
//   N autograph score H A M L      store hits, attempts, multiplier of level L
//   N autograph bonus FANS         add multiplier x FANS to the fan support
//   N autograph sound PATCH        play a patch of the crowd bank
//   N autograph offer              run the offer decision, logged
//   N autograph crowd N            fix the crowd size (0: drawn by fan support)
//   N autograph seed S             restart the presentation stream from S
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

void AutographHostRegisterScript();
// Main thread, in the front end's frame after its render set-up: carries
// out the lines due, then updates and draws the scene object if it exists.
void AutographHostFrame();
// Whether the scene object exists.
u8 AutographHostHasScene();
// Checks and carries out one line now (tests); false with a reason when the
// words are not valid.
bool AutographHostRun(const std::vector<std::string>& words, std::string* error);
// Loads the backdrop's projection (a 45-degree lens of this aspect) and its
// view from the scene camera onto the current matrix.
void AutographHostLoadView(f32 aspect);
// Destroys the scene object and the front-end 3D scene, if any (the front
// end is being left).
void AutographHostDestroyScene();
// Destroys the scene object and forgets lines not yet carried out.
void AutographHostShutdown();
