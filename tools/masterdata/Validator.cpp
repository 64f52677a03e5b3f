/*
 * Checks a loaded data set for consistency beyond what parsing can tell: ranges, numbering without
 * gaps, references between tables and file name endings. One pass first makes sure that every
 * table is present, since the later checks look tables up without testing for null. The checks
 * then run one after another, each appending to a shared list of problems and carrying on after a
 * finding, so a single run reports as much as possible. They share nothing but that list, so their
 * order affects only the order of the report.
 */
#include "tools/masterdata/Validator.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>

namespace masterdata {
namespace {

// Hero ids: the composite cache key npc_id + level * 16 needs ids below 16, and the death and heal
// time points exist for heroes 1 to 10 only.
constexpr int kMinHeroId = 1;
// The cache key alone would allow ids up to 15; the time points are the tighter limit. Many
// messages below spell such limits out as text, so a changed constant needs its messages changed
// too.
constexpr int kMaxHeroId = 10;
constexpr int kSkillCount = 7;          // player skills 1 to 7, one button each
constexpr int kAchievementTypes = 11;   // achievement kinds 1 to 11
// Artifact 31 at level 1 has key 63 and artifact 0 at level 2 has key 64. An id of 32 at level 1
// would also give 64, hence the limit.
constexpr int kArtifactIdLimit = 32;    // key artifact_id + level * 32
constexpr int kPrestigeLevel = 500;     // player level from which prestige is offered
// Level 3 of skill 1, for example, needs a bullet with id 5003.
constexpr int kAreaSkillBullet = 5000;  // player skill 1 at level n fires bullet 5000 + n
constexpr int kMaxExponent = 600;
// Applies to amounts with exponent 0 only: 9999999 passes, 10000000 has to be written as 1 with
// exponent 7.
constexpr double kExactMantissa = 1e7;  // a float keeps about seven digits
constexpr int kHelpBackupPage = 14;
constexpr int kTutorialPages = 12;  // tutorial types 0 to 11 show pages 1 to 12

// Holds the state of one validation. run() appends to problems_ and returns a copy without
// clearing it, so a second call on the same object would list every finding twice.
class Checker {
public:
    // Keeps a reference, so the data has to outlive the checker.
    explicit Checker(const MasterData& data) : data_(data) {}

    std::vector<Problem> run() {
        // Walks the schema list and not the loaded tables, because a table that was not loaded can
        // only be noticed from the list.
        for (const auto& schema : masterTables()) {
            if (data_.find(schema.name) == nullptr) add({schema.name + ".csv", 0, "", "is missing"});
        }
        // Stops here when a table is missing: the checks below dereference their tables and would
        // otherwise hit a null pointer.
        if (!problems_.empty()) return problems_;
        uniqueIds();
        amounts();
        levels();
        worlds();
        enemyGroups();
        enemies();
        heroes();
        players();
        playerSkills();
        achievements();
        artifacts();
        bullets();
        sounds();
        pages();
        virtualItems();
        return problems_;
    }

private:
    // Valid only after run() has found every master table, and only for names from the schema
    // list, spelled exactly as there.
    const Table& table(const char* name) const { return *data_.find(name); }

    void add(Problem problem) { problems_.push_back(std::move(problem)); }
    // Takes file and line from the table and the row, so a check only names the column and the
    // message.
    void add(const Table& t, const Row& row, const std::string& column, const std::string& message) {
        add({t.file, row.line, column, message});
    }
    void addTable(const Table& t, const std::string& message) { add({t.file, 0, "", message}); }

    // Collects the values of a column for existence tests. Repeated values collapse in the set,
    // and an empty table gives an empty set, so every reference into it is then reported.
    std::set<std::int64_t> ids(const char* name, const char* column = "id") const {
        const Table& t = table(name);
        std::set<std::int64_t> out;
        for (const auto& row : t.rows) out.insert(t.integer(row, column));
        return out;
    }

    // Every table with an "id" column: ids are unique (they are the primary lookup of most models).
    void uniqueIds() {
        // The map is sorted by table name, so these findings come in name order, not in schema
        // order.
        for (const auto& [name, t] : data_.tables) {
            if (t.schema->indexOf("id") < 0) continue;
            std::map<std::int64_t, int> first;
            for (const auto& row : t.rows) {
                const auto id = t.integer(row, "id");
                const auto [it, inserted] = first.emplace(id, row.line);
                if (!inserted) {
                    add(t, row, "id",
                        "id " + std::to_string(id) + " is used again (first on line " + std::to_string(it->second) +
                            ")");
                }
            }
        }
    }

