// nsound.dat of the sample disc, built from one table in resource order.
#pragma once
#include <string>
#include <vector>

#include "resfile/resfile.h"
#include "sndbank/sndbank.h"

namespace sndbank {

// Resource indexes 0..92.
inline constexpr u32 kNsoundEntries = 93;

// One row of the table: what lies at the index and which writer makes it.
struct NsoundRow {
  u32 index;
  const char* label;
  const char* writer;  // the tool whose code writes the bytes; "" for an empty record
};
// The rows 0..kNsoundEntries-1 in order.
const std::vector<NsoundRow>& NsoundTable();

bool NsoundEntries(std::vector<resfile::Entry>* out, std::string* error);
bool WriteNsound(const std::string& dir, std::string* error);

// The front-end effect patches: 0..10 the interface's, 43..46 draft sharing
// (on, off, intimidate on) and the phone ring; 11..42 are empty indexes.
Bank MenuBank();
// The effects list's patches: bank 38 holds the countdown beeps (0, 1), the
// speed zone's bonus, finish, penalty and running loop (2-7); bank 35 the
// unrequested effects 0-9 (patches 0-13, 13 a loop).
Bank EffectsBank();
Bank NightEffectsBank();
// Bank 40, the autograph crowd: 0 the murmur loop, 1-4 cheers, 5-8
// applause, 9 empty, 10-18 groans.
Bank AutographBank();

// Audio-RAM budgets of the sound layer's slots.
inline constexpr u32 kSharedSoundBufferBytes = 597000;  // swappable banks load through it
inline constexpr u32 kSwapResidentBytes = 3700;         // what relocation can move out of it
// What a resource needs: aux-RAM bytes (the sample data of a patch bank, of
// an event-module bank's sample banks), resident bytes of a patch bank.
struct BankNeed {
  u32 auxBytes = 0;
  u32 residentBytes = 0;
  u32 size = 0;
};
BankNeed NeedOf(const std::vector<u8>& resource, bool eventModules);
// Every way the table's banks break the heaps of the sound layer (empty when
// they fit): each bank against its slot's heap (heap 1 holds the largest
// slot-0 bank, the slot-8 bank and the event-module system together), each
// swappable bank against the shared buffer and the relocation buffer.
std::vector<std::string> NsoundHeapProblems(const std::vector<resfile::Entry>& entries);

}  // namespace sndbank
