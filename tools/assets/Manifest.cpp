/*
 * Turns manifest text into a flat list of entries. Each line loses its comment, has its brace
 * groups expanded and, when it starts with "csv", is repeated for each row of a table with the
 * row's values filled in; the plain lines that result go through parseEntry(). Expansion comes
 * before substitution, so braces in a table value stay as they are. Entries equal in kind, path
 * and name are dropped after the first, so the order of lines decides whose attributes count.
 * Errors throw ManifestError and end the parse.
 */
#include "tools/assets/Manifest.h"

#include <fstream>
#include <set>
#include <sstream>

namespace assets {
namespace fs = std::filesystem;

namespace {

std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw ManifestError("cannot read " + file.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs of blanks count as one separator and there is no quoting, so neither a name nor an
// attribute value can contain a blank.
std::vector<std::string> splitBlanks(const std::string& line) {
    std::vector<std::string> tokens;
    std::istringstream in(line);
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

// "{01..10}" keeps the width of its first bound; "{a,b}" lists its alternatives.
std::vector<std::string> alternatives(const std::string& group, const std::string& where) {
    // Drops the braces; expandBraces() passes groups that begin and end with one.
    const std::string body = group.substr(1, group.size() - 2);
    const auto dots = body.find("..");
    if (dots != std::string::npos) {
        const std::string from = body.substr(0, dots), to = body.substr(dots + 2);
        try {
            std::size_t used = 0;
            const int a = std::stoi(from, &used);
            // std::stoi stops at the first character it cannot use, so "3x" would pass as 3.
            // Comparing the used length with the whole text rejects it.
            if (used != from.size()) throw std::invalid_argument(from);
            const int b = std::stoi(to, &used);
            if (used != to.size()) throw std::invalid_argument(to);
            if (b < a) throw std::invalid_argument(body);
            // A leading zero asks for padding: "01" gives width 2, so 7 becomes "07" and 10 stays
            // "10". A first bound of "1" or a lone "0" gives width 0 and no padding.
            const std::size_t width = from.size() > 1 && from[0] == '0' ? from.size() : 0;
            std::vector<std::string> out;
            for (int i = a; i <= b; ++i) {
                std::string n = std::to_string(i);
                if (n.size() < width) n.insert(0, width - n.size(), '0');
                out.push_back(n);
            }
            return out;
        } catch (const std::logic_error&) {
            // std::logic_error covers the throws above as well as what std::stoi throws for text
            // without a number or beyond int, so each of them is reported with the place and the
            // group.
            throw ManifestError(where + ": bad range " + group);
        }
    }
    std::vector<std::string> out;
    std::string piece;
    for (char c : body) {
        if (c == ',') {
            out.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    // The last piece has no comma after it. It is added even when empty, so "{a,}" gives "a" and
    // "", which makes a part of a name optional.
    out.push_back(piece);
    return out;
}

// The search goes on after the inserted text, so a replacement that contains the searched text
// does not loop. The searched text must not be empty.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// How many names follow the kind: things inside a file need the file and their own name, the
// others just the file.
std::size_t positionalCount(EntryKind kind) {
    switch (kind) {
        case EntryKind::Frame:
        case EntryKind::Anim:
        case EntryKind::Node:
            return 2;
        default:
            return 1;
    }
}

// The words a manifest line may start with, apart from "glyphs" and "csv", which are handled
// before this is asked.
std::optional<EntryKind> kindOf(const std::string& word) {
    static const std::map<std::string, EntryKind> kinds = {
        {"file", EntryKind::File},        {"image", EntryKind::Image},   {"sound", EntryKind::Sound},
        {"music", EntryKind::Music},      {"sheet", EntryKind::Sheet},   {"frame", EntryKind::Frame},
        {"anim", EntryKind::Anim},        {"layout", EntryKind::Layout}, {"node", EntryKind::Node},
        {"timeline", EntryKind::Timeline}};
    const auto it = kinds.find(word);
    if (it == kinds.end()) return std::nullopt;
    return it->second;
}

// One entry line (braces expanded, csv values substituted) into entries; glyphs give 68.
void parseEntry(const std::string& line, const std::string& origin, std::vector<Entry>& out) {
    const auto tokens = splitBlanks(line);
    if (tokens.empty()) return;
    // A "glyphs" line is shorthand for frames: it takes a sheet and two name parts and becomes one
    // frame entry for each glyph name.
    const bool glyphs = tokens[0] == "glyphs";
    const auto kind = glyphs ? std::optional<EntryKind>(EntryKind::Frame) : kindOf(tokens[0]);
    if (!kind) throw ManifestError(origin + ": unknown kind \"" + tokens[0] + "\"");
    const std::size_t positional = glyphs ? 3 : positionalCount(*kind);
    if (tokens.size() < 1 + positional)
        throw ManifestError(origin + ": \"" + tokens[0] + "\" needs " + std::to_string(positional) + " name(s)");
    // Names are relative to the asset tree and stay inside it: the generator writes them there.
    const std::string& path = tokens[1];
    // The slashes put around the path let one search find ".." at the start, in the middle or at
    // the end: "../x" becomes "/../x/". A name such as "a..b" is still accepted, because only
    // whole components count.
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos ||
        ("/" + path + "/").find("/../") != std::string::npos || ("/" + path + "/").find("/./") != std::string::npos)
        throw ManifestError(origin + ": \"" + path + "\" is not a plain relative name");
    Entry entry;
    entry.kind = *kind;
    entry.path = path;
    entry.origin = origin;
    if (!glyphs && positional == 2) entry.name = tokens[2];
    for (std::size_t i = 1 + positional; i < tokens.size(); ++i) {
        // Only the first "=" splits, so a value may contain more of them. A bare word such as
        // "embedded" becomes a key with an empty value, and a key given twice keeps its last
        // value.
        const auto eq = tokens[i].find('=');
        if (eq == std::string::npos)
            entry.attrs[tokens[i]] = "";
        else
            entry.attrs[tokens[i].substr(0, eq)] = tokens[i].substr(eq + 1);
    }
    if (!glyphs) {
        out.push_back(std::move(entry));
        return;
    }
    for (const auto& glyph : glyphNames()) {
        Entry frame = entry;
        // With the name parts "big" and "gold", the glyph "0" becomes "text/big/gold_0.png". The
        // attributes of the line are copied to each frame.
        frame.name = "text/" + tokens[2] + "/" + tokens[3] + "_" + glyph + ".png";
        out.push_back(std::move(frame));
    }
}

// Replaces every $(column) or $(column|from>to|...) of a csv line by the row's value; empty when
// a named column is empty or "NULL" (the row names nothing).
std::optional<std::string> substitute(const std::string& text, const CsvTable& table,
                                      const std::vector<std::string>& row, const std::string& where) {
    std::string out;
    std::size_t at = 0;
    for (;;) {
        const auto open = text.find("$(", at);
        if (open == std::string::npos) break;
        // The first ")" ends the placeholder, so a replacement text cannot contain one.
        const auto close = text.find(')', open);
        if (close == std::string::npos) throw ManifestError(where + ": unclosed $(");
        out += text.substr(at, open - at);
        std::string spec = text.substr(open + 2, close - open - 2);
        std::vector<std::pair<std::string, std::string>> replacements;
        // The column name ends at the first bar; each later part between bars is one from>to pair.
        if (const auto bar = spec.find('|'); bar != std::string::npos) {
            std::string rest = spec.substr(bar + 1);
            spec = spec.substr(0, bar);
            std::istringstream parts(rest);
            for (std::string part; std::getline(parts, part, '|');) {
                const auto arrow = part.find('>');
                if (arrow == std::string::npos) throw ManifestError(where + ": replacement without '>': " + part);
                replacements.emplace_back(part.substr(0, arrow), part.substr(arrow + 1));
            }
        }
        const int column = table.column(spec);
        if (column < 0) throw ManifestError(where + ": the table has no column \"" + spec + "\"");
        // A row shorter than the header counts as having empty values at its end.
        std::string value = static_cast<std::size_t>(column) < row.size() ? row[column] : "";
        // One empty value drops the whole line for this row. The test precedes the replacements,
        // which could otherwise turn nothing into a name.
        if (value.empty() || value == "NULL") return std::nullopt;
        // A replacement acts on the start of the value only: $(icon|img_>icon/) turns "img_5" into
        // "icon/5". An empty left side matches any value, so $(id|>item_) turns "7" into "item_7".
        // They run in order, each on the result of the one before.
        for (const auto& [from, to] : replacements)
            if (value.compare(0, from.size(), from) == 0) value = to + value.substr(from.size());
        out += value;
        at = close + 1;
    }
    // Adds what follows the last placeholder; text without placeholders comes back unchanged.
    return out + text.substr(at);
}

}  // namespace

// Names for messages, not the inverse of kindOf(): the manifest writes "anim" where this gives
// "animation".
const char* entryKindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::File:
            return "file";
        case EntryKind::Image:
            return "image";
        case EntryKind::Sound:
            return "sound";
        case EntryKind::Music:
            return "music";
        case EntryKind::Sheet:
            return "sheet";
        case EntryKind::Frame:
            return "frame";
        case EntryKind::Anim:
            return "animation";
        case EntryKind::Layout:
            return "layout";
        case EntryKind::Node:
            return "node";
        case EntryKind::Timeline:
            return "timeline";
    }
    return "?";
}

// The fallback is for an absent key only; a key present without a value gives the empty string.
std::string Entry::attr(const std::string& key, const std::string& fallback) const {
    const auto it = attrs.find(key);
    return it == attrs.end() ? fallback : it->second;
}

// Built once, on first use: 10 digits, 26 lower-case letters, 26 upper-case letters and 6 signs
// make 68. The prefixes "l_" and "u_" tell "a" from "A" by more than case.
const std::vector<std::string>& glyphNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (char c = '0'; c <= '9'; ++c) n.emplace_back(1, c);
        for (char c = 'a'; c <= 'z'; ++c) n.push_back(std::string("l_") + c);
        for (char c = 'a'; c <= 'z'; ++c) n.push_back(std::string("u_") + c);
        for (const char* s : {"dot", "colon", "slash", "percent", "plus", "hyphen"}) n.emplace_back(s);
        return n;
    }();
    return names;
}

