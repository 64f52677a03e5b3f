/*
 * Computes a full set of master tables from growth curves and a few source CSV files, and writes
 * one CSV file per table. generateDataSet reads and checks the sources, DataSet::build collects
 * the rows in memory, and DataSet::write puts them in the folder, so bad source data is reported
 * before anything is written. Prices, health and damage are calculated as base-10 logarithms,
 * where growth factors become sums, and are split into mantissa and exponent when they enter a
 * row. Tables refer to each other through ids made by fixed formulas such as enemyId and groupId.
 */
#include "tools/masterdata/Generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/masterdata/Csv.h"
#include "tools/masterdata/Problem.h"
#include "tools/masterdata/Schema.h"

namespace masterdata {
namespace {

// ---------------------------------------------------------------------------------------------
// Writing

using Cells = std::map<std::string, std::string>;

// Collects the rows of one table by column name and writes them in schema order. add refuses a
// column the schema lacks and write refuses a row that misses one, so each written row has exactly
// the schema's columns. Both cases throw logic_error because they come from the generator's code
// rather than its data. The table name must be known to the schema, since the result of the lookup
// is dereferenced at once.
class TableWriter {
public:
    explicit TableWriter(const char* table) : schema_(*findTable(table)) {}

    void add(Cells cells) {
        for (const auto& [name, value] : cells) {
            if (schema_.indexOf(name) < 0) throw std::logic_error(schema_.name + " has no column " + name);
        }
        rows_.push_back(std::move(cells));
    }

    void write(const std::filesystem::path& folder) const {
        // Binary mode keeps the line ends as a single line feed on every platform.
        std::ofstream out(folder / (schema_.name + ".csv"), std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + (folder / (schema_.name + ".csv")).string());
        for (std::size_t i = 0; i < schema_.columns.size(); ++i) out << (i ? "," : "") << schema_.columns[i].name;
        out << "\n";
        for (const auto& row : rows_) {
            for (std::size_t i = 0; i < schema_.columns.size(); ++i) {
                // Cells are looked up by name, so the order in which a row was filled does not
                // matter.
                const auto it = row.find(schema_.columns[i].name);
                if (it == row.end()) throw std::logic_error(schema_.name + " row lacks " + schema_.columns[i].name);
                out << (i ? "," : "") << csvField(it->second);
            }
            out << "\n";
        }
    }

private:
    const TableSchema& schema_;
    std::vector<Cells> rows_;
};

std::string str(long long v) { return std::to_string(v); }

// A float as short decimal text ("1.5", "0.05", "-30").
std::string real(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", v);
    // The zeros are cut from the right and the point ends the cut: 1.500000 becomes 1.5, and
    // 1600.000000 becomes 1600 with its own zeros kept.
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    // A tiny negative value such as -0.0000001 prints as -0.000000 and would end up as -0.
    if (text == "-0") text = "0";
    return text;
}

// A big amount as mantissa and power of ten: below a million the whole number itself (at least
// `minimum`), above it a mantissa in [1, 10) with four decimals.
struct Amount {
    // Kept as text, ready for a cell. With exponent 0 it is the whole amount.
    std::string mantissa;
    int exponent = 0;
};

// Takes the base-10 logarithm of the amount, which stays small where the amount itself would
// overflow. A logarithm of 2 gives 100 with exponent 0; 7.5 gives 3.1623 with exponent 7, because
// 10^0.5 is 3.16228 before rounding. The minimum applies just to amounts below a million.
Amount amountOfLog(double log10Value, long long minimum = 1) {
    if (log10Value < 6.0) {
        const long long v = std::max<long long>(minimum, std::llround(std::pow(10.0, log10Value)));
        return {str(v), 0};
    }
    int exponent = static_cast<int>(std::floor(log10Value));
    double mantissa = std::round(std::pow(10.0, log10Value - exponent) * 10000.0) / 10000.0;
    // Rounding to four decimals can lift 9.99996 to 10, which is brought back to 1 with the next
    // exponent so that the mantissa stays below 10.
    if (mantissa >= 10.0) {
        mantissa /= 10.0;
        ++exponent;
    }
    return {real(mantissa), exponent};
}

// An amount always fills two columns, so a schema with column gold also needs gold_exponential.
void putAmount(Cells& cells, const std::string& column, const Amount& amount) {
    cells[column] = amount.mantissa;
    cells[column + "_exponential"] = str(amount.exponent);
}

// The decimal digits of an amount, as the game decodes it (mantissa * 10^6 truncated, times
// 10^exponent, divided by 10^6).
std::string digitsOf(const Amount& amount) {
    // The power of ten is applied by appending zeros to text, so large exponents cannot overflow.
    // Mantissa 2.5 with exponent 7 gives 2500000, then seven zeros, and without the last six
    // digits 25000000 remains.
    const long long scaled = static_cast<long long>(std::stod(amount.mantissa) * 1000000.0);
    std::string digits = str(scaled) + std::string(amount.exponent, '0');
    // Six digits or fewer mean an amount below one.
    if (digits.size() <= 6) return "0";
    digits.resize(digits.size() - 6);
    return digits;
}

// The short form the game shows (1.23k, 4.50M, 1.00aa ...).
std::string symbolOf(const std::string& digits) {
    // Each unit is a thousand times the one before: k, M, G, T, then aa to zz and AA to ZZ with
    // doubled letters, then A1 to Z1 up to A6 to Z6. That makes 212 units, built once on the first
    // call.
    static const std::vector<std::string> units = [] {
        std::vector<std::string> u{"k", "M", "G", "T"};
        for (char c = 'a'; c <= 'z'; ++c) u.push_back(std::string(2, c));
        for (char c = 'A'; c <= 'Z'; ++c) u.push_back(std::string(2, c));
        for (int d = 1; d <= 6; ++d)
            for (char c = 'A'; c <= 'Z'; ++c) u.push_back(std::string(1, c) + char('0' + d));
        return u;
    }();
    if (digits.size() < 4) return digits;
    // For 1234567 the unit index is 6 / 3 - 1 = 1, which is M, and one digit stands before the
    // point, giving 1.23M. Further digits are cut, not rounded. Past the last unit the index stays
    // there and the part before the point grows longer.
    const std::size_t unit = std::min<std::size_t>((digits.size() - 1) / 3 - 1, units.size() - 1);
    const std::size_t lead = digits.size() - 3 * (unit + 1);
    return digits.substr(0, lead) + "." + digits.substr(lead, 2) + units[unit];
}

// Log10 of a two-phase curve after `steps` steps.
double twoPhase(int steps, double early, double late, int knee) {
    // Steps up to the knee multiply by the early factor and the rest by the late one. With 12
    // steps and a knee of 10 the result is 10 * log10(early) + 2 * log10(late). Zero steps give 0,
    // so the first level of a curve is its base value. Both factors must be positive.
    const int a = std::min(steps, knee);
    const int b = std::max(steps - knee, 0);
    return a * std::log10(early) + b * std::log10(late);
}

// The order of the languages matters, because Texts values are built by position in many places.
struct Texts {
    std::string ja, en, tw, cn;
};

// Japanese goes to the column without a suffix; the other three languages have their own suffixes.
void putTexts(Cells& cells, const std::string& base, const Texts& t) {
    cells[base] = t.ja;
    cells[base + "_en"] = t.en;
    cells[base + "_tw"] = t.tw;
    cells[base + "_cn"] = t.cn;
}

// One CSV file of the generator's own data. Every problem names the file, the line and the column.
class SourceTable {
public:
    // Reads <name>.csv of the folder. With a count, the file must hold exactly that many rows,
    // numbered in order from `first` in the `idColumn`.
    SourceTable(const std::filesystem::path& folder, const std::string& name, std::size_t count = 0, int first = 0,
                const std::string& idColumn = "id")
        : file_(parseCsv(readAll(folder / (name + ".csv")), name + ".csv")) {
        // Cells are found by header name, so the columns may stand in any order. If a name occurs
        // twice, the later column counts.
        for (std::size_t i = 0; i < file_.header.cells.size(); ++i) columns_[file_.header.cells[i]] = i;
        // Checking every record against the header here lets text() index the cells without a
        // check of its own.
        for (const CsvRecord& record : file_.records)
            if (record.cells.size() != file_.header.cells.size())
                fail(record.line, "",
                     "has " + str(static_cast<long long>(record.cells.size())) + " fields, the header " +
                         str(static_cast<long long>(file_.header.cells.size())));
        // Tables of free length skip the count and the numbering check.
        if (count == 0) return;
        if (size() != count) fail(0, "", "needs " + str(static_cast<long long>(count)) + " rows");
        // Gapless numbering is what allows the code to reach kind k at index k - first. A swapped
        // or missing row stops the run instead of shifting all later kinds.
        for (std::size_t r = 0; r < size(); ++r)
            if (integer(r, idColumn) != first + static_cast<int>(r))
                fail(file_.records[r].line, idColumn, "must be " + str(first + static_cast<long long>(r)));
    }

