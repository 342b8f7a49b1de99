// The pit crew's opcode handlers over random frame lists: opcodes and
// parameters played to a crew member or prop (processing) and scanned
// (skipping), with a fumble active, pending or neither and the sequence,
// state and fumble group taken from the input.
#include <cstdlib>
#include <vector>

#include "fuzz_anim_common.h"
#include "game/race/pitmanager.h"
#include "game/render/anim.h"
#include "game/render/anms.h"
#include "game/render/pitaction_local.h"
#include "game/render/pitcrew_local.h"
#include "platform/byteorder.h"

// Input: sequence id, fumble flags, fumble group, object-type index, the
// character's state, the trigger tick, the restart point, then the words.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  animfuzz::Up();
  if (size < 8 || size > 4096) return 0;
  PAAnms = {};
  PAAnms.SeqId = data[0];
  PAAnms.State = data[1] >> 4;
  PitActFumbleInfo_t& fi = _PitAct_FumbleInfo[0];
  fi = {};
  fi.Active = data[1] & 1;
  fi.Pending = (data[1] >> 1) & 1;
  fi.FumbleSeq = (data[1] & 4) ? 116 + 2 * (data[2] % 62) : PIT_NO_SEQUENCE;
  fi.TriggerTick = data[5];
  fi.Restart = data[6];
  PitManagerPlayerInfo[0].uFumbleGroup = data[2] % 21;
  static PitObj_t obj;
  obj = {};
  obj.Mot.Char.AnimHdr.ObjectTypeIndex = data[3] % 5;
  obj.Mot.Char.StInfo.States[0].Status = ANIMST_STATESTATUS_CURRENT;
  obj.Mot.Char.StInfo.States[0].State = data[4] % 3;
  obj.Mot.Char.Channels[0].AnimSeqInfo.AnimLife = f32(data[7]);
  // The words, then two frames and the end (a list never runs off its words).
  const size_t n = (size - 8) / 2;
  std::vector<u8> list(4 + (n + 3) * 2);
  const size_t words = n + 3;
  list[0] = 16;
  list[1] = u8(words);
  list[2] = 0;
  list[3] = u8(words >> 8);
  for (size_t i = 0; i < n; ++i) plat::put_be16(&list[4 + i * 2], plat::be16(data + 8 + i * 2));
  plat::put_be16(&list[4 + n * 2], 0);
  plat::put_be16(&list[4 + n * 2 + 2], 1);
  plat::put_be16(&list[4 + n * 2 + 4], ANIMSEQ_LIBOPCODE_ENDANIM);
  auto* a = reinterpret_cast<AnimSeqFrameList_t*>(list.data());
  if (AnimSeqNumWords(a) != words) return 0;  // the count's own width
  const u8 wasActive = fi.Active;
  AnimSetUserOpcodeCallbacks(_AnimIntfOpcodeProcess, _AnimIntfOpcodeSkip);
  AnimChannel_t ch{};
  AnimChanStart(&ch, a, &obj.Mot.Char);
  for (int i = 0; i < 6; ++i) AnimChanGrow(&ch, 1.5f, &obj.Mot.Char);
  AnimSeqGetLife(a);
  // Processing what was raised, on an object with no model or car.
  obj.Mot.uObjFlags = PITOBJ_ANIMATING;
  obj.uTag = PitTag("LFTO");
  _PropProcessAnim(&obj.Mot.Hdr, 1);
  AnimSetUserOpcodeCallbacks(nullptr, nullptr);
  // A fumble that fired put the stop's record on its sequence.
  if (!wasActive && fi.Active && PAAnms.SeqId != fi.FumbleSeq) std::abort();
  return 0;
}