// Groups with the same text vary together and different ones multiply. "{a,b}/{a,b}.png" gives
// "a/a.png" and "b/b.png", while "{a,b}{1,2}" gives a1, a2, b1 and b2.
std::vector<std::string> expandBraces(const std::string& line) {
    std::vector<std::string> groups;  // distinct group texts in order of appearance
    for (std::size_t at = line.find('{'); at != std::string::npos; at = line.find('{', at + 1)) {
        const auto close = line.find('}', at);
        if (close == std::string::npos) throw ManifestError("unclosed { in: " + line);
        const std::string group = line.substr(at, close - at + 1);
        // The group runs to the first "}", so a second "{" inside it means nesting, which is
        // refused.
        if (group.find('{', 1) != std::string::npos) throw ManifestError("nested braces in: " + line);
        bool seen = false;
        for (const auto& g : groups) seen = seen || g == group;
        if (!seen) groups.push_back(group);
    }
    // Starts from the line itself, so a line without groups comes back as the one result.
    std::vector<std::string> out{line};
    for (const auto& group : groups) {
        const auto options = alternatives(group, line);
        std::vector<std::string> next;
        // Each pass replaces one group in the lines so far, so the group that appears first in the
        // line varies slowest.
        for (const auto& partial : out)
            for (const auto& option : options) {
                std::string expanded = partial;
                replaceAll(expanded, group, option);
                next.push_back(std::move(expanded));
            }
        out = std::move(next);
    }
    return out;
}

