// The UI host layer drawing movies on the recording back end: the frame
// driver under the virtual clock, heaps, matrix stacks, the resource
// manager over a test disc, and a Fenra object whose project holds the
// scenes a test compiles. The stage maps to the 640x448 screen one to one.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/gx_backend.h"
#include "ui/host/fenra.h"

namespace fenradraw {

inline plat::gx::RecordingBackend& Rec() { return plat::gx::DefaultRecorder(); }

class TestInterface : public FenraInterface {
 public:
  TestInterface() { m_uMaxLibraries = 4; }
  void OnLibraryTextureLoaded(u32 library, u16 item, TMTexture_t* texture, TMClut_t*) override {
    libraryTextures.push_back(std::to_string(library) + " " + std::to_string(item) + (texture ? "" : " none"));
  }
  std::vector<std::string> libraryTextures;
  const char* externAnswer = nullptr;
  // Screen messages go to onMessage when a test sets it (id: handler << 16 | message).
  std::function<void(u32 id, const FenraMessage& in, FenraMessage* out)> onMessage;
  void SendMessage(u32 id, const FenraMessage& in, FenraMessage* out) override {
    if (onMessage) onMessage(id, in, out);
  }
  const char* GetExternVariable(const char*) override { return externAnswer; }
  void SetExternVariable(const char* name, const char*) override { game.push_back(std::string("set ") + name); }
  void SendCommand(const char* command, const char*) override { game.push_back(std::string("command ") + command); }
  std::vector<std::string> game;  // variables set and commands the game received
  char* LoadVariables(const char*) override { return nullptr; }
  void CustomRender(const IvoxCXForm&, const char* type, const char*, const char*, f32, f32, f32, f32) override {
    custom.push_back(type);
    customConfigs.push_back(FenraRenderState::m_eCurrentConfig);
  }
  std::vector<u32> customConfigs;  // the render state each custom drawing found
  int GetPoolSize(int blockSize) override {
    if (blockSize == emptyPool || blockSize + 4 == emptyPool) return 0;
    if (everyPool) return everyPool;
    return blockSize <= 64 ? 64 : 16;
  }
  // A block size (a multiple of 8) whose pool the interface leaves empty,
  // with the size below it, which would lend it its blocks.
  int emptyPool = 0;
  int everyPool = 0;  // when set, the count of every pool
  std::vector<std::string> custom;
};

class FenraDraw : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Compiles the scenes into the project (one group in groupFile) and
  // opens it.
  void Project(const std::vector<std::string>& scenes, const std::string& groupFile = "UIDRAW.DAT");
  // One frame: update by ms, then draw every level with the screen mapping.
  void Frame(u32 ms = 33);
  // Journal lines starting with one of the prefixes, in order.
  static std::vector<std::string> Lines(const std::vector<std::string>& prefixes);
  // A text digest of the draws: per draw its vertex count, first colour and
  // the window-position bounds. Text draws through the font renderer, which
  // takes the viewport's matrix; without a viewport here it lands at the origin.
  static std::vector<std::string> Draws();
  // A solid rectangle shape of one colour (red, green, blue, alpha bytes).
  static FenraRenderUnit* MakeRect(f32 x0, f32 y0, f32 x1, f32 y1, const u8 rgba[4]);
  // Draws a custom control of the type over the shape through the host,
  // under an identity transform onto the 640x448 screen (colourMul: alpha,
  // red, green, blue multipliers).
  static void DrawCustom(const char* type, FenraRenderUnit* unit, const char* props, const f32 colourMul[4] = nullptr);

  Fenra* fenra = nullptr;
  TestInterface itf;
};

// A library file of n items in the test folder, each a 4x4 texture file.
void PutLibrary(const std::string& name, u32 n);

}  // namespace fenradraw