    // Every mantissa/exponent pair: a non-negative finite mantissa, an exponent 0 to 600, and above
    // exponent 0 a mantissa normalised to [1, 10) so that no digits are lost in the float.
    void amounts() {
        for (const auto& [name, t] : data_.tables) {
            for (const auto& column : t.schema->columns) {
                const std::string exponentName = column.name + "_exponential";
                // A real column counts as a mantissa only if its table has the matching exponent
                // column; other reals, such as scale or interval, are left to the checks of their
                // own tables.
                if (column.type != ColumnType::Real || t.schema->indexOf(exponentName) < 0) continue;
                for (const auto& row : t.rows) {
                    const double mantissa = t.real(row, column.name);
                    const auto exponent = t.integer(row, exponentName);
                    // The branches are exclusive, so a pair yields at most one problem, and the
                    // exponent comes first because the mantissa rules depend on it. For example,
                    // 12.5 is fine with exponent 0, but with exponent 3 it must be written as 1.25
                    // with exponent 4.
                    if (exponent < 0 || exponent > kMaxExponent) {
                        add(t, row, exponentName, "exponent " + std::to_string(exponent) + " is outside 0 to 600");
                    } else if (!(mantissa >= 0.0)) {
                        // The test is written as a negation so that a NaN, for which every
                        // comparison is false, would be reported as well.
                        add(t, row, column.name, "a mantissa must not be negative");
                    } else if (exponent > 0 && (mantissa < 1.0 || mantissa >= 10.0)) {
                        add(t, row, column.name,
                            "with exponent " + std::to_string(exponent) + " the mantissa must lie in [1, 10)");
                    } else if (exponent == 0 && mantissa >= kExactMantissa) {
                        add(t, row, column.name, "a mantissa of 10^7 or more loses digits: use the exponent");
                    }
                }
            }
        }
    }

    // Rows numbered 1, 2, 3 ... in the given column (the game finds the last one by asking for the
    // next and getting nothing).
    void contiguousFrom(const Table& t, const char* column, std::int64_t first, const std::string& what) {
        // The set sorts the values, so the rows may stand in any order in the file, and a repeated
        // value does not count as a gap.
        std::set<std::int64_t> values;
        for (const auto& row : t.rows) values.insert(t.integer(row, column));
        if (values.empty()) {
            addTable(t, "has no " + what);
            return;
        }
        std::int64_t expected = first;
        for (const auto v : values) {
            // Stops at the first gap, since every later number would be off as well. Values 1, 2,
            // 4, 5 give one problem, that 3 is missing.
            if (v != expected) {
                addTable(t, what + " must be numbered from " + std::to_string(first) + " without gaps: " + what + " " +
                                std::to_string(expected) + " is missing");
                return;
            }
            ++expected;
        }
    }

