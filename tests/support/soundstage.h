// A sound stage: race audio over the sample disc's sound data in the virtual
// clock, with cars and one listener camera (a chase or free camera) that a
// test poses before each 60 Hz race tick. A tick runs the race sound manager
// (listeners, cars, fire, helicopter, the player engine) and then the sound
// layer for that tick's 5 ms audio frames. The run's output goes to a WAV
// file (32 kHz, 16-bit stereo) and race audio's trace (every entry point,
// a line a frame with the mix and listeners, each push with its members) is
// kept as text.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "Source/Common/vector/vector.h"
#include "game/camera/cammain.h"
#include "game/world/car.h"
#include "game/world/carphys.h"
#include "game/world/physobj.h"


namespace soundstage {

// The sound settings table ('DNSC') the sound tests load.
extern const char* const kSettingsSource;

// The engine the sound layer runs on, under the virtual clock: a 16 MB main
// heap with the sound-event heap, the settings database loaded from
// `settingsSource`, the sample disc's files and the resource manager. Gives
// false, with the failed step in *error, when one fails.
bool SoundEngineUp(const char* settingsSource, std::string* error);

inline constexpr u32 kMaxCars = 8;
inline constexpr u32 kRate = 32000;

struct Options {
  u32 cars = 2;           // car 0 is the local player's
  std::string wav;        // the WAV file written (required)
  bool playerEngine = true;  // the player engine voice (unmuted)
  bool field = false;        // the AI engine voices and the pack (unmuted)
  bool crowd = true;         // with the field: the crowd's bank (3, over stream 4)
  bool speech = false;       // race speech with the disc's database and banks
};

class Stage {
 public:
  // Brings up the sound layer on the sample disc, loads the event-module
  // banks of the player engine (slot 0) and of the fire (slot 3), sets up
  // the cars and the camera, and starts the race sound manager. False with
  // *error when something did not start.
  bool Up(const Options& options, std::string* error);
  // Stops everything; the WAV file is complete afterwards.
  void Down();
  // Releases the AI engine voices and the pack (the run goes on).
  void FieldDown();
  ~Stage();

  // Car i: position and velocity (feet, feet a tick) and engine state.
  void Place(u32 i, const Vec3_t& position, const Vec3_t& velocity = {0.0f, 0.0f, 0.0f});
  void Engine(u32 i, f32 rpm, f32 throttle, s8 gear);
  Car_t* CarAt(u32 i) { return &cars_[i]; }
  // The listener camera: type (0 chase, 11 free ...), position and heading.
  void Pose(s32 type, const Vec3_t& position, s32 heading);
  CamMain_t& Camera() { return camera_; }

  // Race ticks (1/60 s each).
  void Tick(u32 n = 1);
  // Audio frames written to the WAV file so far (160 stereo samples each):
  // frame f starts at stereo sample 160 f.
  u64 Frames() const;
  const std::vector<std::string>& Trace() const { return trace_; }
  // Called inside Tick after each service of the sound layer, with Frames().
  void OnFrame(std::function<void(u64)> fn) { onFrame_ = std::move(fn); }

 private:
  bool up_ = false;
  bool field_ = false;
  bool streams_ = false;
  bool speech_ = false;
  u64 wavStart_ = 0, tickBase_ = 0;
  u64 ticks_ = 0;
  Car_t cars_[kMaxCars]{};
  PhysObj_t bodies_[kMaxCars]{};
  CarPhysics_t phys_[kMaxCars]{};
  CamMain_t camera_{};
  std::vector<std::string> trace_;
  std::function<void(u64)> onFrame_;
};

// A WAV file's interleaved 16-bit samples and its channel count; false when
// it cannot be read.
bool ReadWav(const std::string& path, std::vector<s16>* samples, u32* channels);
// FNV-1a of a file's bytes (0 when it cannot be read).
u64 HashFile(const std::string& path);

// The mono mix (left + right) of stereo samples [from, to).
std::vector<f32> Mono(const std::vector<s16>& s, size_t from, size_t to);
// The fundamental (Hz) of a stretch by its strongest normalised
// autocorrelation between lo and hi Hz, refined between neighbouring lags.
f32 Fundamental(const std::vector<f32>& x, f32 lo, f32 hi);

}  // namespace soundstage