    std::size_t size() const { return file_.records.size(); }

    const std::string& text(std::size_t row, const std::string& column) const {
        const auto it = columns_.find(column);
        // The line is 0 because a missing column concerns the file and not one row.
        if (it == columns_.end()) fail(0, column, "the column is missing");
        return file_.records[row].cells[it->second];
    }
    // The column and its _en, _tw and _cn translations.
    Texts texts(std::size_t row, const std::string& base) const {
        return {text(row, base), text(row, base + "_en"), text(row, base + "_tw"), text(row, base + "_cn")};
    }
    // The conversion must consume the whole cell, so an empty cell and text such as 12x are both
    // refused.
    double number(std::size_t row, const std::string& column) const {
        const std::string& value = text(row, column);
        char* end = nullptr;
        const double v = std::strtod(value.c_str(), &end);
        if (value.empty() || end != value.c_str() + value.size()) fail(file_.records[row].line, column, "not a number");
        return v;
    }
    int integer(std::size_t row, const std::string& column) const {
        const double v = number(row, column);
        // The limit of 1e9 keeps the cast within the range of int. The text forms nan and inf pass
        // the number conversion but fail here.
        if (v != std::floor(v) || std::fabs(v) > 1e9) fail(file_.records[row].line, column, "not a whole number");
        return static_cast<int>(v);
    }
    bool flag(std::size_t row, const std::string& column) const {
        // The text itself is compared, so 1.0, true or an empty cell is an error and not a guess.
        const std::string& value = text(row, column);
        if (value != "0" && value != "1") fail(file_.records[row].line, column, "must be 0 or 1");
        return value == "1";
    }

private:
    // Static because it runs in the initializer list, before file_ exists; for that reason it also
    // throws directly and does not go through fail().
    static std::string readAll(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            throw MasterDataError(
                {{path.filename().string(), 0, "", "cannot be read from " + path.parent_path().string()}});
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    [[noreturn]] void fail(int line, const std::string& column, const std::string& message) const {
        throw MasterDataError({{file_.name, line, column, message}});
    }

    CsvFile file_;
    // Header name to cell index, filled by the constructor.
    std::map<std::string, std::size_t> columns_;
};

std::string roman(int n) {
    static const char* numerals[] = {"",   "I",   "II",   "III", "IV", "V",   "VI",   "VII",   "VIII", "IX", "X",
                                     "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX",  "XX"};
    // Index 0 is a filler so that n selects its own numeral. Numbers outside 1 to 20 are written
    // in plain digits.
    return n >= 1 && n <= 20 ? numerals[n] : str(n);
}

// Rounds to a tenth of a percent: 0.055 becomes 5.5% and 0.05 becomes 5%.
std::string percent(double fraction) { return real(std::round(fraction * 1000.0) / 10.0) + "%"; }

// Two-digit and three-digit numbers in asset names.
std::string two(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%02d", n);
    return b;
}
std::string three(int n) {
    char b[16];
    std::snprintf(b, sizeof b, "%03d", n);
    return b;
}

// ---------------------------------------------------------------------------------------------
// The world themes and their enemies

struct EnemyKind {
    // Enemies have just Japanese and English texts. readSources fills this struct by position, so
    // the field order is part of the contract.
    std::string ja, en, descriptionJa, descriptionEn;
    bool flying = false;
};

// Ten themes of four enemies use the ids 1 to 40, and the bonus enemy shared by all themes follows
// them.
constexpr int kBonusEnemyId = 41;

// Theme 3, slot 2 gives (3 - 1) * 4 + 2 = 10. Ids start at 1, so the entry in enemyKinds is at id
// - 1.
int enemyId(int theme, int slot) { return (theme - 1) * 4 + slot; }  // slot 1-3 ordinary, 4 boss

// Groups of a theme: 1-6 ordinary, 7 boss, 8 grand boss (the tenth level of a world), 9 bonus.
int groupId(int theme, int slot) { return (theme - 1) * 10 + slot; }

// Bullets: 101-104 enemy shots, 201-210 hero shots, 5001 on the area attack of player skill 1.
constexpr int kEnemyMelee = 101, kEnemyArrow = 102, kEnemyMagic = 103, kEnemyArea = 104;

// ---------------------------------------------------------------------------------------------
// Heroes

struct Hero {
    Texts name;
    int attackType = 1;  // 1 close, 2 ranged, 3 area
    double interval = 0;
    int bulletDelay = 0;
    float x = 0, y = 0;
    std::string sound;  // fire/hit sound family
};

// Passive skill kinds (1-6) with their names and the text of their effect.
struct PassiveKind {
    Texts name;
    Texts effect;  // "(v)" stands for the effect value
};

struct PlayerClass {
    Texts name, description;
    double effect1 = 0, effect2 = 0;
};

struct PlayerSkillKind {
    Texts name;
    Texts description;  // "(v)" is the effect of the level
    // levels counts the learnable levels, to which playerSkills() adds a level 0. unlock is the
    // player level needed for skill level 1.
    int levels = 0, unlock = 0, delay = 0;
    bool timed = false;
};

struct AchievementKind {
    Texts name;
    Texts description;                 // "(v)" is the quota as the game shows it
    double firstLog = 0, stepLog = 0;  // quota of step k: 10^(firstLog + stepLog * (k - 1))
    // Step k pays k times this amount.
    int rewardBase = 0;
};

struct ArtifactKind {
    Texts name;
    Texts description;  // "(v)" is the effect of the level
    int maxLevel = 0;
    double perLevel = 0;   // effect of level l = perLevel * l
    bool seconds = false;  // the effect is in seconds (skill times, boss time, revive time) or a count
    double priceBase = 0;  // relic price of level l = priceBase * l^1.5
};

struct Page {
    int id = 0;
    Texts title, description;
};

struct ShopItem {
    int id = 0;
    int storedType = 0;  // as the game's item table keeps it: 0 and 1, then -1 for type 2 and -2 for type 3
    int price = 0;
    Texts name, description, dialog;
};

// The generator's own data (tools/masterdata/data): the names and texts of the game, and the
// figures that belong to each kind. The tables the code counts on have a fixed number of kinds,
// numbered from 1 (player classes from 0) in file order.
struct Sources {
    std::vector<Texts> places;          // per world theme
    std::vector<EnemyKind> enemyKinds;  // by enemy id: four per theme (the fourth its boss), then the bonus enemy
    std::vector<Hero> heroes;
    std::vector<PassiveKind> passiveKinds;
    std::vector<PlayerClass> classes;
    std::vector<PlayerSkillKind> skills;
    std::vector<AchievementKind> achievements;
    std::vector<ArtifactKind> artifacts;
    std::vector<Page> tutorialPages, helpPages;
    std::vector<ShopItem> shopItems;
};

// Loads every source table in turn and throws at the first problem. The push_back lists fill the
// structs by position, so a field added to a struct must be added at the same place here. Tables
// that the builder indexes by fixed numbers are opened with their required row count; the others
// may have any length.
Sources readSources(const std::filesystem::path& folder) {
    Sources s;
    SourceTable themes(folder, "themes", 10, 1);
    for (std::size_t r = 0; r < themes.size(); ++r) s.places.push_back(themes.texts(r, "place"));
    // Four enemies for each of the ten themes and the bonus enemy make 41 rows.
    SourceTable enemies(folder, "enemy_kinds", 41, 1);
    for (std::size_t r = 0; r < enemies.size(); ++r)
        s.enemyKinds.push_back({enemies.text(r, "name"), enemies.text(r, "name_en"), enemies.text(r, "description"),
                                enemies.text(r, "description_en"), enemies.flag(r, "flying")});
    SourceTable heroes(folder, "heroes", 10, 1);
    for (std::size_t r = 0; r < heroes.size(); ++r)
        s.heroes.push_back({heroes.texts(r, "name"), heroes.integer(r, "attack_type"), heroes.number(r, "interval"),
                            heroes.integer(r, "bullet_delay"), static_cast<float>(heroes.number(r, "pos_x")),
                            static_cast<float>(heroes.number(r, "pos_y")), heroes.text(r, "sound")});
    // This table numbers its rows in the column type, so the name of the id column is passed
    // along.
    SourceTable passives(folder, "passive_kinds", 6, 1, "type");
    for (std::size_t r = 0; r < passives.size(); ++r)
        s.passiveKinds.push_back({passives.texts(r, "name"), passives.texts(r, "effect")});
    // Classes count from 0, so here the id equals the index.
    SourceTable classes(folder, "player_classes", 4, 0);
    for (std::size_t r = 0; r < classes.size(); ++r)
        s.classes.push_back({classes.texts(r, "name"), classes.texts(r, "description"), classes.number(r, "effect_1"),
                             classes.number(r, "effect_2")});
    SourceTable skills(folder, "player_skill_kinds", 7, 1);
    for (std::size_t r = 0; r < skills.size(); ++r)
        s.skills.push_back({skills.texts(r, "name"), skills.texts(r, "description"), skills.integer(r, "levels"),
                            skills.integer(r, "unlock_level"), skills.integer(r, "delay_time"),
                            skills.flag(r, "timed")});
    SourceTable achievements(folder, "achievement_kinds", 11, 1);
    for (std::size_t r = 0; r < achievements.size(); ++r)
        s.achievements.push_back({achievements.texts(r, "name"), achievements.texts(r, "description"),
                                  achievements.number(r, "first_log"), achievements.number(r, "step_log"),
                                  achievements.integer(r, "reward_base")});
    SourceTable artifacts(folder, "artifact_kinds", 26, 1);
    for (std::size_t r = 0; r < artifacts.size(); ++r)
        s.artifacts.push_back({artifacts.texts(r, "name"), artifacts.texts(r, "description"),
                               artifacts.integer(r, "max_level"), artifacts.number(r, "per_level"),
                               artifacts.flag(r, "seconds"), artifacts.number(r, "price_base")});
    // Pages keep the ids the game shows them by: the backup help is page 14 of its own table.
    auto pages = [&](const char* name, std::vector<Page>& into) {
        // No count is passed, so the ids are taken as the file gives them and may have gaps.
        SourceTable table(folder, name);
        for (std::size_t r = 0; r < table.size(); ++r)
            into.push_back({table.integer(r, "id"), table.texts(r, "title"), table.texts(r, "description")});
    };
    pages("tutorial_pages", s.tutorialPages);
    pages("backup_help_page", s.helpPages);
    SourceTable items(folder, "shop_items");
    for (std::size_t r = 0; r < items.size(); ++r)
        s.shopItems.push_back({items.integer(r, "id"), items.integer(r, "item_type"), items.integer(r, "price"),
                               items.texts(r, "name"), items.texts(r, "description"), items.texts(r, "dialog")});
    return s;
}

std::string replaceValue(std::string text, const std::string& value) {
    // Just the first marker is replaced. A text without one comes back unchanged, so a translation
    // may leave the value out.
    const auto at = text.find("(v)");
    if (at != std::string::npos) text.replace(at, 3, value);
    return text;
}

Texts withValue(const Texts& t, const std::string& value) {
    return {replaceValue(t.ja, value), replaceValue(t.en, value), replaceValue(t.tw, value), replaceValue(t.cn, value)};
}

// ---------------------------------------------------------------------------------------------
// Tables

class DataSet {
public:
    // The curves are held by reference and must outlive the object; the sources are moved in and
    // belong to it.
    DataSet(const GrowthCurves& c, Sources sources) : c_(c), src_(std::move(sources)) {}

