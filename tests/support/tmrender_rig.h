// The model renderer as the golden-picture tests run it: registries, stock
// shaders and material pools up, one texture library registered, one model
// bound, both picture back ends at hand, and everything taken down in reverse.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Source/Common/Memory/mem.h"
#include "Source/Common/tmrender/tmrender.h"
#include "platform/gx_gl/golden_fixture.h"
#include "texfile/texfile.h"
#include "tmodel/tmodel.h"

namespace tmrig {

class Rig {
 public:
  static u8* Heap(size_t n) {
    auto* p = static_cast<u8*>(MemHAllocMem(MEM_HEAP_MAIN, u32(n), MEM_FLAG_ALIGN32, 0));
    std::memset(p, 0, n);
    return p;
  }
  // materialDefs and shaderDefs size the material pools of those kinds.
  void Up(u32 materialLists, u32 materialDefs, u32 shaderDefs) {
    TMModelInit(17);
    fifo_ = Heap(0x10000);
    TMTexLibRegistryInit(8);
    TMTexLibRegistryReset();
    TMRenderInit();
    TMMaterialListInit(materialLists);
    const u32 pools[9] = {0, 0, 0, 0, materialDefs, 0, 0, 0, shaderDefs};
    TMMaterialInit(pools);
    TMShaderLibRegistryInit(61, 4);
    TMShaderStockInit();
    std::string why;
    gl_ = gxgold::SharedGl(&why);
    ref_ = std::make_unique<plat::gx::RefBackend>();
  }
  // Builds the textures into one library, loaded and registered as `name`.
  void LoadTextures(const std::vector<texfile::Texture>& t, const char* name) {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(texfile::BuildMaterialFile(t, {}, &bytes, &error)) << error;
    u8* f = Heap(bytes.size());
    std::memcpy(f, bytes.data(), bytes.size());
    TMTexLibLoad(&lib_, f, u32(bytes.size()));
    TMTexLibRegister(name, &lib_);
  }
  // Builds the model into the heap and binds it in place of the last one,
  // with its channels and material list.
  void BindModel(const tmodel::Model& m) {
    std::vector<u8> bytes;
    std::string error;
    ASSERT_TRUE(tmodel::Build(m, &bytes, &error)) << error;
    auto* h = reinterpret_cast<TMHeader_t*>(Heap(bytes.size()));
    std::memcpy(h, bytes.data(), bytes.size());
    TMModelResRelocate(h, u32(bytes.size()));
    TMMaterialListFree(&list_);
    TMModelFreeChannels(&model_);
    model_ = {};
    TMModelBindModelRes(&model_, h);
    TMModelAllocChannels(&model_);
    TMTexXformSelect(model_.pTexXFormDefList);
    TMMaterialListAllocDefs(&list_, model_.pMatDefList);
    TMTexXformSelect(nullptr);
  }
  void Down() {
    plat::gx::SetBackend(nullptr);
    TMMaterialListFree(&list_);
    TMModelFreeChannels(&model_);
    TMTexLibUnregister(&lib_);
    TMTexLibUnload(&lib_);
    TMRenderShutdown();
    TMMaterialShutdown();
    TMMaterialListShutdown();
    TMShaderStockShutdown();
    TMShaderLibRegistryShutdown();
    TMTexLibRegistryShutdown();
    TMModelShutdown();
  }

 protected:
  u8* fifo_ = nullptr;
  plat::gx::GlBackend* gl_ = nullptr;
  std::unique_ptr<plat::gx::RefBackend> ref_;
  TMTexLib_t lib_{};
  TMModel_T model_{};
  TMMaterialList_t list_{};
};

}  // namespace tmrig
