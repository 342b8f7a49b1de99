// Sample banks: validation against the bank's size, the bank table,
// synchronous and background transfers of sample data to auxiliary RAM,
// resolution of DSP timbres to their aux-RAM data, play and removal.
#include <algorithm>
#include <cstring>

#include "Source/Common/sndlib/sndlib_local.h"
#include "platform/byteorder.h"

namespace {

constexpr u32 kHeaderBytes = sizeof(BANKVER5);
constexpr u32 kSyncPiece = 4096;
constexpr u32 kAsyncPiece = 65536;
constexpr u32 kAramSlack = 48;

struct BankSlot {
  BANKVER5* bank;
  u32 aram;
  u8 busy;
};
static_assert(sizeof(BankSlot) <= 64);  // the system gives each slot 64 bytes

// The one background transfer.
struct BackgroundState {
  u8 busy;
  u16 slot;
  s32 lastid;
  u32 transferred;
};
BackgroundState sndbams{0, 0, -1, 0};

// Transfers move whole 32-byte blocks: a piece's last partial block goes
// from a padded copy, so nothing past the bank is read. One per path.
alignas(32) u8 g_tailSync[32];
alignas(32) u8 g_tailAsync[32];

BankSlot* Slots() { return static_cast<BankSlot*>(sndgs.banktable); }
s32 MaxBanks() { return sndgs.banktable ? s32(sndgs.opts.maxbanks) : 0; }

u16 Count(const BANKVER5* b) { return plat::be16(b->count); }
u32 Resident(const BANKVER5* b) { return plat::be32(b->residentsize); }
u32 SampleSize(const BANKVER5* b) { return plat::be32(b->samplesize); }
u32 SampleOffset(const BANKVER5* b) { return plat::be32(b->sampleoffset); }
const u8* SampleData(const BANKVER5* b) {
  return reinterpret_cast<const u8*>(b) + Resident(b) + SampleOffset(b);
}

// Posts n bytes; the id of the transfer that lands last, or -9 when refused.
s32 PostPiece(const u8* source, u32 dest, u32 n, u8* tail) {
  const u32 whole = n & ~31u;
  s32 id = 0;
  if (whole) {
    id = SNDPLATFORM_download(Snd::kDeviceDsp, source, dest, whole);
    if (id < 0) return id;
  }
  if (n != whole) {
    std::memset(tail, 0, 32);
    std::memcpy(tail, source + whole, n - whole);
    // Transfers of one priority land in order: the tail's id covers both.
    s32 t;
    while ((t = SNDPLATFORM_download(Snd::kDeviceDsp, tail, dest + whole, 32)) < 0) OSYieldThread();
    id = t;
  }
  return id;
}

void ResolveAll(s32 slot) {
  BankSlot& s = Slots()[slot];
  s32 origin = 0;
  for (s32 i = 0; i < Count(s.bank); ++i)
    if (u8* patch = SNDBANKI_getppatch(s.bank, i)) SNDBANKI_asyncresolvepatch(SND_RENDER_DSP, patch, s.aram, &origin);
}

// Reports every timbre's user data of every patch of a bank.
void ReportAll(BANKVER5* bank, s32 type) {
  for (s32 i = 0; i < Count(bank); ++i) {
    const u8* p = SNDBANKI_getppatch(bank, i);
    if (!p) continue;
    p += 4;
    SNDIPATCHHEADER h;
    s32 more;
    do {
      more = SNDI_parsetimbre(&p, &h);
      SNDBANKI_userdatacallback(&h, type);
    } while (more);
  }
}

// Takes a slot for a bank that passed validation and its aux RAM: the slot,
// or -9 (table full) or -6 (no aux RAM), with nothing kept.
s32 Register(s32* handle, BANKVER5* bank) {
  sndgs.bankremove = [](s32 h) { SNDbankremove(h); };
  const s32 slot = SNDBANKI_alloc();
  if (slot < 0) return slot;
  *handle = slot;
  BankSlot& s = Slots()[slot];
  s.bank = bank;
  s.aram = 0;
  s.busy = 0;
  if (SampleSize(bank)) {
    s.aram = SNDPLATFORM_memalloc(Snd::kDeviceDsp, SampleSize(bank) + kAramSlack);
    if (!s.aram) {
      s.bank = nullptr;
      return SND_ERR_NOARAM;
    }
  }
  return slot;
}

}  // namespace

// ---- validation ------------------------------------------------------------------------------

