// Track generator, render output: the drawable model, the lamp records and
// shadow chunk of the physics entry, and the shadow texture entries.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"
#include "trackgen/trackgen.h"

struct ptrack_t;
namespace tmodel {
struct Model;
}

namespace trackgen {

struct V3;

// Materials (one per track shader code), pit-prop ids (four groups of 43
// stalls), fence-shadow textures and quad-shadow textures per track.
inline constexpr u32 kRenderMaterialCount = 19;
inline constexpr u32 kRenderPropIds = 172;
// Ids the prop switches may name (ten groups of 43): past the track's props
// they name nothing, and the other instances' ids follow them.
inline constexpr u32 kRenderPropIdSpan = 430;
inline constexpr u32 kFenceShadowTextures = 1;
inline constexpr u32 kShadowQuadTextures = 2;
// Lamp kinds of the physics entry's lamp records.
inline constexpr u32 TRACKLAMP_KIND_CAUTION = 0;
inline constexpr u32 TRACKLAMP_KIND_PLAIN = 1;
inline constexpr u32 TRACKLAMP_KIND_RED = 2;
inline constexpr u32 TRACKLAMP_KIND_GREEN = 3;
// tk_shad.dat: the empty texture library's entry.
inline constexpr u32 kShadowEmptyEntry = 52;

// A fence-shadow curve over stations s0..s1: its control points (2n + 1).
struct ShadowLayout {
  double s0 = 0, s1 = 0;
  std::vector<V3> cvs;
};
// A ground shadow quad over stations s0..s1 and offsets u0..u1.
struct ShadowQuadPlan {
  double s0, s1, u0, u1;
  u8 texture;
};

// The fence curves and ground quads of a track.
std::vector<ShadowLayout> ShadowPlan(const Params& p, std::vector<ShadowQuadPlan>* quads);
// Lamp records into the model (caution, start and pole lamps).
void AddLamps(const Params& p, ptrack_t* m);
// Glow positions of the pole lamps (night tracks) and the grandstands'
// crowd areas (every track).
void AddGlowsAndCrowd(const Params& p, ptrack_t* m);
// Track objects: scoring towers and their turning tops.
inline constexpr u32 kTrackObjTowerTop = 0;
inline constexpr u32 kTrackObjScoringTower = 3;
void AddTrackObjects(const Params& p, ptrack_t* m);
// The shadow chunk behind the model's arrays, and the slices naming it.
void AddShadowChunk(const Params& p, ptrack_t* m);
// The drawable model (tk_rend.dat entry) of a track.
bool BuildRenderModel(const Params& p, tmodel::Model* out, std::string* error);
bool BuildRenderEntry(const Params& p, std::vector<u8>* out, std::string* error);
// tk_shad.dat entries: a track's quad textures, and the empty library.
bool BuildShadowEntry(const Params& p, std::vector<u8>* out, std::string* error);
bool BuildEmptyShadowEntry(std::vector<u8>* out, std::string* error);
// Checks a track's render entry and shadow chunk: the model relocates, every
// region box holds its instances, pit-prop ids stand at their stalls, and
// the shadow quads and curves lie in the slices that name them.
bool RenderSelfCheck(const Track& t, std::string* error);

}  // namespace trackgen