    // To be called after build(), as before it the files would hold header rows alone. Existing
    // files of the same names are replaced. A new table has to be added to this list as well as to
    // the members, or its file is not written.
    void write(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        for (auto* w : {&levels_, &worlds_, &groups_, &contents_, &enemys_, &npcs_, &npcLevels_, &npcHps_, &npcSkills_,
                        &players_, &classes_, &playerSkills_, &achievements_, &artifacts_, &bullets_, &sounds_,
                        &tutorials_, &help_, &items_}) {
            w->write(folder);
        }
    }

    // Each step fills its own tables and reads just the curves and the sources, never the rows of
    // another step. The steps agree on shared ids through constants and formulas. It is meant to
    // run once, since a second call would append every row again.
    void build() {
        bullets();
        enemies();
        groupsAndContents();
        worldsAndLevels();
        heroTables();
        playerTables();
        playerSkills();
        achievementTable();
        artifactTable();
        soundTable();
        pageTables();
        virtualItems();
    }

private:
    // Each world has ten levels, a number that worldsAndLevels() also uses to derive the world
    // from the level.
    int levelCount() const { return c_.worlds * 10; }

    // Level 1 takes no growth step and so has exactly the base health.
    double hpLog(int level) const {
        return std::log10(c_.enemyHp) + twoPhase(level - 1, c_.enemyHpEarly, c_.enemyHpLate, c_.enemyHpKnee);
    }
    // Gold is a fixed share of the enemy health of the level. The floor of 0 in the logarithm
    // means at least 1 gold.
    double goldLog(int level) const { return std::max(0.0, hpLog(level) + std::log10(c_.goldShare)); }
    // Also the base of the skill prices, which playerSkills() reads at the player level where the
    // skill level unlocks.
    double playerPriceLog(int level) const {
        return std::log10(c_.playerPrice) +
               twoPhase(level - 1, c_.playerPriceEarly, c_.playerPriceLate, c_.playerPriceKnee);
    }

