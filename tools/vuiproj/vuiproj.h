// UI project writer: UI_PROJ.DAT (the project table of groups and movies by
// name hash) and the group files that hold the movie files.
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace vuiproj {

struct Movie {
  std::string name;        // the name the runtime asks for ("tests/menu")
  std::vector<u8> file;    // the movie file (vmvc::WriteMovieFile)
};
struct Group {
  std::string fileName;    // the group file's name on the disc
  std::vector<Movie> movies;
};

// The project table (big-endian, resource 0 of UI_PROJ.DAT); false when two
// movies hash alike or the counts do not fit.
bool ProjectTable(const std::vector<Group>& groups, std::vector<u8>* out, std::string* error);
// UI_PROJ.DAT and one group file per group, in order.
bool Build(const std::vector<Group>& groups, std::vector<u8>* project, std::vector<std::vector<u8>>* groupFiles,
           std::string* error);
// A font of FONTS.DAT's list: its name and its point size.
struct FontSize {
  std::string name;
  int size = 0;
};
// The list of a FONTS.DAT image (resource 0); false when it cannot be read.
bool ReadFontList(const std::vector<u8>& fontsDat, std::vector<FontSize>* out, std::string* error);
// Checks that every text of a scene (text fields and static-text runs) asks
// for a font and a size the list holds; false with "movie: line N: ...".
bool CheckFonts(const std::string& scene, const std::vector<FontSize>& fonts, std::string* error);
// Compiles vmvc scenes into groups and writes everything into dir; with
// fonts, every scene's texts are checked against them first.
bool WriteProject(const std::string& dir, const std::vector<std::pair<std::string, std::vector<std::string>>>& groups,
                  std::string* error, const std::vector<FontSize>* fonts = nullptr);

// The sample disc's groups: the boot loader (screens/boot/loaderboot), the
// test movies (tests/menu, tests/anim, tests/logic, tests/msg), the front
// end (FrontEndGroups' other groups).
std::vector<std::pair<std::string, std::vector<std::string>>> SampleGroups();
// The front end's movies by group: the boot loader first, then the front-end
// root under its names with the credits, then the transition and the demo's
// attract overlay.
std::vector<std::pair<std::string, std::vector<std::string>>> FrontEndGroups();
// The in-game movies by group: the in-game root under its four names and the
// HUD.
std::vector<std::pair<std::string, std::vector<std::string>>> InGameGroups();
// The in-game root's script contract (MasterFlow and the screen hooks), as
// assembly: every in-game root carries it, the demo's overlay too.
std::string InGameContractAsm();
// The reward-card plates and style tasks of the front end's Extras (script
// functions the front-end root calls).
const char* RewardScreensScript();
// A script compiled to assembly text; a script that does not translate gives
// an instruction the assembler refuses, with the reason.
std::string Js(const std::string& script);
// The season and career-status screens' part of the front-end root's script
// (addModeScreens, modeRows, modeChoose, modeLeave).
const char* SeasonScreensScript();
// The career's and the lightning challenges' screens, a piece of the front-end root's script.
const char* CareerScreensScript();
// The front-end root's whole script, its pieces joined, before compiling.
std::string FrontEndRootScript();

// The in-game menus (pause, pit options, pit now, black flag, race weekend,
// replay, capture and the results screens): the characters, their placing
// from a depth on, and the script the in-game root runs; and the movie
// "screens/ig/menus" that holds them alone.
std::string InGameMenuCharacters();
std::string InGameMenuPlace(int depth);
std::string InGameMenuScript();
std::string InGameMenus();

}  // namespace vuiproj
