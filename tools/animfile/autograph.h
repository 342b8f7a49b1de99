// The autograph scene's figures: the crowd's male and female fans on their
// skeletons, the garage on its prop skeleton, and their textures (the
// fans' in chartex.dat, the garage's in chardat.dat).
#pragma once
#include <string>
#include <vector>

#include "animfile/animfile.h"
#include "texfile/texfile.h"
#include "tmodel/figure.h"

namespace animfile {

// Resource numbers in chardat.dat.
constexpr u32 kAutographPropSkeletons[2] = {774, 775};  // the garage uses 775
constexpr u32 kCrowdSkeletons[2] = {776, 777};          // male, female
constexpr u32 kMaleFanModel = 779, kFemaleFanModel = 780;
constexpr u32 kGarageModel = 482, kGarageTextures = 484;
// Resource numbers in chartex.dat.
constexpr u32 kMaleFanTextures = 49, kFemaleFanTextures = 50;
constexpr u32 kCharTexEntries = 51;

// The garage model's bones are centimetres; its loader scales them by this.
constexpr f32 kGarageSkelScale = 0.0328084f;
// Shirt and cap textures carry this many palettes (the colour choices).
constexpr u32 kFanPalettes = 8;

// The crowd rigs: the humanoid's joints, names and order (the fans' motions
// play on both); the female's offsets a little shorter.
constexpr f32 kFemaleFanBuild = 0.93f;
std::vector<tmodel::RigJoint> CrowdRig(bool female);
std::vector<Joint> CrowdSkeleton(bool female);
// The autograph props' rigs: 0 one joint "prop", 1 one joint "garage" (its
// model's bones in centimetres, the skeleton in feet).
std::vector<tmodel::RigJoint> AutographPropRig(u32 skeleton);
std::vector<Joint> AutographPropSkeleton(u32 skeleton);

// Male fan: node 0 the legs of body type 0-3, 1 the head (4 x head + body:
// 0-3 bare hair, 4-7 a cap), 2 the shirt (0-3 a polo shirt, 4-7 a T-shirt),
// 3 the sunglasses of the body type, 4 the arms, hands and photo of the
// second body type.
enum MaleFanNode : u32 { kMaleFanBody, kMaleFanHead, kMaleFanShirt, kMaleFanShades, kMaleFanArms, kMaleFanNodes };
// Female fan: node 0 legs, 1 torso, arms, hands and photo, 2 the head, 3
// the hat (0 none, 1 a hat).
enum FemaleFanNode : u32 { kFemaleFanBody, kFemaleFanTorso, kFemaleFanHead, kFemaleFanHat, kFemaleFanNodes };
tmodel::Figure MaleFanFigure();
tmodel::Figure FemaleFanFigure();
// The garage: node 0 the room, its four pit banners and props; 22
// materials, each with one texture and one constant.
tmodel::Figure GarageFigure();

// The fans' texture libraries: every material's texture and the choices
// (trousers, hair, photos); shirts and the cap in kFanPalettes palettes.
std::vector<texfile::Texture> FanTextures(bool female);
std::vector<texfile::Texture> GarageTextures();

// chartex.dat: the fans' textures 49 and 50; entries by number (empty:
// absent).
bool CharTexEntries(std::vector<std::vector<u8>>* entries, std::string* error);
bool WriteCharTex(const std::string& dir, std::string* error);
// Adds the autograph scene's skeletons, models and the garage's textures to
// chardat.dat's entries.
bool AddAutographCharDat(std::vector<std::vector<u8>>* entries, std::string* error);

}  // namespace animfile
