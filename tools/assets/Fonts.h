#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The game's fonts in the build: the files the game names ("lumaform/font/sourcehansans.ttf" and
// the Traditional and Simplified Chinese ".otf") become the Japanese, Traditional Chinese and
// Simplified Chinese faces of an installed OpenType collection (Debian's Noto Sans CJK, the same
// typeface family), each cut out of the collection as a font file of its own.
namespace assets {

struct GameFont {
    std::string file;    // as the game names it, below the asset tree
    std::string family;  // the face of the collection it takes
};

// sourcehansans.ttf: JP, sourcehansansTW.otf: TC, sourcehansansCN.otf: SC.
const std::vector<GameFont>& gameFonts();

// Where Debian installs the collection.
std::filesystem::path defaultCjkCollection();

// The bytes of one face of an OpenType collection ("ttcf") as a standalone font file: its table
// directory with the tables it uses, offsets and the whole-file checksum made anew. Throws
// std::runtime_error for a file that is no collection, or a face index it lacks.
std::string extractCollectionFace(const std::string& collection, int faceIndex);

// The index of the face whose family name is `family`; -1 when none has it.
int findCollectionFace(const std::filesystem::path& collection, const std::string& family);

// Writes every game font into outDir (below it, at the game's names), replacing what lies there.
// Throws std::runtime_error when the collection is missing or lacks a face.
void layFonts(const std::filesystem::path& collection, const std::filesystem::path& outDir);

}  // namespace assets
