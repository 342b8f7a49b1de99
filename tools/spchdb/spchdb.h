// Writer of speech event databases and speech sample-bank headers (the
// formats the speech library reads in place; big-endian).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace spchdb {

struct PhraseParm {
  u32 allowed = 0xFFFFFFFFu;
  u8 source = 0;  // 0 none, 1..253 event parameter, 254 output, 255 input
  u8 rule = 255;
  u8 slot = 0;  // bit 7: sentence match slot, else global index
};
struct Phrase {
  u16 bank = 0;
  u8 parm = 0;
  u8 ref = 0;  // 0 bank, 1 sub id from parameter, 2 array sub-bank
  std::vector<PhraseParm> parms;
};
struct Sentence {
  u8 weight = 1;  // weight code
  u8 frequency = 100;
  u8 shortRule = 0;
  u8 numSlots = 0;
  u32 required = 0, care = 0;  // rule bits, rule 0 in bit 31
  u16 parmMask = 0;            // exact-match flag only
  std::vector<u32> contexts;
  std::vector<Phrase> phrases;
};
struct Rule {
  u8 id = 0, parm = 0, kind = 0;
};
struct Event {
  u16 id = 0, expiry = 0, priority = 0;
  u8 rowLimit = 0;
  s8 probability = 100;
  u8 flags = 0;
  s8 numParms = 0;
  std::vector<Rule> rules;
  std::vector<u8> contexts;  // parameter index per context
  u32 typeMask = 0;          // exact-match flag only
  std::vector<u16> follow;   // follow-group flag only
  std::vector<Sentence> sentences;
};
struct RegistryEntry {
  std::string name;
  u16 system = 0, interface = 0;
};
struct Database {
  u8 project = 0, datId = 0;
  u16 filterLength = 0, priorityThreshold = 0;
  u8 numGlobals = 0;
  std::vector<Event> events;
  std::vector<RegistryEntry> registry;  // empty: none; else one per event
};
std::vector<u8> BuildDatabase(const Database& db);

struct Sample {
  u16 start = 0;
  std::vector<u8> parms;  // K values 0..31
};
struct Bank {
  u16 id = 0, sub = 0;
  bool cycle = false;
  u8 cycleGroups = 0;
  u8 numParms = 0;
  u8 recentLen = 0;
  u8 unitCode = 0;
  u16 end = 0;
  u16 arrayCount = 0xFFFF;
  std::vector<Sample> samples;
  std::vector<u32> masks;       // K; empty: made from the samples' values
  std::vector<u8> arrayBits;    // array banks: bit i + N*s; empty: all present
};
std::vector<u8> BuildBank(const Bank& bank);

}  // namespace spchdb

namespace spchdb {
// Reads the declarative source (see tools/spchdb/main.cpp); false with a
// message naming the line on a fault.
bool ParseSource(const std::string& text, Database& db, std::vector<Bank>& banks, std::string& error);
}  // namespace spchdb

namespace spchdb {
// The sample disc's speech: the event database (nsound.dat 42), the nested
// resource file of bank headers (43) and nspchdat.dat (the phrase streams,
// one resource per phrase, bank after bank, XA 24 kHz mono; not spoken when
// phraseFile is null).
// The race speech source behind it: the database, the banks in load order
// and each phrase's text and speaker (0 announcer, 1 spotter, 2 crew chief)
// in nspchdat.dat order.
bool DiscSpeechSource(Database* db, std::vector<Bank>* banks, std::vector<std::string>* texts,
                      std::vector<u8>* speakers);
// One phrase at 24 kHz, peaks at -3 dBFS: by the text-to-speech program when
// asked and installed (else the formant voice); speaker 0 announcer, 1
// spotter, 2 crew chief.
bool SpeechProgramPresent();
std::vector<s16> SpeakPhrase(const std::string& text, u8 speaker, bool program);
// Who speaks the disc's phrases: the text-to-speech program when it is
// installed, else the formant voice (kAnyVoice); the formant voice always; or
// the program only, where a missing program or a phrase it cannot speak is an
// error rather than a phrase of babble (kProgramVoice).
enum DiscVoice : u8 { kAnyVoice, kFormantVoice, kProgramVoice };
// The program is never linked: it is run once per phrase.
bool DiscSpeech(std::vector<u8>* database, std::vector<u8>* bankFile, std::vector<u8>* phraseFile,
                std::string* error, DiscVoice voice = kAnyVoice);
}  // namespace spchdb
