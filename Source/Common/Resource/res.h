// Resource manager: resource files (numbered, optionally compressed blobs
// with a directory and a name-hash table) opened by name, shared between
// users, and loaded one resource at a time or whole, synchronously or on the
// disc completion thread.
//
// Every public call records its result as the last error (sys.h); codes are
// 0xF0000 plus a number, 0 is success.
#pragma once
#include "platform/types.h"

struct ResFileT;

// Completion of an asynchronous load: (file, index, buffer, error, userData).
// Runs on the disc completion thread, or at once on the caller's thread for
// a resource that was already loaded.
using ResCallbackT = void (*)(ResFileT* pFile, u32 ResIndex, void* pBuffer, u32 Error, void* pUserData);

enum : u32 {
  RES_ERR_ALREADY_ACTIVE = 0xF0001,
  RES_ERR_NOT_ACTIVE = 0xF0002,
  RES_ERR_BAD_FILE = 0xF0005,      // null file, not open, or not a readable resource file
  RES_ERR_BAD_INDEX = 0xF0006,     // index not below the resource count
  RES_ERR_LOADED = 0xF0007,        // the buffer variants: the resource was already loaded
  RES_ERR_WRITE_LOADED = 0xF000B,  // write-back to a loaded resource
  RES_ERR_WRITE_PACKED = 0xF000C,  // write-back to a compressed resource
  RES_ERR_STREAM_PACKED = 0xF000E, // stream information of a compressed resource
  RES_ERR_MISSING = 0xF0011,       // writer: fewer resources written than declared
  RES_ERR_HASH = 0xF0012,          // writer: the label hashes collide
};

// Name-hash block types.
enum : u32 {
  RES_HASHTYPE_NONE = 0,
  RES_HASHTYPE_HSH1 = 1,
  RES_HASHTYPE_HSH2 = 2,
};

// File flags (ResSetFlags / ResClearFlags).
enum : u32 {
  RES_FILE_KEEP_OPEN = 0x01,     // stays open while other opens remain
  RES_FILE_UNLOAD_ON_CLOSE = 0x02,  // with 0x01: a close of one open unloads the resources
  RES_FILE_NO_FORCE_SYNC = 0x04,
  RES_FILE_LOOSE_USED = 0x40,
};

// Resource state bits (ResGetFlags).
enum : u8 {
  RES_STATE_OWNED = 0x01,
  RES_STATE_LOADED = 0x02,
  RES_STATE_REFERENCED = 0x04,
  RES_STATE_IN_BLOCK = 0x08,
  RES_STATE_LOADING = 0x10,
  RES_STATE_EXTERNAL = 0x20,
  RES_STATE_PROTECTED = 0x40,
};

// ---- module ----------------------------------------------------------------
// Starts the module with room for MaxOpen open files; 0xF0001 when active.
u32 ResInit(u32 MaxOpen);
// Closes every open file whatever its open count; 0xF0002 when not active.
u32 ResShutdown();
// Allocation flags for the manager's memory; both return the previous flags.
u32 ResSetMemFlags(u32 uNewFlags);
u32 ResSetMemAllocFlags(u32 uNewFlags);
u32 ResGetMemAllocFlags();

// ---- files -----------------------------------------------------------------
// Opens a resource file, or shares an open one of the same name. Null with
// the code on failure (0xF0005 for a file that is not a resource file).
ResFileT* ResOpenDevice(const char* filename, s32 device);
// Opens resource ResIndex of ParentFile as a resource file of its own, held
// in main memory, or with its data in auxiliary RAM when AuxRamHeap is not 1.
ResFileT* ResOpenRam(ResFileT* ParentFile, u32 ResIndex, u32 Heap, u32 AuxRamHeap);
// Closes one open; the file goes when no open keeps it. A file created for
// writing is finished first (0xF0011, 0xF0012).
u32 ResClose(ResFileT* ResFile);
// 1 when a file of that name is open.
u32 ResIsOpen(const char* ResName);
// The number of opens not yet closed (0 for a file not open).
u32 ResGetOpenCount(ResFileT* ResFile);
u32 ResSetFlags(ResFileT* ResFile, u32 uFlags);
u32 ResClearFlags(ResFileT* ResFile, u32 uFlags);
u32 ResGetFileFlags(ResFileT* ResFile);

// ---- loads -----------------------------------------------------------------
// Loads a resource (once: a loaded one gives the same address); null on failure.
void* ResLoad(ResFileT* ResFile, u32 ResIndex, u32 Heap);
// Starts a load at the disc priority given; returns the address that will
// hold the data (null when the load could not start). pCallback sees the
// outcome, an error code on a failed read.
void* ResLoadAsync(ResFileT* ResFile, u32 ResIndex, u32 Heap, s32 Priority, ResCallbackT pCallback,
                   void* pUserData);