    // Resource and animation names follow from the id, and both sounds from the family: slash
    // gives se/attack_slash.wav and se/hit_slash.wav. soundTable() lists the same names, so a new
    // family belongs there too.
    void bullet(int id, int area, const std::string& family, double speed) {
        bullets_.add({{"id", str(id)},
                      {"area", str(area)},
                      {"resource", "spritestudio/bullet/bullet_" + str(id) + ".ssbp"},
                      {"anime_name", "bullet_" + str(id)},
                      {"se_fire", "se/attack_" + family + ".wav"},
                      {"se_fly", "se/dummy.wav"},
                      {"se_hit", "se/hit_" + family + ".wav"},
                      {"pixel_per_sec", real(speed)}});
    }

    void bullets() {
        bullet(kEnemyMelee, 0, "slash", 1600);
        bullet(kEnemyArrow, 0, "arrow", 900);
        bullet(kEnemyMagic, 0, "magic", 700);
        bullet(kEnemyArea, 1, "blast", 600);
        for (int n = 1; n <= 10; ++n) {
            const Hero& h = src_.heroes[n - 1];
            // Hero n owns bullet 200 + n, the id heroTables() writes into the hero's row. Attack
            // type 3 alone hits an area, and type 1 gets the faster shot.
            bullet(200 + n, h.attackType == 3 ? 1 : 0, h.sound, h.attackType == 1 ? 1400 : 1000);
        }
        // One area shot per level of player skill 1.
        for (int level = 1; level <= src_.skills[0].levels; ++level) bullet(5000 + level, 1, "blast", 800);
    }

    // Writes one enemy. The two-digit id appears in four asset names, so enemy 7 uses enemy_07 and
    // enemy_text_07. The order argument is the enemy's position in the database, counted on by the
    // caller.
    void enemyRow(int id, const EnemyKind& kind, int bullet, int delay, double interval, const std::string& orbit,
                  const std::string& death, int order) {
        enemys_.add({{"id", str(id)},
                     {"name", kind.ja},
                     {"name_en", kind.en},
                     {"resource", "spritestudio/enemy/enemy_" + two(id) + ".ssbp"},
                     {"anime_name", "enemy_" + two(id)},
                     {"orbit", orbit},
                     {"bullet_id", str(bullet)},
                     {"bullet_delay", str(delay)},
                     {"interval", real(interval)},
                     {"se_death", death},
                     {"database_name", "database/enemy_text/enemy_text_" + two(id) + ".png"},
                     {"database_image", "database/enemy_img/enemy_img_" + two(id) + ".png"},
                     {"database_description", kind.descriptionJa},
                     {"database_description_en", kind.descriptionEn},
                     {"is_use_database", "1"},
                     {"database_order", str(order)}});
    }

    void enemies() {
        static const int ordinaryBullets[3] = {kEnemyMelee, kEnemyArrow, kEnemyMagic};
        int order = 0;
        for (int t = 1; t <= 10; ++t) {
            for (int slot = 1; slot <= 4; ++slot) {
                // The enemy table is in id order, so this index is valid as long as readSources()
                // insists on 41 numbered rows.
                const EnemyKind& kind = src_.enemyKinds[enemyId(t, slot) - 1];
                const bool boss = slot == 4;
                const std::string orbit = boss          ? "orbit_enemy/enemy_boss.csb"
                                          : kind.flying ? "orbit_enemy/enemy_fly.csb"
                                                        : "orbit_enemy/enemy_ground.csb";
                // The three ordinary shots rotate with the theme, so the same slot differs from
                // one theme to the next. In theme 1 slots 1 to 3 get arrow, magic and melee; in
                // theme 2 they get magic, melee and arrow.
                const int bullet = boss ? kEnemyArea : ordinaryBullets[(slot - 1 + t) % 3];
                // Ordinary intervals run from 2.0 to 3.5 in steps of a half. In theme 1 slots 1 to
                // 3 get 3.0, 3.5 and 2.0.
                const double interval = boss ? 3.0 : 2.0 + 0.5 * ((slot + t) % 4);
                // The bullet delay grows with the slot: 400, 500 and 600 for the ordinary enemies.
                // The death sound alternates between the two ordinary ones by the parity of slot
                // plus theme.
                enemyRow(enemyId(t, slot), kind, bullet, boss ? 600 : 300 + 100 * slot, interval, orbit,
                         boss ? "se/boss_die.wav" : "se/enemy_die_" + str((slot + t) % 2) + ".wav", ++order);
            }
        }
        // The bonus enemy carries gold and never attacks (interval 0).
        enemyRow(kBonusEnemyId, src_.enemyKinds[kBonusEnemyId - 1], kEnemyMelee, 300, 0.0,
                 "orbit_enemy/enemy_ground.csb", "se/enemy_die_1.wav", ++order);
    }

