// Sequence files: relocation, then players, statics, locators and cameras.
#include "Source/Common/animsequencer/animsequencer.h"
#include "fuzz_anim_common.h"

using animfuzz::Touch;

// The low bit of the first byte picks the sequence version and the rest is the file, so the same
// file bytes can be tried under both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  if (size < 1 || size > (1u << 20)) return 0;
  AnimInit(data[0] & 1 ? ANIMFILE_SEQVERSION_2_CAMINSEQ : ANIMFILE_SEQVERSION_2);
  // Relocation rewrites the file in place and the input is const, so it works on a copy.
  u8* img = animfuzz::Copy(data + 1, size - 1);
  animfuzz::Range(img, size - 1);
  auto* f = reinterpret_cast<SeqFileFormat_t*>(img);
  if (img && AnimSeqncrRelocateSeqFile(f, u32(size - 1)) == 0) {
    for (u32 i = 0; i < f->NumSequences; ++i) {
      SeqncrSequence_t* s = f->pSequenceList[i];
      Touch(s, sizeof *s);
      for (u32 p = 0; p < s->NumPlayers; ++p) {
        auto* pl = static_cast<SeqPlayer_t*>(AnimSeqncrGetPlayerPtr(s, p));
        // Only the first player can be the key player, and it is read as 64 bytes instead of 48.
        Touch(pl, p == 0 && s->pKeyPlayer ? 64 : 48);
        if (pl && pl->pAttachList) Touch(pl->pAttachList.get(), pl->AttachFrames * 8u);
      }
      for (u32 k = 0; k < s->NumStatics; ++k) Touch(AnimSeqncrGetStaticPtr(s, k), 48);
      for (u32 k = 0; s->pLocatorList && k < s->uNumLocators; ++k) {
        const SeqLocator_t& l = s->pLocatorList.get()[k];
        Touch(&l, 20);
        Touch(l.pBlindData.get(), l.uNumDatas * 4u);
      }
      for (u32 g = 0; s->pCamGroups && g < s->uNumCamGroups; ++g) {
        const SeqCamGroup_t& grp = s->pCamGroups.get()[g];
        for (u32 k = 0; grp.pCamSubGroups && k < grp.uNumSubGroups; ++k) {
          const SeqCamSubGroup_t& sub = grp.pCamSubGroups.get()[k];
          for (u32 c = 0; c < sub.uNumCameras; ++c) {
            // Looked up by group and subgroup id, not taken by position, so the search is
            // exercised too; a miss is skipped.
            const SeqCamera_t* cam = AnimSeqCamFindCamera(s, grp.uGroupID, sub.uSubGroupID, c);
            if (!cam) continue;
            Touch(cam, sizeof *cam);
            for (SeqCurveList_t SeqCamera_t::*m : SeqCameraCurveLists) {
              const SeqCurveList_t& cl = cam->*m;
              // A Bezier curve takes 48 bytes, other types 28, so three Bezier curves touch 144.
              Touch(cl.pCurves.get(), cl.NumCurves * (cl.CurveType == CURVE_TYPE_BEZIER ? 48u : 28u));
            }
          }
        }
      }
    }
    // Runs over an image already relocated, so it must follow the walk, which needs the first
    // pass's pointers.
    AnimSeqncrRelocateSeqFile(f, u32(size - 1));
  }
  if (img) MemFree(img);
  AnimShutdown();
  return 0;
}