// Reads into the caller's buffer, which becomes the resource's memory. A
// loaded resource gives its address and 0xF0007.
void* ResLoadToBuffer(ResFileT* ResFile, u32 ResIndex, void* pBuffer);
void* ResLoadAsyncToBuffer(ResFileT* ResFile, u32 ResIndex, u32 Heap, void* pBuffer, s32 Priority,
                           ResCallbackT pCallback, void* pUserData);
// Copies a resource into the caller's buffer; the resource's state is kept.
u32 ResCopyToBuffer(ResFileT* ResFile, u32 ResIndex, void* pBuffer);
void* ResCopyAsyncToBuffer(ResFileT* ResFile, u32 ResIndex, u32 Heap, void* pBuffer, s32 Priority,
                           ResCallbackT pCallback, void* pUserData);
// Loads every resource: with BlockLoad the whole data block in one read.
u32 ResLoadAll(ResFileT* ResFile, u32 Heap, u32 BlockLoad);
u32 ResUnLoad(ResFileT* ResFile, u32 ResIndex);
u32 ResUnLoadAll(ResFileT* ResFile);
// Mode 0 waits until no load is in flight. Returns the loads in flight.
u32 ResSync(u32 Mode);
// Delivers deferred completions due by uTick (-1: all).
void ResCallTimedAsync(u32 uTick);
// Writes a stored, unloaded resource back from pBuffer.
u32 ResWriteFromBuffer(ResFileT* ResFile, u32 ResIndex, const void* pBuffer);

// ---- queries ---------------------------------------------------------------
u32 ResGetNumResources(ResFileT* ResFile);
u32 ResGetAlignment(ResFileT* ResFile);
// Full (uncompressed) size; 0 on a bad file or index.
u32 ResGetSize(ResFileT* ResFile, u32 ResIndex);
u32 ResIsLoaded(ResFileT* ResFile, u32 ResIndex);
u32 ResIsLoading(ResFileT* ResFile, u32 ResIndex);
// The resource's state byte (0 on a bad file or index).
u8 ResGetFlags(ResFileT* ResFile, u32 ResIndex);
// Size, absolute position and stream of a stored resource, for reading it
// straight from the file; 0xF000E for a compressed one.
u32 ResGetStreamInfo(ResFileT* ResFile, u32 ResIndex, u32* pSize, u32* pOffset, s32* pFile);
u32 ResUnprotect(ResFileT* ResFile, u32 ResIndex);

// ---- name hashes -----------------------------------------------------------
u32 HashString(const char* hash_str, u32 radix_base);
u32 ProcHashHSH1(const void* input, u32 length, const void* HashData);
u32 ProcHashHSH2(const void* input, u32 length, const void* HashData);
// Fills HashValues (one u32 per label); for HSH1 allocates the 4-byte info
// (heap 1, big-endian radix) into *HashData with its length in *DataSize.
// 1 when the values are distinct, 0 otherwise.
u32 ProcBuildHashTable(u32 HashType, u32 NumValues, const char* const* InputStrings, u32* HashValues,
                       void** HashData, u32* DataSize);
// The hash type and the stored value of resource i (0 without a hash block).
u32 ResGetHashType(ResFileT* ResFile);
u32 ResGetHashValue(ResFileT* ResFile, u32 ResIndex);

// ---- writing ---------------------------------------------------------------
// Creates a resource file in pBuffer (MaxWriteSize bytes, the size limit):
// the header and the reserved directory, compression and hash blocks are
// written now, resources are appended in index order, and ResClose finishes
// the tables. The finished file fills the whole buffer.
ResFileT* ResCreateInBuffer(const char* filename, void* pBuffer, u32 MaxWriteSize, u16 NumResources, u16 Align, u32 HashType,
                            u8 bAllowCompression);
// Append the next resource; the bytes stored, 0 when refused.
u32 ResWriteResource(ResFileT* ResFile, const char* Label, const void* pData, u32 Size, u32 CompressType);
u32 ResWriteResourceIgnoreCompression(ResFileT* ResFile, const char* Label, const void* pData, u32 Size,
                                      u32 CompressType, u8 bIgnoreComp, u32 CompSize);

// ---- quick-load index, cache and tracker (off in this program) -------------
u32 ResQuickloadInit(u32 maxIndexes);
u32 ResQuickloadShutdown();
u32 ResQuickloadOpenDevice(const char* pName, s32 device);
u32 ResQuickloadClose(const char* pName);
void ResTrackLabel(const char* pLabel);