    // One enemy of a group with its place and its coefficients. groupsAndContents() fills it by
    // position, so the order of the fields must match those lists.
    struct Slot {
        int enemySlot;  // 1-4 of the theme, 0 for the bonus enemy
        float x, y, scale, hp, atk, gold;
        int coins;
        const char* orbit;
    };

    // Writes a group and one content row for each of its enemies. The content rows point back to
    // the group by id, and their order follows the slots.
    void group(int id, const std::string& description, const std::vector<Slot>& slots, int theme) {
        groups_.add({{"id", str(id)}, {"description", description}});
        for (const Slot& s : slots) {
            // The counter runs on across all groups, which keeps the content ids unique. Slot 0 is
            // the bonus enemy whatever the theme.
            contents_.add({{"id", str(++contentId_)},
                           {"enemy_group_id", str(id)},
                           {"enemy_id", str(s.enemySlot == 0 ? kBonusEnemyId : enemyId(theme, s.enemySlot))},
                           {"orbit", s.orbit},
                           {"pos_x", real(s.x)},
                           {"pos_y", real(s.y)},
                           {"scale", real(s.scale)},
                           {"hp_coefficient", real(s.hp)},
                           {"atk_coefficient", real(s.atk)},
                           {"gold_coefficient", real(s.gold)},
                           {"gold_count", str(s.coins)}});
        }
    }

    // Each theme gets nine groups with 15 enemies in total, so the ten themes make 90 groups and
    // 150 content rows. The coefficients are relative, and a group's total is the sum over its
    // enemies.
    void groupsAndContents() {
        for (int t = 1; t <= 10; ++t) {
            const std::string place = src_.places[t - 1].en;
            group(groupId(t, 1), place + ": single 1", {{1, 270, 520, 1.0f, 1.0f, 1.0f, 1.0f, 3, "NULL"}}, t);
            group(groupId(t, 2), place + ": single 2", {{2, 270, 520, 1.0f, 1.0f, 1.0f, 1.0f, 3, "NULL"}}, t);
            group(groupId(t, 3), place + ": single 3", {{3, 270, 520, 1.0f, 1.2f, 1.0f, 1.2f, 3, "NULL"}}, t);
            // Two enemies at 0.6 make 1.2 times the health and gold of a plain single, split over
            // two targets.
            group(groupId(t, 4), place + ": pair",
                  {{1, 180, 500, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}, {2, 360, 540, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}},
                  t);
            group(groupId(t, 5), place + ": pair",
                  {{2, 180, 540, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}, {3, 360, 500, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}},
                  t);
            // Three enemies at 0.45 add up to 1.35 times the health and gold of a plain single.
            group(groupId(t, 6), place + ": trio",
                  {{1, 130, 500, 0.8f, 0.45f, 1.0f, 0.45f, 2, "NULL"},
                   {3, 270, 560, 0.8f, 0.45f, 1.0f, 0.45f, 2, "NULL"},
                   {1, 410, 510, 0.8f, 0.45f, 1.0f, 0.45f, 2, "NULL"}},
                  t);
            group(groupId(t, 7), place + ": boss", {{4, 270, 500, 1.2f, 8.0f, 2.0f, 6.0f, 10, "NULL"}}, t);
            // The boss with 15 and two helpers with 1 each make 17 times the health; the gold adds
            // up to 12 + 0.5 + 0.5 = 13 times.
            group(groupId(t, 8), place + ": grand boss",
                  {{4, 270, 500, 1.4f, 15.0f, 3.0f, 12.0f, 15, "NULL"},
                   {1, 120, 540, 0.8f, 1.0f, 1.0f, 0.5f, 2, "NULL"},
                   {2, 420, 540, 0.8f, 1.0f, 1.0f, 0.5f, 2, "NULL"}},
                  t);
            // Half the health for ten times the gold, and an attack coefficient of 0 to match an
            // enemy that does not attack. It is the one group with an orbit of its own.
            group(groupId(t, 9), place + ": bonus",
                  {{0, 270, 520, 1.0f, 0.5f, 0.0f, 10.0f, 10, "orbit_enemy/enemy_bonus.csb"}}, t);
        }
    }

    void worldsAndLevels() {
        for (int w = 1; w <= c_.worlds; ++w) {
            // The themes repeat every ten worlds: world 10 has theme 10 and world 11 has theme 1
            // again.
            const int t = (w - 1) % 10 + 1;
            // Every fifth world shows its name tinted blue, every tenth red.
            const std::string folder = w % 10 == 0 ? "ui/mission3/" : w % 10 == 5 ? "ui/mission2/" : "ui/mission/";
            worlds_.add({{"id", str(w)},
                         {"resource", folder + "mission_" + three(w) + ".png"},
                         {"resource_detail", "database/mission_text/mission_text_" + three(w) + ".png"},
                         {"resource_detail_image", "database/mission_img/mission_img_" + two(t) + ".png"},
                         {"background", "background/bg_" + two(t) + ".png"},
                         {"bgm", "bgm/world_" + two(t)},
                         // An ending plays after every 25th world.
                         {"clear_type", w % 25 == 0 ? "1" : "0"}});
        }
        for (int level = 1; level <= levelCount(); ++level) {
            // World, theme and place in the world all follow from the level number. Level 37 is
            // (36 / 10) + 1 = 4, so world 4 with theme 4, and 36 % 10 + 1 = 7, its seventh level.
            // Subtracting 1 first keeps level 40 in world 4.
            const int w = (level - 1) / 10 + 1;
            const int t = (w - 1) % 10 + 1;
            const int inWorld = (level - 1) % 10 + 1;
            const bool grand = inWorld == 10;
            // A world opens up gradually: its levels 1 to 3 use the three single groups, 4 to 6
            // add the pairs, and from 7 on the trio joins.
            const int ordinary = inWorld <= 3 ? 3 : inWorld <= 6 ? 5 : 6;
            Cells cells{{"id", str(level)}};
            for (int i = 1; i <= 10; ++i) {
                // All ten group columns must be filled, because TableWriter refuses a row that
                // lacks one; those not in use get 0. Groups 7 to 9 cannot appear here since
                // ordinary is at most 6.
                cells["enemy_group_id_" + str(i)] = i <= ordinary ? str(groupId(t, i)) : "0";
            }
            cells["enemy_group_id_boss"] = str(groupId(t, grand ? 8 : 7));
            cells["bonus_enemy_group_id"] = str(groupId(t, 9));
            putAmount(cells, "hp", amountOfLog(hpLog(level)));
            // Enemy attack is derived from the gold of the level, which already has its floor, and
            // gets a floor of 1 of its own.
            putAmount(cells, "atk", amountOfLog(std::max(0.0, goldLog(level) + std::log10(c_.enemyAtkShare))));
            putAmount(cells, "gold", amountOfLog(goldLog(level)));
            // The power is cut to a whole number and raised to at least 1. With a divisor of 10
            // and a power of 1.5, level 40 would give 4^1.5 = 8.
            cells["reset_relic"] =
                str(std::max<long long>(1, static_cast<long long>(std::pow(level / c_.relicDivisor, c_.relicPower))));
            cells["boss_event_resource"] =
                grand ? "spritestudio/effect_ui/effect_ui_boss_1.ssbp" : "spritestudio/effect_ui/effect_ui_boss_0.ssbp";
            cells["boss_event_name"] = grand ? "boss_1/appear" : "boss_0/appear";
            cells["se_boss_appear"] = "se/boss_appear.wav";
            cells["se_boss_loop"] = grand ? "se/boss_loop_1.wav" : "se/boss_loop_0.wav";
            // Without a special background the cell holds the text NULL.
            cells["boss_bg_resource"] = grand ? "background/bg_boss_" + two(t) + ".png" : "NULL";
            levels_.add(std::move(cells));
        }
    }

