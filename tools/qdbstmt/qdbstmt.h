// Statement writer: turns a readable statement into the stored form the game
// keeps, where keywords and parameter markers are single token bytes
// (0x80 + token number). Marker spellings: :i8 :i16 :i32 :u8 :u16 :u32 :f32
// :f64 :str :bin :cursor :index :ref :ref64 :order :expr :op. Literals in
// brackets and four-character ids in apostrophes are copied unchanged.
#pragma once
#include <string>

// Returns false (with a message in *error) for an unknown marker.
bool QDbStmtCompile(const std::string& readable, std::string* stored, std::string* error);
// The stored form, or the readable text unchanged when it holds an error.
std::string QDbStmt(const std::string& readable);