// The first matching header wins, and -1 tells the caller there is none. Names must match exactly,
// including case.
int CsvTable::column(const std::string& name) const {
    for (std::size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

// Reads character by character with two flags: quoted while inside quotes, and any once the
// current record has a character. Neither commas nor line ends split a field inside quotes.
CsvTable readCsv(const fs::path& file) {
    const std::string text = readText(file);
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    bool quoted = false, any = false;
    std::size_t i = 0;
    // Without this skip the mark would stick to the first column's name, and column() would not
    // find it.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;  // a byte-order mark
    for (; i < text.size(); ++i) {
        const char c = text[i];
        any = true;
        if (quoted) {
            // Two quotes inside a quoted field stand for one, so "a""b" in quotes is read as a"b.
            // This has to be tested before a single quote is taken as the end.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field.push_back(c);
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(std::move(field));
            field.clear();
        } else if (c == '\n' || c == '\r') {
            // CR LF is one line end; counted as two it would add an empty record after each row.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            record.push_back(std::move(field));
            field.clear();
            records.push_back(std::move(record));
            record.clear();
            // Cleared at a line end, so a file that ends in one gets no extra record below.
            any = false;
        } else {
            field.push_back(c);
        }
    }
    if (quoted) throw ManifestError(file.string() + ": a quoted field is not closed");
    // The last record of a file without a final line end.
    if (any) {
        record.push_back(std::move(field));
        records.push_back(std::move(record));
    }
    if (records.empty()) throw ManifestError(file.string() + ": no header row");
    CsvTable table;
    table.header = std::move(records.front());
    table.rows.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
    return table;
}

Manifest Manifest::read(const fs::path& file, const fs::path& masterData) {
    // Origins carry only the file name, not its folder, so messages do not depend on where the
    // manifest lies.
    return parse(readText(file), file.filename().string(), masterData);
}

Manifest Manifest::parse(const std::string& text, const std::string& source, const fs::path& masterData) {
    Manifest manifest;
    // Each table is read at most once in a parse, however many lines use it.
    std::map<std::string, CsvTable> tables;
    // Kind, path and name identify an entry. Attributes are not part of the key, so a later line
    // cannot change those of an earlier one.
    std::set<std::tuple<int, std::string, std::string>> seen;
    auto add = [&](std::vector<Entry>&& entries) {
        for (auto& e : entries)
            if (seen.emplace(static_cast<int>(e.kind), e.path, e.name).second) manifest.entries.push_back(std::move(e));
    };
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before comment and blank lines are skipped, so origins match the lines of the
        // text.
        ++number;
        // A comment starts with a "#" at the start of the line or after a blank; one inside a value
        // ("color=#f0c020") is part of it.
        for (std::size_t hash = line.find('#'); hash != std::string::npos; hash = line.find('#', hash + 1)) {
            if (hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t') {
                line.erase(hash);
                break;
            }
        }
        if (splitBlanks(line).empty()) continue;
        const std::string where = source + ":" + std::to_string(number);
        // An error in any expansion is reported with the same source line.
        for (const auto& expanded : expandBraces(line)) {
            auto tokens = splitBlanks(expanded);
            std::vector<Entry> entries;
            if (tokens[0] != "csv") {
                parseEntry(expanded, where, entries);
                add(std::move(entries));
                continue;
            }
            if (tokens.size() < 3) throw ManifestError(where + ": csv needs a table and an entry");
            if (masterData.empty()) {
                // Without master data these lines are counted, not refused. The count is of
                // expanded lines, so one line with a group of two adds 2.
                ++manifest.skippedDataLines;
                continue;
            }
            const std::string tableName = tokens[1];
            auto it = tables.find(tableName);
            if (it == tables.end()) it = tables.emplace(tableName, readCsv(masterData / (tableName + ".csv"))).first;
            // Keeps the text behind the table name, so "csv items image $(icon).png" leaves "
            // image $(icon).png". The search starts after the word "csv", so a table name that
            // also occurs in that word is found at its own place.
            const std::string rest =
                expanded.substr(expanded.find(tableName, expanded.find("csv") + 3) + tableName.size());
            for (std::size_t r = 0; r < it->second.rows.size(); ++r) {
                // Rows start at 0 and the header is row 1 of the table, so the first data row is
                // reported as row 2.
                const std::string rowOrigin = where + " (" + tableName + ".csv row " + std::to_string(r + 2) + ")";
                const auto line2 = substitute(rest, it->second, it->second.rows[r], rowOrigin);
                // A row that leaves a used column empty adds no entry and is no error.
                if (line2) parseEntry(*line2, rowOrigin, entries);
            }
            add(std::move(entries));
        }
    }
    return manifest;
}

}  // namespace assets