    // Fills four tables per hero: the hero itself, its levels, its armour and its nine passive
    // skills. The row ids run on from hero to hero, so they depend on the number of levels in the
    // curves, and changing that number renumbers the rows of all later heroes.
    void heroTables() {
        // The hero level at which each of the nine tiers unlocks, one entry per tier.
        static const int unlockLevels[9] = {10, 25, 50, 100, 200, 400, 600, 800, 1000};
        int levelId = 0, hpId = 0, skillId = 0;
        for (int n = 1; n <= 10; ++n) {
            const Hero& h = src_.heroes[n - 1];
            Cells hero{{"id", str(n)},
                       {"resource", "spritestudio/npc/npc_" + two(n) + ".ssbp"},
                       {"anime_name", "npc_" + two(n)},
                       {"orbit", "orbit_npc/npc_" + two(n) + ".csb"},
                       {"attack_type", str(h.attackType)},
                       {"bullet_id", str(200 + n)},
                       {"bullet_delay", str(h.bulletDelay)},
                       {"pos_x", real(h.x)},
                       {"pos_y", real(h.y)},
                       {"scale", "0.8"}};
            putTexts(hero, "name", h.name);
            npcs_.add(std::move(hero));

            // heroCostStep is added to a logarithm, so it counts powers of ten: a step of 2 makes
            // each hero a hundred times as expensive as the one before.
            const double hireLog = std::log10(c_.heroHire) + c_.heroCostStep * (n - 1);
            // A later hero gives a little more DPS for its gold; its shots are slower but heavier.
            const double dpsShareLog = std::log10(c_.heroDpsShare * (1.0 + c_.heroDpsShareStep * (n - 1)));
            for (int l = 1; l <= c_.heroLevels; ++l) {
                // Level 1 costs exactly the hire price, since the curve has taken no step yet.
                const double priceLog =
                    hireLog + twoPhase(l - 1, c_.heroPriceEarly, c_.heroPriceLate, c_.heroPriceKnee);
                Cells row{
                    {"id", str(++levelId)}, {"npc_id", str(n)}, {"level", str(l)}, {"interval", real(h.interval)}};
                putAmount(row, "gold", amountOfLog(priceLog));
                // In plain numbers this is price^heroDpsPower times the share. With a power below
                // 1 the damage grows more slowly than the price.
                putAmount(row, "dps", amountOfLog(c_.heroDpsPower * priceLog + dpsShareLog));
                npcLevels_.add(std::move(row));
            }
            for (int a = 1; a <= c_.armourLevels; ++a) {
                // Armour starts at a share of the hire price and then follows a curve of its own,
                // independent of the hero's levels.
                const double priceLog = hireLog + std::log10(c_.armourPriceShare) +
                                        twoPhase(a - 1, c_.armourPriceEarly, c_.armourPriceLate, c_.armourPriceKnee);
                Cells row{{"id", str(++hpId)}, {"npc_id", str(n)}, {"level", str(a)}};
                // Health is bought at a fixed rate per gold, and the minimum keeps cheap armour at
                // 10 or more.
                putAmount(row, "hp", amountOfLog(priceLog + std::log10(c_.armourHpPerGold), 10));
                putAmount(row, "gold", amountOfLog(priceLog));
                npcHps_.add(std::move(row));
            }
            for (int tier = 1; tier <= 9; ++tier) {
                // Each tier moves on by two kinds, so a hero cycles through three of the six. Hero
                // 1 gets 4, 6, 2 and then 4 again; hero 2 gets 5, 1, 3. Odd heroes have the even
                // kinds and even heroes the odd ones.
                const int type = (n + tier * 2) % 6 + 1;
                const double effect = passiveEffect(type, tier);
                Cells row{{"id", str(++skillId)},
                          {"npc_id", str(n)},
                          {"level", str(unlockLevels[tier - 1])},
                          {"skill_level", str(tier)},
                          {"type", str(type)},
                          {"effect", real(effect)},
                          {"resource", "passive_skill_icon_" + str(tier) + ".png"}};
                const PassiveKind& kind = src_.passiveKinds[type - 1];
                // The tier is part of the name in each language, which tells repeated kinds of one
                // hero apart.
                putTexts(row, "name",
                         {kind.name.ja + " " + roman(tier), kind.name.en + " " + roman(tier),
                          kind.name.tw + " " + roman(tier), kind.name.cn + " " + roman(tier)});
                putTexts(row, "description", withValue(kind.effect, percent(effect)));
                npcSkills_.add(std::move(row));
            }
        }
    }

    // Whole percentages only: the combat formulas apply factors in steps of 1 %.
    static double passiveEffect(int type, int tier) {
        switch (type) {
            case 1:
                // Integer division makes the steps: tiers 1 to 3 give 1, tiers 4 to 6 give 2 and
                // tiers 7 to 9 give 3.
                return 0.01 * ((tier + 2) / 3);  // 1 %, 2 % or 3 % of the heroes' DPS
            case 2:
                return 0.1 * (tier + 1);  // critical damage
            case 3:
                return 0.05 * (tier + 1);  // gold
            case 4:
                // Integer division again: tiers 1 and 2 give 1 %, and tier 9 reaches 5 %.
                return 0.01 * ((tier + 1) / 2);  // critical chance
            case 5:
                // Tier 1 gives 20 % and tier 9 gives 180 %.
                return 0.1 * (2 * tier);  // hero DPS
            default:
                return 0.05 * (tier + 2);  // boss damage
        }
    }