    static bool endsWith(const std::string& text, const std::string& end) {
        // The text must be longer than the ending, so ".csb" alone is not a file name. The size
        // test also keeps the subtraction from wrapping around.
        return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    void fileName(const Table& t, const Row& row, const char* column, const char* extension) {
        const std::string& value = t.text(row, column);
        // An empty cell fails this test too, so columns checked here need no notEmpty call.
        if (!endsWith(value, extension)) {
            add(t, row, column, "\"" + value + "\" is not a " + std::string(extension) + " file name");
        }
    }

    void notEmpty(const Table& t, const Row& row, const char* column) {
        if (t.text(row, column).empty()) add(t, row, column, "must not be empty");
    }

    void levels() {
        const Table& t = table("levels");
        contiguousFrom(t, "id", 1, "level");
        const auto worldIds = ids("worlds");
        std::map<std::int64_t, int> contentCount;
        const Table& contents = table("enemy_group_contents");
        // Counts the enemies of each group, so that a group which is listed but has no contents
        // can be told apart from one that does not exist.
        for (const auto& row : contents.rows) ++contentCount[contents.integer(row, "enemy_group_id")];
        const auto groupIds = ids("enemy_groups");

        // Reports a group that is unknown or empty. It takes the value as it stands; the meaning
        // of 0 as an unused slot is handled by the caller.
        auto group = [&](const Row& row, const std::string& column) {
            const auto id = t.integer(row, column);
            if (groupIds.count(id) == 0) {
                add(t, row, column, "enemy group " + std::to_string(id) + " does not exist");
            } else if (contentCount[id] == 0) {
                add(t, row, column, "enemy group " + std::to_string(id) + " has no enemies");
            }
        };
        for (const auto& row : t.rows) {
            int ordinary = 0;
            for (int i = 1; i <= 10; ++i) {
                const std::string column = "enemy_group_id_" + std::to_string(i);
                // 0 marks an unused slot. Slots may be left free anywhere among the ten, as long
                // as one of them is filled.
                if (t.integer(row, column) == 0) continue;
                ++ordinary;
                group(row, column);
            }
            if (ordinary == 0) add(t, row, "enemy_group_id_1", "a level needs at least one ordinary enemy group");
            // Boss and bonus groups are not optional: a 0 here is looked up like any other id.
            group(row, "enemy_group_id_boss");
            group(row, "bonus_enemy_group_id");
            const auto level = t.integer(row, "id");
            // Ten levels share a world: level 10 gives (10 - 1) / 10 + 1 = 1 and level 11 gives 2.
            // Levels below 1 are left out because the formula does not fit them; division
            // truncates towards zero, so level 0 would land in world 1.
            if (level >= 1 && worldIds.count((level - 1) / 10 + 1) == 0) {
                add(t, row, "id",
                    "world " + std::to_string((level - 1) / 10 + 1) + " of level " + std::to_string(level) +
                        " does not exist");
            }
            if (t.integer(row, "reset_relic") < 0) add(t, row, "reset_relic", "must not be negative");
            fileName(t, row, "boss_event_resource", ".ssbp");
            notEmpty(t, row, "boss_event_name");
            notEmpty(t, row, "se_boss_appear");
            notEmpty(t, row, "se_boss_loop");
            notEmpty(t, row, "boss_bg_resource");
        }
    }

    void worlds() {
        const Table& t = table("worlds");
        // Whether the worlds reach far enough for the levels is checked in levels(); a world
        // beyond the last level is not a problem.
        contiguousFrom(t, "id", 1, "world");
        for (const auto& row : t.rows) {
            for (const char* c : {"resource", "resource_detail", "resource_detail_image", "background", "bgm"}) {
                notEmpty(t, row, c);
            }
            if (t.integer(row, "clear_type") < 0) add(t, row, "clear_type", "must not be negative");
        }
    }

    void enemyGroups() {
        const Table& t = table("enemy_group_contents");
        const auto groupIds = ids("enemy_groups");
        const Table& enemys = table("enemys");
        // Points to the rows inside the table, which does not change during the run. If an id is
        // used twice, the first row counts, and uniqueIds() reports the other.
        std::map<std::int64_t, const Row*> enemyRows;
        for (const auto& row : enemys.rows) enemyRows.emplace(enemys.integer(row, "id"), &row);
        for (const auto& row : t.rows) {
            const auto group = t.integer(row, "enemy_group_id");
            if (groupIds.count(group) == 0) {
                add(t, row, "enemy_group_id", "enemy group " + std::to_string(group) + " does not exist");
            }
            const auto enemy = t.integer(row, "enemy_id");
            const auto found = enemyRows.find(enemy);
            if (found == enemyRows.end()) {
                add(t, row, "enemy_id", "enemy " + std::to_string(enemy) + " does not exist");
            }
            const std::string& orbit = t.text(row, "orbit");
            // The text "NULL" is accepted only if the enemy's own row names a .csb layout. For an
            // unknown enemy this is not tested, as the missing enemy has been reported just above.
            if (orbit == "NULL") {
                if (found != enemyRows.end() && !endsWith(enemys.text(*found->second, "orbit"), ".csb")) {
                    add(t, row, "orbit", "is \"NULL\" but enemy " + std::to_string(enemy) + " has no orbit layout");
                }
            } else if (!endsWith(orbit, ".csb")) {
                add(t, row, "orbit", "\"" + orbit + "\" is neither \"NULL\" nor a .csb file name");
            }
            // 0 is rejected for the scale but allowed for the coefficients below.
            if (!(t.real(row, "scale") > 0.0)) add(t, row, "scale", "must be above 0");
            for (const char* c : {"hp_coefficient", "atk_coefficient", "gold_coefficient"}) {
                if (t.real(row, c) < 0.0) add(t, row, c, "must not be negative");
            }
            // The drop is split into gold_count coins: 0 would divide by zero.
            if (t.integer(row, "gold_count") < 1) add(t, row, "gold_count", "must be at least 1");
        }
    }

    void enemies() {
        const Table& t = table("enemys");
        const auto bulletIds = ids("bullets");
        for (const auto& row : t.rows) {
            const auto bullet = t.integer(row, "bullet_id");
            // There is no value for "no bullet": even 0 has to exist in the bullets table.
            if (bulletIds.count(bullet) == 0)
                add(t, row, "bullet_id", "bullet " + std::to_string(bullet) + " does not exist");
            if (t.integer(row, "bullet_delay") < 0) add(t, row, "bullet_delay", "must not be negative");
            if (t.real(row, "interval") < 0.0) add(t, row, "interval", "must not be negative");
            fileName(t, row, "resource", ".ssbp");
            fileName(t, row, "orbit", ".csb");
            notEmpty(t, row, "anime_name");
            notEmpty(t, row, "se_death");
        }
    }

    // Rows keyed by (owner, level): unique pairs, owners that exist, levels 1 ... n without gaps.
    void steppedRows(const Table& t, const char* owner, const char* level, const std::set<std::int64_t>& owners,
                     const std::string& ownerWhat, std::int64_t firstLevel) {
        // The sorted inner map lets the gap search below walk each owner's levels in ascending
        // order, whatever the order of the rows.
        std::map<std::int64_t, std::map<std::int64_t, int>> seen;  // owner -> level -> line
        for (const auto& row : t.rows) {
            const auto o = t.integer(row, owner);
            const auto l = t.integer(row, level);
            if (owners.count(o) == 0) {
                add(t, row, owner, ownerWhat + " " + std::to_string(o) + " does not exist");
                // A row with an unknown owner or too low a level is left out of the map, so it can
                // neither hide nor cause a gap.
                continue;
            }
            if (l < firstLevel) {
                add(t, row, level, "must be at least " + std::to_string(firstLevel));
                continue;
            }
            const auto [it, inserted] = seen[o].emplace(l, row.line);
            if (!inserted) {
                add(t, row, level,
                    ownerWhat + " " + std::to_string(o) + " has level " + std::to_string(l) + " twice (first on line " +
                        std::to_string(it->second) + ")");
            }
        }
        // Goes through the expected owners and not those found in the rows, so an owner without
        // any row is noticed; seen[o] then creates an empty map for it.
        for (const auto o : owners) {
            const auto& levels = seen[o];
            if (levels.empty()) {
                addTable(t, ownerWhat + " " + std::to_string(o) + " has no level rows");
                continue;
            }
            std::int64_t expected = firstLevel;
            for (const auto& [l, line] : levels) {
                // Levels below firstLevel were left out above, so a mismatch is always a gap.
                // Levels 1, 2, 4, 6 report only that 3 is missing, then the next owner follows.
                if (l != expected) {
                    addTable(t, ownerWhat + " " + std::to_string(o) + " lacks level " + std::to_string(expected));
                    break;
                }
                ++expected;
            }
        }
    }

    void heroes() {
        const Table& t = table("Npcs");
        const auto bulletIds = ids("bullets");
        std::set<std::int64_t> heroIds;
        for (const auto& row : t.rows) {
            const auto id = t.integer(row, "id");
            if (id < kMinHeroId || id > kMaxHeroId) {
                add(t, row, "id", "hero id " + std::to_string(id) + " is outside 1 to 10 (the heroes' time points)");
            } else {
                // Only ids in range become owners for the tables below. Level rows of a hero 11
                // are therefore reported there as well, as belonging to a hero that does not
                // exist.
                heroIds.insert(id);
            }
            const auto bullet = t.integer(row, "bullet_id");
            if (bulletIds.count(bullet) == 0)
                add(t, row, "bullet_id", "bullet " + std::to_string(bullet) + " does not exist");
            if (t.integer(row, "bullet_delay") < 0) add(t, row, "bullet_delay", "must not be negative");
            fileName(t, row, "resource", ".ssbp");
            fileName(t, row, "orbit", ".csb");
            notEmpty(t, row, "anime_name");
            if (!(t.real(row, "scale") > 0.0)) add(t, row, "scale", "must be above 0");
        }
        if (t.rows.empty()) addTable(t, "has no heroes");
        // Every hero needs both its levels and its hit point steps from 1 on; the two tables may
        // end at different levels.
        steppedRows(table("npc_levels"), "npc_id", "level", heroIds, "hero", 1);
        steppedRows(table("npc_hps"), "npc_id", "level", heroIds, "hero", 1);
        const Table& levels = table("npc_levels");
        for (const auto& row : levels.rows) {
            if (!(levels.real(row, "interval") > 0.0)) add(levels, row, "interval", "must be above 0");
        }
        const Table& skills = table("npc_skills");
        // Skills are not stepped rows: a hero may have none, and levels may repeat or leave gaps.
        // Only the owner, the type and the lowest level are checked.
        for (const auto& row : skills.rows) {
            const auto hero = skills.integer(row, "npc_id");
            if (heroIds.count(hero) == 0)
                add(skills, row, "npc_id", "hero " + std::to_string(hero) + " does not exist");
            const auto type = skills.integer(row, "type");
            if (type < 1 || type > 6)
                add(skills, row, "type", "hero skill type " + std::to_string(type) + " is not 1 to 6");
            if (skills.integer(row, "level") < 1) add(skills, row, "level", "must be at least 1");
        }
    }

    void players() {
        const Table& t = table("players");
        contiguousFrom(t, "level", 1, "player level");
        std::int64_t highest = 0;
        for (const auto& row : t.rows) highest = std::max(highest, t.integer(row, "level"));
        // Together with the numbering check this means that levels 1 to 500 all exist. An empty
        // table is skipped because contiguousFrom() has already reported it.
        if (!t.rows.empty() && highest < kPrestigeLevel) {
            addTable(t, "player levels end at " + std::to_string(highest) + ": prestige needs level 500");
        }
        const Table& classes = table("player_class_effect");
        const auto classIds = ids("player_class_effect");
        // The two loops together demand exactly the ids 0 to 3: this one finds missing classes,
        // the next one finds extra ones.
        for (int id = 0; id <= 3; ++id) {
            if (classIds.count(id) == 0) addTable(classes, "soldier class " + std::to_string(id) + " is missing");
        }
        for (const auto& row : classes.rows) {
            const auto id = classes.integer(row, "id");
            if (id < 0 || id > 3) add(classes, row, "id", "soldier classes are 0 to 3");
        }
    }

    void playerSkills() {
        const Table& t = table("player_skills");
        std::set<std::int64_t> skills;
        for (const auto& row : t.rows) {
            const auto id = t.integer(row, "skill_id");
            if (id < 1 || id > kSkillCount)
                add(t, row, "skill_id", "player skill " + std::to_string(id) + " is not 1 to 7");
            if (t.integer(row, "effect_time") < 0) add(t, row, "effect_time", "must not be negative");
            if (t.integer(row, "delay_time") < 0) add(t, row, "delay_time", "must not be negative");
            fileName(t, row, "resource", ".ssbp");
        }
        // The owners are the fixed ids 1 to 7 and not those in the file, so a skill without any
        // row is reported. A row for skill 8 is reported twice, for its range above and as an
        // unknown owner in steppedRows().
        for (int id = 1; id <= kSkillCount; ++id) skills.insert(id);
        // Level 0 carries the name and description of a skill not learned yet.
        steppedRows(t, "skill_id", "level", skills, "player skill", 0);
        const auto bulletIds = ids("bullets");
        for (const auto& row : t.rows) {
            const auto level = t.integer(row, "level");
            // Level 0 is not learned yet and fires nothing, so it needs no bullet.
            if (t.integer(row, "skill_id") != 1 || level < 1) continue;
            if (bulletIds.count(kAreaSkillBullet + level) == 0) {
                add(t, row, "level",
                    "skill 1 at level " + std::to_string(level) + " fires bullet " +
                        std::to_string(kAreaSkillBullet + level) + ", which does not exist");
            }
        }
    }

    void achievements() {
        const Table& t = table("achievements");
        std::set<std::int64_t> types;
        // As with the player skills, the fixed list makes a type without rows a problem.
        for (int id = 1; id <= kAchievementTypes; ++id) types.insert(id);
        for (const auto& row : t.rows) {
            const auto id = t.integer(row, "achievements_id");
            if (id < 1 || id > kAchievementTypes) {
                add(t, row, "achievements_id", "achievement type " + std::to_string(id) + " is not 1 to 11");
            }
            if (t.integer(row, "reward") < 0) add(t, row, "reward", "must not be negative");
        }
        steppedRows(t, "achievements_id", "level", types, "achievement type", 1);
    }

    void artifacts() {
        const Table& t = table("artifacts");
        std::set<std::int64_t> kinds;
        for (const auto& row : t.rows) {
            const auto id = t.integer(row, "artifact_id");
            if (id < 0 || id >= kArtifactIdLimit) {
                add(t, row, "artifact_id", "artifact id " + std::to_string(id) + " is outside 0 to 31");
            } else {
                // Unlike skills and achievements, the owners come from the file itself: any
                // selection of ids from 0 to 31 will do, and an empty table passes.
                kinds.insert(id);
            }
        }
        steppedRows(t, "artifact_id", "level", kinds, "artifact", 1);
    }

    void bullets() {
        const Table& t = table("bullets");
        for (const auto& row : t.rows) {
            const auto area = t.integer(row, "area");
            if (area != 0 && area != 1) add(t, row, "area", "must be 0 or 1");
            // As a negation this also rejects 0, which a speed left blank in a fixture would get.
            if (!(t.real(row, "pixel_per_sec") > 0.0)) add(t, row, "pixel_per_sec", "must be above 0");
            fileName(t, row, "resource", ".ssbp");
            notEmpty(t, row, "anime_name");
        }
    }

    void sounds() {
        const Table& t = table("sounds");
        std::map<std::string, int> first;
        for (const auto& row : t.rows) {
            const std::string& name = t.text(row, "name");
            if (name.empty()) add(t, row, "name", "must not be empty");
            // Names are compared exactly, so two that differ only in case count as different
            // sounds.
            const auto [it, inserted] = first.emplace(name, row.line);
            if (!inserted) {
                add(t, row, "name",
                    "sound \"" + name + "\" is listed again (first on line " + std::to_string(it->second) + ")");
            }
            if (t.integer(row, "importance") < 0) add(t, row, "importance", "must not be negative");
        }
    }

    void pages() {
        const auto tutorialIds = ids("tutorials");
        for (int id = 1; id <= kTutorialPages; ++id) {
            // Only presence is checked; further pages beyond the twelve are allowed.
            if (tutorialIds.count(id) == 0)
                addTable(table("tutorials"), "tutorial page " + std::to_string(id) + " is missing");
        }
        if (ids("help_backup_savedata").count(kHelpBackupPage) == 0) {
            addTable(table("help_backup_savedata"), "the save-data backup help (row 14) is missing");
        }
    }

    void virtualItems() {
        const Table& t = table("virtual_items");
        std::set<std::int64_t> present;
        for (const auto& row : t.rows) {
            const auto id = t.integer(row, "id");
            present.insert(id);
            // A stored negative v means 1 - v; items 1 to 4 are the shop's types 0 to 3 in order.
            const auto stored = t.integer(row, "item_type");
            // A stored -1 gives 1 - (-1) = 2, so item 3 may store either 2 or -1, and item 4
            // either 3 or -2. Items 1 and 2 need 0 and 1 as they are, because a negative value
            // never gives less than 2.
            const auto type = stored < 0 ? 1 - stored : stored;
            if (id >= 1 && id <= 4 && type != id - 1) {
                add(t, row, "item_type",
                    "item " + std::to_string(id) + " must have type " + std::to_string(id - 1) + " (stored " +
                        std::to_string(stored) + " gives " + std::to_string(type) + ")");
            }
            if (t.integer(row, "price") < 0) add(t, row, "price", "must not be negative");
        }
        // Item 5 has to exist too, although its type is not tied to its id above.
        for (int id = 1; id <= 5; ++id) {
            if (present.count(id) == 0) addTable(t, "virtual item " + std::to_string(id) + " is missing");
        }
    }

    const MasterData& data_;
    std::vector<Problem> problems_;
};

}  // namespace

// Returns the findings instead of throwing, so the caller decides what to do with them; an empty
// list means that every check passed.
std::vector<Problem> validate(const MasterData& data) { return Checker(data).run(); }

}  // namespace masterdata