s32 SNDBANKI_validate(const void* bankIn, u32 size) {
  const u8* bank = static_cast<const u8*>(bankIn);
  if (!bank || size < kHeaderBytes) return SND_ERR_DEAD;
  const BANKVER5* b = static_cast<const BANKVER5*>(bankIn);
  const u64 count = Count(b), resident = Resident(b), samples = SampleSize(b);
  const u64 table = kHeaderBytes + 4 * count;
  if (resident < table || resident > size) return SND_ERR_DEAD;
  if (resident + SampleOffset(b) + samples > size) return SND_ERR_DEAD;
  SNDPATCHBOUNDS bounds{bank, bank + resident, u32(samples), nullptr, 0, false};
  // Registration writes into DSP timbres' address fields: patches follow
  // one another without overlapping (an index may repeat the one before), so
  // no write can reach another patch's tags.
  u64 previous = 0, previousEnd = table;
  for (u64 i = 0; i < count; ++i) {
    const u64 at = kHeaderBytes + 4 * i;
    const u32 offset = plat::be32(bank + at);
    if (!offset) continue;
    // Patches lie after the offset table, inside the resident part.
    const u64 patch = at + offset;
    if (patch == previous) continue;
    if (patch < previousEnd || patch + 4 > resident) return SND_ERR_DEAD;
    if (SNDI_validpatch(bank + patch, &bounds) < 0) return SND_ERR_DEAD;
    previous = patch;
    previousEnd = u64(bounds.last - bank) + 1;
  }
  return 0;
}

// ---- table -----------------------------------------------------------------------------------

s32 SNDBANKI_alloc() {
  for (s32 i = 0; i < MaxBanks(); ++i)
    if (!Slots()[i].bank) return i;
  return SND_ERR_NOVOICE;
}

s32 SNDBANKI_valid(s32 handle) {
  if (handle < 0 || handle >= MaxBanks() || !Slots()[handle].bank) return SND_ERR_DEAD;
  return Slots()[handle].busy ? SND_ERR_BUSY : 0;
}

BANKVER5* SNDBANKI_bank(s32 handle) {
  return handle >= 0 && handle < MaxBanks() ? Slots()[handle].bank : nullptr;
}

u32 SNDBANKI_aram(s32 handle) { return handle >= 0 && handle < MaxBanks() ? Slots()[handle].aram : 0; }

u8* SNDBANKI_getppatch(BANKVER5* bank, s32 index) {
  if (index < 0 || index >= Count(bank)) return nullptr;
  u8* at = reinterpret_cast<u8*>(bank) + kHeaderBytes + 4 * u32(index);
  const u32 offset = plat::be32(at);
  return offset ? at + offset : nullptr;
}

// ---- resolution ------------------------------------------------------------------------------

s32 SNDPLATFORM_asyncresolvetimbre(SNDIPATCHHEADER* h, u32 data, s32* origin) {
  if (*origin == 0) *origin = s32(h->sampleoffsets[0]);
  if (h->sampleaddr) plat::put_be32(const_cast<u8*>(h->sampleaddr), data + (h->sampleoffsets[0] - u32(*origin)));
  return 0;
}

s32 SNDBANKI_asyncresolvepatch(u16 mask, u8* patch, u32 aram, s32* origin) {
  const u8* p = patch + 4;
  SNDIPATCHHEADER h;
  s32 more;
  do {
    more = SNDI_parsetimbre(&p, &h);
    if (!(h.rendermode & mask)) continue;
    SNDPLATFORM_asyncresolvetimbre(&h, aram, origin);
    SNDBANKI_userdatacallback(&h, 0);
  } while (more);
  return 0;
}

// ---- registration ----------------------------------------------------------------------------

s32 SNDbankadd(s32* handle, BANKVER5* bank, u32 size) {
  if (SNDBANKI_validate(bank, size) < 0) return SND_ERR_DEAD;
  SNDSYS_entercritical();
  const s32 slot = Register(handle, bank);
  if (slot >= 0) Slots()[slot].busy = 1;
  SNDSYS_leavecritical();
  if (slot < 0) return slot;
  const u32 aram = Slots()[slot].aram;
  const u32 total = SampleSize(bank);
  const u8* source = SampleData(bank);
  for (u32 done = 0; done < total;) {
    const u32 n = std::min(kSyncPiece, total - done);
    const s32 id = PostPiece(source + done, aram + done, n, g_tailSync);
    if (id < 0) {  // every transfer slot busy: try again
      OSYieldThread();
      continue;
    }
    while (!SNDPLATFORM_downloadcomplete(id)) OSYieldThread();
    done += n;
  }
  SNDSYS_entercritical();
  ResolveAll(slot);
  Slots()[slot].busy = 0;
  SNDSYS_leavecritical();
  return total || SampleOffset(bank) ? 7 : 8;
}

