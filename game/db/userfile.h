// User save file: the persistent tables of the game database, chosen by the
// save-table list BATS, written as one database image and read back, plus
// the record that tells the game whether the current data is saved, where it
// lives and whether its card was pulled.
#pragma once
#include "Source/Common/q7db/q7db.h"
#include "platform/types.h"

inline constexpr u32 DB_USERFILE_DB = 0x76726462u;  // vrdb
inline constexpr u32 DB_USERFILE_MAXTABLES = 300;
inline constexpr u16 DB_USERFILE_NOSLOT = 0xFFFF;

struct DbUserFileData_t {
  s32 port;      // MemCPortE of the card holding the current save; -1 none
  u8 saved;      // the CRC tables equal what was last saved or loaded
  u8 removed;    // that card was taken out or changed since
  u16 fileSlot;  // save slot on the card; 0xFFFF none
  u32 dataCRC;   // data-equivalence CRC of the CRC tables at the last save or load
};
static_assert(sizeof(DbUserFileData_t) == 12);

extern DbUserFileData_t _DbUserFile_Data;

// Resets the record: no port, saved, not removed, no slot, CRC 0.
void DbUserFileInit();
void DbUserFileShutdown();
// Writes the save tables as one image through the backend. A save-list row
// naming a missing table fails the save; every table's persistent flag is
// restored whatever happens.
QDbErrorE DbUserFileSave(void* location, const QDbIOCallback_t* backend);
// The byte size of the image DbUserFileSave would write now; 0 when it would fail.
u32 DbUserFileGetSize();
// Loads an image over vrdb: each table in it replaces its namesake.
QDbErrorE DbUserFileLoad(void* location, const QDbIOCallback_t* backend);
// What follows a successful load from the card into this slot.
void DbUserFilePostLoad(DbUserFileData_t* file, u8 slot);
// The CRC of the CRC tables; stored when store is non-zero; saved is set to
// whether it equals the stored CRC.
u32 DbUserFileCalculateCRC(DbUserFileData_t* file, u8 store);
// After a successful save or load: port 0, this slot, CRC stored, saved.
u32 DbUserFileFlagSaved(u8 slot);
// Forgets the slot when it is the one deleted.
void DbUserFileFlagDeleted(u8 slot);
// The card manager's device-change callback: a change on the save's port
// marks it removed.
void DbUserFileDeviceStatusCallback(s32 insertedMask, s32 removedMask);

DbUserFileData_t* DbUserFileGetFile();
u8 DbUserFileSaved();
u8 DbUserFileValidSlot();
u8 DbUserFileValidLocation();
void DbUserFileClearRemoval();
void DbUserFileClearSlot();

// Autosave switch VASA of SYSC; 0 when it cannot be read.
u8 DbUserFileAutoSaveEnabled();
QDbErrorE DbUserFileSetAutoSave(u8 on);
// Rumble switches of controller channels 0 to 4 from the database.
void DbUserFileRefreshControllerConfig();