    void playerTables() {
        for (int p = 1; p <= c_.playerLevels; ++p) {
            const double priceLog = playerPriceLog(p);
            // Attack is a share of the price, but level p has at least p. Where the share is still
            // tiny, each level therefore adds a point instead of repeating the same value.
            const double atkLog = std::max(std::log10(p), priceLog + std::log10(c_.playerAtkShare));
            Cells row{{"id", str(p)}, {"level", str(p)}, {"resource", "spritestudio/player/player.ssbp"}};
            putAmount(row, "atk", amountOfLog(atkLog));
            putAmount(row, "gold", amountOfLog(priceLog));
            players_.add(std::move(row));
        }
        // Class ids start at 0 and match the index in the sources.
        for (int id = 0; id < 4; ++id) {
            const PlayerClass& playerClass = src_.classes[id];
            Cells row{
                {"id", str(id)}, {"effect_1", real(playerClass.effect1)}, {"effect_2", real(playerClass.effect2)}};
            putTexts(row, "name", playerClass.name);
            putTexts(row, "description", playerClass.description);
            classes_.add(std::move(row));
        }
    }

    // Writes every level of the seven skills, each with an extra level 0, so a skill takes levels
    // + 1 rows. Levels after the first unlock 40 player levels apart, and the price is four times
    // what the player level of the unlock costs.
    void playerSkills() {
        int id = 0;
        for (int s = 1; s <= 7; ++s) {
            const PlayerSkillKind& skill = src_.skills[s - 1];
            for (int l = 0; l <= skill.levels; ++l) {
                const double effect = l == 0 ? 0.0 : skillEffect(s, l);
                // A skill with unlock 50 needs player level 50 + 40 * 2 = 130 for its level 3.
                const int playerLevel = l == 0 ? 0 : skill.unlock + 40 * (l - 1);
                // The effect time of a timed skill starts at 30000 and grows by 1000 per level,
                // which gives 34000 at level 5. The max keeps level 0 at the same time as level 1.
                Cells row{{"id", str(++id)},
                          {"skill_id", str(s)},
                          {"level", str(l)},
                          {"player_level", str(playerLevel)},
                          {"effect", real(effect)},
                          {"effect_time", str(skill.timed ? 30000 + 1000 * std::max(l - 1, 0) : 0)},
                          {"delay_time", str(skill.delay)},
                          {"resource", "spritestudio/effect_skill/effect_skill_" + str(s) + ".ssbp"},
                          {"effect_anime_name", "effect_skill_" + str(s) + "/effect_0"},
                          {"se_skill", "se/skill_" + str(s) + ".wav"}};
                // Level 0 is the skill before it is learned: no price, no effect.
                putAmount(row, "gold",
                          l == 0 ? Amount{"0", 0} : amountOfLog(playerPriceLog(playerLevel) + std::log10(4.0)));
                putTexts(row, "name", skill.name);
                // Skills 1 and 2 have plain numbers as effect; the others are fractions and read
                // better as percentages.
                const std::string value = s == 1 || s == 2 ? real(effect) : percent(effect);
                // Level 0 shows the effect of level 1, so the text tells what learning the skill
                // will bring and not a zero.
                putTexts(row, "description",
                         l == 0 ? withValue(skill.description,
                                            s == 1 || s == 2 ? real(skillEffect(s, 1)) : percent(skillEffect(s, 1)))
                                : withValue(skill.description, value));
                playerSkills_.add(std::move(row));
            }
        }
    }

    // Each formula is linear with its first term as the value of level 1. Level 0 must not be
    // passed in; playerSkills() handles it separately.
    static double skillEffect(int skill, int level) {
        switch (skill) {
            case 1:
                return 5.0 + 1.5 * (level - 1);  // area damage, times the tap damage
            case 2:
                return 6.0 + 0.5 * (level - 1);  // automatic taps per second
            case 3:
                return 0.05 + 0.01 * (level - 1);  // critical chance
            case 4:
                // The one effect that falls with the level. It stays above zero up to level 47
                // (0.7 - 0.69 = 0.01), which limits the number of levels the data may give this
                // skill.
                return 0.7 - 0.015 * (level - 1);  // hero attack interval factor
            case 5:
                return 0.5 + 0.15 * (level - 1);  // tap damage factor
            case 6:
                return 0.3 + 0.05 * (level - 1);  // share of the level's gold per tap
            default:
                return 1.0;  // heal: always to full
        }
    }

    // Writes ten steps for each of the 11 kinds, with quotas taken from the lists or from a curve
    // of powers of ten. Every quota becomes an Amount, so both the columns and the description are
    // made from the same value.
    void achievementTable() {
        // Kinds 2 and 9 count worlds and artifacts: their steps are listed.
        const int worldSteps[10] = {2, 5, 10, 20, 30, 40, 50, 70, 90, 100};
        // The last step asks for all 26 artifacts, the number readSources() requires.
        const int artifactSteps[10] = {1, 3, 5, 8, 11, 14, 17, 20, 23, 26};
        int id = 0;
        for (int k = 1; k <= 11; ++k) {
            const AchievementKind& kind = src_.achievements[k - 1];
            for (int step = 1; step <= kAchievementSteps; ++step) {
                Amount quota;
                if (k == 2) {
                    quota = {str(worldSteps[step - 1]), 0};
                } else if (k == 9) {
                    quota = {str(artifactSteps[step - 1]), 0};
                } else {
                    // Small counts are rounded to pleasant whole numbers.
                    const double lg = kind.firstLog + kind.stepLog * (step - 1);
                    // A logarithm of 2.5 gives 316, which niceNumber turns into 200. From a
                    // million up the mantissa and exponent form is used without that rounding.
                    quota = lg < 6 ? Amount{str(niceNumber(std::pow(10.0, lg))), 0} : amountOfLog(lg);
                }
                Cells row{{"id", str(++id)},
                          {"achievements_id", str(k)},
                          {"level", str(step)},
                          {"reward", str(kind.rewardBase * step)}};
                putAmount(row, "quota", quota);
                putTexts(row, "name",
                         {kind.name.ja + " " + roman(step), kind.name.en + " " + roman(step),
                          kind.name.tw + " " + roman(step), kind.name.cn + " " + roman(step)});
                // The quota goes through the same decoding as in the game, so 20000 reads 20.00k
                // in the text.
                putTexts(row, "description", withValue(kind.description, symbolOf(digitsOf(quota))));
                achievements_.add(std::move(row));
            }
        }
    }

    // Both listed quota arrays must have this many entries, and roman() has numerals for up to 20
    // steps.
    static constexpr int kAchievementSteps = 10;

    static long long niceNumber(double v) {
        // Below ten, plain rounding is fine enough; the minimum of 1 prevents a quota of zero.
        if (v < 10) return std::max<long long>(1, std::llround(v));
        const double magnitude = std::pow(10.0, std::floor(std::log10(v)));
        const double lead = v / magnitude;
        // Snaps to 1, 2 or 5 times a power of ten, or to the next power: 316 becomes 200, 400
        // becomes 500 and 800 becomes 1000.
        const double nice = lead < 1.5 ? 1 : lead < 3.5 ? 2 : lead < 7.5 ? 5 : 10;
        return std::llround(nice * magnitude);
    }

