// Prop generator: the sky file (domes and cloud layers per day stage) and
// the scoring towers' file,
// written as resource files of models and texture libraries.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "texfile/texfile.h"

namespace tmodel {
struct Model;
}

namespace propgen {

// Day stages of the sky entries.
enum Stage : u32 { kDay = 1, kDusk = 2, kNight = 3 };

// Entries of tk_sky.dat: 0-207 empty, then the domes and cloud layers at
// the sky-type entries 208-247.
inline constexpr u32 kSkyEntries = 248;
// The stage and variant of a dome or cloud entry; false for other entries.
bool SkyEntryKind(u32 entry, bool* dome, u32* stage, u32* variant);

// A vertex-coloured dome (stars at night), radius in model units.
tmodel::Model SkyDome(u32 stage, u32 variant);
// A cloud layer: one textured quad placed several times, with its
// split-palette cloud texture in the model.
bool CloudLayer(u32 stage, u32 variant, tmodel::Model* out, std::string* error);

// The entries of tk_sky.dat (models as images); false with a reason.
bool SkyEntries(std::vector<std::vector<u8>>* out, std::string* error);
bool WriteSkyFile(const std::string& dir, std::string* error);

// tk_score.dat: 65 entries, the tower model at 0, digit libraries at 63
// (day) and 64 (night).
inline constexpr u32 kScoreEntries = 65;
tmodel::Model ScoringTowerModel();
bool DigitLibrary(bool night, std::vector<u8>* out, std::string* error);
bool ScoreEntries(std::vector<std::vector<u8>>* out, std::string* error);
bool WriteScoreFile(const std::string& dir, std::string* error);
// A resource file of numbered entries (no name table).
bool WriteNumbered(const std::string& path, std::vector<std::vector<u8>> data, const char* label, std::string* error);

// simpobj.dat: models and libraries of the flyers (0-5), the tower top
// (6, 7), the banner model (92) and five banner libraries (98-102).
inline constexpr u32 kSimpObjEntries = 103;
inline constexpr u32 kSimpObjBannerModel = 92;
bool SimpObjEntries(std::vector<std::vector<u8>>* out, std::string* error);
bool WriteSimpObjFile(const std::string& dir, std::string* error);

// tk_pbnr.dat: "PITBOX" at 0 (44 split palettes of light greys, entry i
// grey 192 + i: 0-31 tinted with the primary colour, 32-63 the secondary;
// the last palette the generic box), the generic banner at 1, and the team
// banner of paint texture k at k + 2 (its number in the scheme's colours).
inline constexpr u32 kPitBoxPalettes = 44;
inline constexpr u32 kPitBoxEntries = 64;
inline constexpr u32 kPitBoxFirstGrey = 192;
inline constexpr u32 kPitBnrFirstBannerEntry = 2;
texfile::Palette PitBoxBasePalette();
texfile::Image PitBoxImage();
// The box texture file with that many palettes (the last the generic one
// when all 44 are there).
bool PitBoxFile(u32 palettes, std::vector<u8>* out, std::string* error);
std::vector<u8> TeamBanner(u32 number, const u8 primary[3], const u8 secondary[3]);
bool PitBannerEntries(std::vector<std::vector<u8>>* out, std::string* error);
bool WritePitBannerFile(const std::string& dir, std::string* error);

// Fuzz seeds under dir/fuzz_trackprops/: a kind byte (0 dome, 1 clouds,
// 2 tower model, 3 digit library) and the entry.
bool WriteSeeds(const std::string& dir, std::string* error);

// Writes every file of the generator into dir.
bool WriteDiscFiles(const std::string& dir, std::string* error);

// uis_modl.dat and uis_text.dat: the front end's trophies, model and
// texture of trophy i at entry i of each.
inline constexpr u32 kTrophyEntries = 72;
tmodel::Model TrophyModel(u32 i);
bool TrophyEntries(std::vector<std::vector<u8>>* models, std::vector<std::vector<u8>>* textures, std::string* error);
bool WriteTrophyFiles(const std::string& dir, std::string* error);

}  // namespace propgen
