/*
 * Wraps one renderer material, zeroed before its first reset because TMMaterialReset runs on
 * existing contents.
 */
#include "game/render/materialalloc.h"

#include <cstring>

MaterialAllocC::MaterialAllocC() {
  std::memset(&m_Material, 0, sizeof m_Material);
  TMMaterialReset(&m_Material);
}

MaterialAllocC::~MaterialAllocC() { TMMaterialReset(&m_Material); }

void MaterialAllocC::Reset() { TMMaterialReset(&m_Material); }