    // Writes one row per level of each artifact, with ids running on over all of them. Raising the
    // maximum level of one artifact therefore shifts the ids of those after it.
    void artifactTable() {
        int id = 0;
        for (int a = 1; a <= 26; ++a) {
            const ArtifactKind& kind = src_.artifacts[a - 1];
            for (int l = 1; l <= kind.maxLevel; ++l) {
                const double effect = kind.perLevel * l;
                // A negative effect brings its own minus sign from real(), so a sign is added to
                // positive ones alone.
                const std::string sign = effect > 0 ? "+" : "";
                std::string value;
                // The flag for seconds is tested first, so it would win over the special case of
                // artifact 18, whose value is shown as a bare number.
                if (kind.seconds) {
                    value = sign + real(effect) + "s";
                } else if (a == 18) {
                    value = real(effect);
                } else {
                    value = sign + percent(effect);
                }
                Cells row{{"id", str(++id)},
                          {"artifact_id", str(a)},
                          {"level", str(l)},
                          {"effect", real(effect)},
                          // Every portrait adds to the tap damage, a little more with each level.
                          {"atk_effect", real(0.05 * l)}};
                // The price is rounded up to a whole number and stored with exponent 0. With a
                // base of 2, level 4 costs 2 * 4^1.5 = 16.
                putAmount(row, "relic", {str(static_cast<long long>(std::ceil(kind.priceBase * std::pow(l, 1.5)))), 0});
                putTexts(row, "name", kind.name);
                putTexts(row, "description", withValue(kind.description, value));
                artifacts_.add(std::move(row));
            }
        }
    }

    // Lists the sound names with their importance. Names made elsewhere, such as the death sounds
    // in enemies() and the skill sounds in playerSkills(), are repeated by hand here, so a renamed
    // sound must change in both places.
    void soundTable() {
        // Sounds that lower the music while they play have importance 1.
        const std::vector<std::pair<std::string, int>> list = {
            {"se/boss_appear.wav", 1}, {"se/boss_die.wav", 1},
            {"se/prestige.wav", 1},    {"se/missioncomplete.wav", 1},
            {"se/skill_1.wav", 1},     {"se/skill_7.wav", 1},
            {"se/reward.wav", 1},      {"se/artifact.wav", 1},
            {"se/get.wav", 1},         {"se/boss_loop_0.wav", 0},
            {"se/boss_loop_1.wav", 0}, {"se/on.wav", 0},
            {"se/off.wav", 0},         {"se/up.wav", 0},
            {"se/disable.wav", 0},     {"se/coin.wav", 0},
            {"se/coin2.wav", 0},       {"se/diamond.wav", 0},
            {"se/relic.wav", 0},       {"se/enemy_die_0.wav", 0},
            {"se/enemy_die_1.wav", 0},
        };
        for (const auto& [name, importance] : list) sounds_.add({{"name", name}, {"importance", str(importance)}});
        for (int c = 0; c <= 3; ++c) sounds_.add({{"name", "se/player_" + str(c) + ".wav"}, {"importance", "0"}});
        // Skills 1 and 7 are in the list above with importance 1, so the loop covers just the five
        // between them.
        for (int s = 2; s <= 6; ++s) sounds_.add({{"name", "se/skill_" + str(s) + ".wav"}, {"importance", "0"}});
        for (int v = 1; v <= 4; ++v)
            sounds_.add({{"name", "se/virtual_items_" + str(v) + ".wav"}, {"importance", "1"}});
        // The sound column of a hero should name one of these five families, or its bullet refers
        // to sounds that have no row here.
        for (const char* family : {"slash", "arrow", "magic", "blast", "gun"}) {
            sounds_.add({{"name", std::string("se/attack_") + family + ".wav"}, {"importance", "0"}});
            sounds_.add({{"name", std::string("se/hit_") + family + ".wav"}, {"importance", "0"}});
        }
    }

    // Shared by the tutorial and the help table, which have the same columns.
    void page(TableWriter& table, int id, const Texts& title, const Texts& description) {
        Cells row{{"id", str(id)}};
        putTexts(row, "title", title);
        putTexts(row, "description", description);
        table.add(std::move(row));
    }

    void pageTables() {
        for (const Page& p : src_.tutorialPages) page(tutorials_, p.id, p.title, p.description);
        for (const Page& p : src_.helpPages) page(help_, p.id, p.title, p.description);
    }

    // The stored type is written as it comes from the source, negative values included.
    void item(int id, int storedType, const Texts& name, int price, const Texts& description, const Texts& dialog) {
        Cells row{{"id", str(id)}, {"item_type", str(storedType)}, {"price", str(price)}};
        putTexts(row, "name", name);
        putTexts(row, "description", description);
        putTexts(row, "dialog", dialog);
        items_.add(std::move(row));
    }

    void virtualItems() {
        for (const ShopItem& i : src_.shopItems) item(i.id, i.storedType, i.name, i.price, i.description, i.dialog);
    }

    const GrowthCurves& c_;
    const Sources src_;
    // The last content id handed out; group() raises it before each use, so ids start at 1.
    int contentId_ = 0;
    // Each writer is bound to its schema by name, so the spelling must match the schema exactly,
    // as in enemys and Npcs. The name also becomes the name of the CSV file.
    TableWriter levels_{"levels"}, worlds_{"worlds"}, groups_{"enemy_groups"}, contents_{"enemy_group_contents"},
        enemys_{"enemys"}, npcs_{"Npcs"}, npcLevels_{"npc_levels"}, npcHps_{"npc_hps"}, npcSkills_{"npc_skills"},
        players_{"players"}, classes_{"player_class_effect"}, playerSkills_{"player_skills"},
        achievements_{"achievements"}, artifacts_{"artifacts"}, bullets_{"bullets"}, sounds_{"sounds"},
        tutorials_{"tutorials"}, help_{"help_backup_savedata"}, items_{"virtual_items"};
};

}  // namespace

// The path comes from a macro and is fixed when the tool is compiled, so moving the folder
// afterwards needs a new build.
std::filesystem::path generatorDataFolder() { return MASTERDATA_GENERATOR_DATA; }

// The curves are used by reference during this call alone, so a temporary object may be passed.
// Exceptions from reading or building leave the target folder untouched, while a failure during
// writing can leave some tables already replaced.
void generateDataSet(const std::filesystem::path& folder, const GrowthCurves& curves,
                     const std::filesystem::path& data) {
    DataSet dataSet(curves, readSources(data));
    dataSet.build();
    dataSet.write(folder);
}

}  // namespace masterdata
