#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The list of every asset the game asks for: files, sprite-sheet frames, animations inside .ssbp
// files, layout nodes and timelines. The same text drives the placeholder generator (which
// writes one placeholder per entry, shaped by the entry's attributes) and the check (which lists
// every entry the asset tree lacks).
//
// One entry per line; "#" at the start of a line or after a blank starts a comment. A line is a kind, its names and
// key=value attributes:
//
//   file     PATH                     any file (fonts)
//   image    PATH                     a PNG picture
//   sound    PATH                     a sound effect
//   music    NAME                     music without extension: NAME.m4a or NAME.mp3
//   sheet    PLIST                    a sprite sheet (and its texture)
//   frame    PLIST FRAME              a frame inside a sheet
//   glyphs   PLIST FOLDER PREFIX      the 68 glyph frames "text/FOLDER/PREFIX_<glyph>.png"
//   anim     SSBP PACK/ANIMATION      an animation inside an animation file
//   layout   CSB                      a layout file
//   node     CSB A/B/C                a node of a layout, by the names from the root's children down
//   timeline CSB                      the layout has a timeline
//   csv      TABLE ENTRY...           one entry per row of the master-data table TABLE, where
//                                     $(column) stands for the row's value; rows where a named
//                                     column is empty or "NULL" give nothing.
//                                     $(column|from>to|...) first turns a value beginning with
//                                     "from" into one beginning with "to".
//
// Braces expand as in a shell: "{0..6}" and "{a,b,c}". Groups written the same way on one line
// expand together (lockstep: "effect_kvl_{1..4}.ssbp ani_kvl_{1..4}/0" gives four entries);
// different groups multiply. The attribute "embedded" places a file in the folder that ships
// inside the application ("default_embedded"), which the game can read before any download.
namespace assets {

enum class EntryKind { File, Image, Sound, Music, Sheet, Frame, Anim, Layout, Node, Timeline };

const char* entryKindName(EntryKind kind);

struct Entry {
    EntryKind kind = EntryKind::File;
    std::string path;  // the file (for music: the name without extension)
    std::string name;  // frame, "pack/animation" or node path; empty for file kinds
    std::map<std::string, std::string> attrs;
    std::string origin;  // "required-assets.txt:12" or "required-assets.txt:12 (enemys.csv row 3)"

    bool embedded() const { return attrs.count("embedded") != 0; }
    std::string attr(const std::string& key, const std::string& fallback = "") const;
};

class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 68 glyph names of the number labels, in the game's order: 0-9, l_a..l_z, u_a..u_z, dot,
// colon, slash, percent, plus, hyphen.
const std::vector<std::string>& glyphNames();

// Shell-like brace expansion of one line (see above).
std::vector<std::string> expandBraces(const std::string& line);

// A table of the master data: header and rows, from an RFC 4180 CSV file (quoted fields may hold
// commas, doubled quotes and line breaks).
struct CsvTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
    int column(const std::string& name) const;  // -1 when absent
};
CsvTable readCsv(const std::filesystem::path& file);

struct Manifest {
    std::vector<Entry> entries;
    // Lines that need master data, kept when no master-data folder was given.
    int skippedDataLines = 0;

    // Reads a manifest; masterData is the folder of the CSV tables, or empty to skip the csv lines.
    static Manifest read(const std::filesystem::path& file, const std::filesystem::path& masterData);
    static Manifest parse(const std::string& text, const std::string& source, const std::filesystem::path& masterData);
};

}  // namespace assets