s32 SNDBANK_asyncloadmem(s32* handle, BANKVER5* bank, u32 size) {
  if (SNDBANKI_validate(bank, size) < 0) return SND_ERR_DEAD;
  SNDSYS_entercritical();
  s32 r;
  if (sndbams.busy) {
    r = SND_ERR_BUSY;  // one background transfer at a time
  } else if ((r = Register(handle, bank)) >= 0) {
    const s32 slot = r;
    if (!SampleSize(bank) && !SampleOffset(bank)) {
      ResolveAll(slot);
      r = 8;
    } else {
      Slots()[slot].busy = 1;
      sndbams = BackgroundState{1, u16(slot), -1, 0};
      if (SNDSYS_add100hzclient(SNDBANKI_asyncloadmem100hz) < 0) {
        if (Slots()[slot].aram) SNDPLATFORM_memfree(Snd::kDeviceDsp, Slots()[slot].aram);
        Slots()[slot] = BankSlot{};
        sndbams.busy = 0;
        r = SND_ERR_NOVOICE;
      } else {
        r = 7;
      }
    }
  }
  SNDSYS_leavecritical();
  return r;
}

s32 SNDBANK_asyncloadmemdone() { return sndbams.busy ? 0 : 1; }
u32 SndBankTransferred() { return sndbams.busy ? sndbams.transferred : 0; }

void SNDBANKI_asyncloadmem100hz() {
  if (!sndbams.busy) return;
  if (sndbams.lastid >= 0 && !SNDPLATFORM_downloadcomplete(sndbams.lastid)) return;
  const BankSlot& s = Slots()[sndbams.slot];
  const u32 total = SampleSize(s.bank);
  if (s.aram && sndbams.transferred < total) {
    const u32 n = std::min(kAsyncPiece, total - sndbams.transferred);
    const s32 id = PostPiece(SampleData(s.bank) + sndbams.transferred, s.aram + sndbams.transferred, n, g_tailAsync);
    if (id < 0) return;  // every transfer slot busy: next tick
    sndbams.lastid = id;
    sndbams.transferred += n;
    return;
  }
  SNDBANKI_asyncloadmemresolve();
  SNDSYS_remove100hzclient(SNDBANKI_asyncloadmem100hz);
}

void SNDBANKI_asyncloadmemresolve() {
  BankSlot& s = Slots()[sndbams.slot];
  if (SampleSize(s.bank)) ResolveAll(sndbams.slot);
  s.busy = 0;
  sndbams.busy = 0;
}

// ---- use and removal -------------------------------------------------------------------------

s32 SNDbankremove(s32 handle) {
  if (handle == -1) {
    SNDSYS_entercritical();
    if (sndbams.busy) {
      // Shutting down mid-transfer: the bank goes unresolved, and the next
      // start finds no transfer pending.
      SNDSYS_remove100hzclient(SNDBANKI_asyncloadmem100hz);
      if (sndgs.banktable) Slots()[sndbams.slot].busy = 0;
      sndbams.busy = 0;
    }
    SNDSYS_leavecritical();
    for (s32 i = 0; i < MaxBanks(); ++i) SNDbankremove(i);
    return 0;
  }
  if (SNDBANKI_valid(handle) != 0) return SND_ERR_DEAD;
  SNDSYS_entercritical();
  for (s32 v = 0; v < sndgs.totalvoices; ++v) {
    const CHANPUB& c = Chan(v);
    if (c.state != 0 && c.master == -1 && c.handle >= 0 && c.bank == handle) SNDstop(c.handle);
  }
  BankSlot& s = Slots()[handle];
  ReportAll(s.bank, 2);
  if (s.aram) SNDPLATFORM_memfree(Snd::kDeviceDsp, s.aram);
  s = BankSlot{};
  SNDSYS_leavecritical();
  return 0;
}

s32 SNDBANK_play(s32 handle, s32 patch, SNDPLAYOPTS* opts) {
  SNDI_checkplayopts(opts);
  SNDSYS_entercritical();
  s32 r = SND_ERR_DEAD;
  if (SNDBANKI_valid(handle) == 0) {
    BANKVER5* bank = Slots()[handle].bank;
    if (patch >= 0 && patch < Count(bank)) r = SNDBANKI_playpatch(bank, SNDBANKI_getppatch(bank, patch), handle, patch, opts);
  }
  SNDSYS_leavecritical();
  return r;
}

u32 SNDbankheadersize(s32 handle) {
  const BANKVER5* b = SNDBANKI_bank(handle);
  return b ? Resident(b) : 0;
}

s32 SNDbankheadercopy(void* destination, s32 handle) {
  SNDSYS_entercritical();
  // A bank still transferring reads its samples through the table: it moves
  // only once they are in aux RAM.
  const s32 r = SNDBANKI_valid(handle);
  if (r == 0) {
    BankSlot& s = Slots()[handle];
    std::memmove(destination, s.bank, Resident(s.bank));
    s.bank = static_cast<BANKVER5*>(destination);
  }
  SNDSYS_leavecritical();
  return r;
}
