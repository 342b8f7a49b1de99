// The front end's driver figure: the created driver's skeleton (747),
// model (758) and motions (746) in chardat.dat, and in chartex.dat the faces (15 + face), the
// uniform's overlay (35), base (36) and the ten uniforms (37-46) the
// created driver's colours paint.
#pragma once
#include <string>
#include <vector>

#include "animfile/animfile.h"
#include "texfile/texfile.h"
#include "tmodel/figure.h"

namespace animfile {

constexpr u32 kFEFigureSkeleton = 747, kFEFigureModel = 758;
// The figure's motions: object type 7, states 0-24 (the odd ones and 20
// loop; the others end, and the figure moves on).
constexpr u32 kFEFigureMotions = 746;
constexpr u16 kFEFigureObjectType = 7, kFEFigureStates = 25;
constexpr u32 kFEFigureFirstFace = 15, kFEFigureFaces = 10;
constexpr u32 kFEFigureOverlay = 35, kFEFigureBase = 36, kFEFigureFirstUniform = 37, kFEFigureUniforms = 10;
// Side of every uniform and face texture.
constexpr u32 kFEFigureTexSide = 32;

// Swap nodes: 0 the build (3), 1 hat or helmet (small, full, visor helmet,
// cap), 2 the face's shape (4), 3 the hair (4), 4 shades (none, two pairs),
// 5 arms, 6 hands, 7 spare, 8 and 9 what the hands hold (3: nothing), 10
// the shadow.
enum FEFigureNode : u32 {
  kFEFigBody, kFEFigHat, kFEFigFace, kFEFigHair, kFEFigShades, kFEFigArms, kFEFigHands, kFEFigSpare,
  kFEFigItemL, kFEFigItemR, kFEFigShadow, kFEFigNodes
};
tmodel::Figure FEFigure();
File FEFigureMotionFile();
// Whether a state's clip loops.
bool FEFigureStateLoops(u32 state);
// The uniform's textures by the names the figure's materials take.
extern const char* const kFEFigureSuitTextures[7];
// The textures of chartex.dat entry id (empty: not the figure's).
std::vector<texfile::Texture> FEFigureTextures(u32 id);
// Adds 747 and 758 to chardat.dat's entries, the faces and uniforms to
// chartex.dat's (the tables grow as needed).
bool AddFEFigureCharDat(std::vector<std::vector<u8>>* entries, std::string* error);
bool AddFEFigureCharTex(std::vector<std::vector<u8>>* entries, std::string* error);

}  // namespace animfile
