// The pit stop's choreographies: the waiting sequences, a crew sequence for
// each service and gas group the pit manager picks, the fumble sequences
// and the pit cameras, compiled from templates into sequencer files and
// their big files of motions.
#pragma once
#include <string>
#include <vector>

#include "animfile/seqcompile.h"
#include "platform/types.h"

namespace animfile {

// What the game's buffers hold: sequencer files and big files of the stop
// (buffer 0), the fumble (1) and the waiting sequence (2), and the virtual
// slots the three big files share.
constexpr u32 kPitSeqBuffer[3] = {66560, 16384, 2048};
constexpr u32 kPitAnimBuffer[3] = {597000, 81920, 13000};
constexpr u32 kPitVirtualSlots = 75;
// The crew's playback speed at the middle skill; its stop times are laid out for it.
constexpr f32 kPitCrewMiddleSpeed = 72.875f;
constexpr u32 kPitFirstFumble = 116, kPitLastFumble = 238;

struct PitService {
  bool Left = false, Right = false, Wedge = false, Outside = false;
  u32 Gas = 0;  // gas group 0-4
};
// The service of crew sequence resource r (4..114); false for another r.
bool PitServiceOfResource(u32 r, PitService* out);
// The fumble group a fumble sequence resource belongs to; -1 for another r.
s32 PitFumbleGroupOfResource(u32 r);
// The fumble groups whose mask holds a service's bit.
std::vector<u32> PitFumbleGroupsFor(const PitService& s);
// The seconds of a service at the middle crew skill, as the pit manager times it.
f32 PitServiceSeconds(const PitService& s);

// The scripts (tests read their opcodes and frames).
Script PitWaitingScript(bool outside);
Script PitCrewScript(const PitService& s);
Script PitFumbleScript(u32 group);

// The buffers and slots a set of choreographies must fit.
struct PitLimits {
  u32 SeqBuffer[3] = {kPitSeqBuffer[0], kPitSeqBuffer[1], kPitSeqBuffer[2]};
  u32 AnimBuffer[3] = {kPitAnimBuffer[0], kPitAnimBuffer[1], kPitAnimBuffer[2]};
  u32 VirtualSlots = kPitVirtualSlots;
};
// Fills entries 0..239 (sequence n, its big file at n + 1) with every pit
// sequence; false with the reason when a file outgrows its buffer or the
// three big files need more than the virtual slots.
bool PitChoreographies(std::vector<std::vector<u8>>* entries, std::string* error, const PitLimits& limits = {});

// The tracks' intro sequences: one camera (group 1, sub-group 1) each, no
// cast; false for an id whose sequence would not fit below the pit crew's
// skeleton entries' neighbours (256 + 2 x id + 1 must stay below 769).
bool IntroSequences(std::vector<std::vector<u8>>* entries, const IntroCameras& intros, std::string* error);
constexpr u32 kIntroFirstSequence = 256;

}  // namespace animfile
