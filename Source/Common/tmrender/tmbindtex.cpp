// Texture binding for the renderer's texture states.
#include "Source/Common/tmrender/tmbindtex.h"

#include "Source/Common/tmrender/tmrender.h"
#include "platform/gx.h"

void TMRenderBindTexture(s32 i, TMTexture_t* tex, TMClut_t* clut) {
  if (!tex || i < 0 || i > 3) return;
  const GXTexMapID map = GXTexMapID(i);
  if (!clut) {
    GXLoadTexObj(&tex->TexObj, map);
    return;
  }
  switch (clut->Type) {
    case TMCLUTTYPE_CLUT16:
      GXLoadTlut(&clut->Clut16Obj, u32(i));
      GXInitTexObjTlut(&tex->TexObj, u32(i));
      GXLoadTexObj(&tex->TexObj, map);
      break;
    case TMCLUTTYPE_CLUT32:
      // The 32-bit palette is applied on the processor when the texture
      // decodes; the index texture alone goes to the map.
      GXLoadTexObj(&tex->TexObj, map);
      break;
    case TMCLUTTYPE_CLUT32_SPLIT:
      GXLoadTlut(&clut->Split.ClutRG16Obj, u32(i));
      GXLoadTlut(&clut->Split.ClutBA16Obj, u32(i + 8));
      GXInitTexObjTlut(&tex->TexObj, u32(i + 8));
      GXLoadTexObj(&tex->TexObj, GXTexMapID(i + 4));
      GXInitTexObjTlut(&tex->TexObj, u32(i));
      GXLoadTexObj(&tex->TexObj, map);
      break;
    default:
      GXLoadTexObj(&tex->TexObj, map);
      break;
  }
}
