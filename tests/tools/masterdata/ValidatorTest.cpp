/*
 * Checks the master data validator by breaking good data on purpose. The committed tables are read
 * once and must validate without a single problem. Each parameterised case then takes a fresh
 * copy, damages it through the small row helpers and returns the exact problem text it expects;
 * the shared test body validates the copy and looks for that text among the reported ones. The
 * damage has to come first, because the expected text is built from the changed copy, including
 * the line number stored in the row. A separate test takes a whole table away.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "tests/support/TempDir.h"
#include "tools/masterdata/MasterData.h"
#include "tools/masterdata/Validator.h"

namespace masterdata {
namespace {

// The committed data set, read once; every case breaks one thing in its own copy.
const MasterData& fullData() {
    // A function-local static is initialised on the first call, so the files are read only when a
    // test needs them. It is const, and callers that want to change something copy it first;
    // otherwise one case's damage would leak into the next.
    static const MasterData data = readDirectory(kvlma::test::sourcePath("assets/masterdata"));
    return data;
}

// at() throws for an unknown table name, where operator[] would quietly add an empty table and let
// a misspelt case go on.
Table& tableOf(MasterData& data, const char* name) { return data.tables.at(name); }

// The first row whose column holds the value.
Row& rowWhere(MasterData& data, const char* table, const char* column, std::int64_t value) {
    // Compares the integer member of the cell, so this works for integer columns only. The result
    // is a reference into the table's row vector: erasing or adding rows in the same table
    // afterwards can invalidate it.
    Table& t = tableOf(data, table);
    const int index = t.schema->indexOf(column);
    for (auto& row : t.rows) {
        if (row.values[index].integer == value) return row;
    }
    // Without a match the case ends here with an exception, so data that no longer holds the
    // wanted row cannot turn into a silent pass.
    throw std::logic_error("no such row");
}

// Changes the integer member only; text and real cells are written directly by the cases that need
// them. The row's line number stays as it was read, so lineOf still gives the right place after
// the change.
void setInt(MasterData& data, const char* table, Row& row, const char* column, std::int64_t value) {
    row.values[tableOf(data, table).schema->indexOf(column)].integer = value;
}

// Removes every matching row, not just the first. The predicate also gets the table so that it can
// read cells by column name. The remaining rows keep their stored line numbers, so later messages
// still refer to the file as it was read.
void eraseWhere(MasterData& data, const char* table, const std::function<bool(const Table&, const Row&)>& match) {
    Table& t = tableOf(data, table);
    t.rows.erase(std::remove_if(t.rows.begin(), t.rows.end(), [&](const Row& r) { return match(t, r); }), t.rows.end());
}

// Builds the start of a row problem, for example "sounds.csv:999".
std::string lineOf(MasterData& data, const char* table, const Row& row) {
    return tableOf(data, table).file + ":" + std::to_string(row.line);
}

// Problems are compared as plain strings, so a failing test prints the messages themselves.
std::vector<std::string> texts(const std::vector<Problem>& problems) {
    std::vector<std::string> out;
    for (const auto& p : problems) out.push_back(p.text());
    return out;
}

// Comparing with an empty list instead of asking for emptiness makes a failure show each problem
// found. The other cases rely on this one: their damage is meant to be the only thing wrong.
TEST(Validate, TheCommittedDataSetIsSound) { EXPECT_EQ(texts(validate(fullData())), std::vector<std::string>{}); }

// One way to damage the data. The name becomes part of the gtest name, so it must be unique in the
// suite and hold only letters, digits and underscores.
struct BreakCase {
    const char* name;
    // Breaks the data and answers the problem text expected among the ones reported.
    std::function<std::string(MasterData&)> breakIt;
};

class ValidateRefuses : public testing::TestWithParam<BreakCase> {};

TEST_P(ValidateRefuses, WithFileLineAndColumn) {
    MasterData data = fullData();
    const std::string expected = GetParam().breakIt(data);
    const auto problems = texts(validate(data));
    // Searches the list instead of comparing all of it, since one broken value may well cause
    // further problems. The whole list is printed when the expected text is absent.
    EXPECT_NE(std::find(problems.begin(), problems.end(), expected), problems.end())
        << "expected: " << expected << "\ngot:\n"
        << testing::PrintToString(problems);
}

// Gives the instances readable names, such as
// BrokenData/ValidateRefuses.WithFileLineAndColumn/MissingGroup, in place of running numbers.
std::string caseName(const testing::TestParamInfo<BreakCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    BrokenData, ValidateRefuses,
    testing::Values(
        BreakCase{"MissingGroup",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "levels", "id", 3);
                      setInt(d, "levels", r, "enemy_group_id_2", 999);
                      return lineOf(d, "levels", r) + ": column enemy_group_id_2: enemy group 999 does not exist";
                  }},
        BreakCase{"GroupWithoutEnemies",
                  [](MasterData& d) {
                      // The boss group of world 1 loses its only slot.
                      eraseWhere(d, "enemy_group_contents",
                                 [](const Table& t, const Row& r) { return t.integer(r, "enemy_group_id") == 7; });
                      // Group 7 is still named by level 1, but no content row belongs to it any
                      // more. That is a different problem from an unknown group, and it is
                      // reported at the level that uses the group.
                      Row& r = rowWhere(d, "levels", "id", 1);
                      return lineOf(d, "levels", r) + ": column enemy_group_id_boss: enemy group 7 has no enemies";
                  }},
        BreakCase{"LevelWithoutOrdinaryGroups",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "levels", "id", 2);
                      // Clears all ten ordinary columns, since a single one left over would
                      // satisfy the rule; the boss column is not touched. The string made for each
                      // name lives until the setInt call has ended, so passing its c_str() is
                      // fine.
                      for (int i = 1; i <= 10; ++i) {
                          setInt(d, "levels", r, ("enemy_group_id_" + std::to_string(i)).c_str(), 0);
                      }
                      return lineOf(d, "levels", r) +
                             ": column enemy_group_id_1: a level needs at least one ordinary enemy group";
                  }},
        BreakCase{"LevelGap",
                  [](MasterData& d) {
                      // The row that would carry the line number is gone, so the expected text
                      // names only the file. The same holds for the other cases that expect a
                      // missing row.
                      eraseWhere(d, "levels", [](const Table& t, const Row& r) { return t.integer(r, "id") == 500; });
                      return std::string(
                          "levels.csv: level must be numbered from 1 without gaps: level 500 is missing");
                  }},
        BreakCase{"UnknownEnemy",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "enemy_group_contents", "id", 4);
                      setInt(d, "enemy_group_contents", r, "enemy_id", 99);
                      return lineOf(d, "enemy_group_contents", r) + ": column enemy_id: enemy 99 does not exist";
                  }},
        BreakCase{"NoCoins",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "enemy_group_contents", "id", 1);
                      setInt(d, "enemy_group_contents", r, "gold_count", 0);
                      return lineOf(d, "enemy_group_contents", r) + ": column gold_count: must be at least 1";
                  }},
        BreakCase{"OrbitThatResolvesToNothing",
                  [](MasterData& d) {
                      // An orbit of "NULL" in a slot falls back on the enemy's own orbit. Slot 1
                      // already has it, so setting the enemy's orbit to "NULL" too leaves nothing
                      // to fall back on. The problem is expected at the slot, although the changed
                      // cell is in the enemy table.
                      Row& enemy = rowWhere(d, "enemys", "id", 1);
                      enemy.values[tableOf(d, "enemys").schema->indexOf("orbit")].text = "NULL";
                      Row& slot = rowWhere(d, "enemy_group_contents", "id", 1);  // enemy 1, orbit "NULL"
                      return lineOf(d, "enemy_group_contents", slot) +
                             ": column orbit: is \"NULL\" but enemy 1 has no orbit layout";
                  }},
        BreakCase{"UnknownEnemyBullet",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "enemys", "id", 5);
                      setInt(d, "enemys", r, "bullet_id", 7);
                      return lineOf(d, "enemys", r) + ": column bullet_id: bullet 7 does not exist";
                  }},
        BreakCase{"HeroIdBeyondTheTimePoints",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "Npcs", "id", 10);
                      // The reference was taken before the id changes. Looking for id 10 again
                      // after this line would no longer find the row.
                      setInt(d, "Npcs", r, "id", 16);
                      return lineOf(d, "Npcs", r) +
                             ": column id: hero id 16 is outside 1 to 10 (the heroes' time points)";
                  }},
        BreakCase{"HeroLevelTwice",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "npc_levels", "id", 3);  // hero 1, level 3
                      setInt(d, "npc_levels", r, "level", 2);
                      return lineOf(d, "npc_levels", r) + ": column level: hero 1 has level 2 twice (first on line 3)";
                  }},
        BreakCase{"HeroSkillType",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "npc_skills", "id", 1);
                      setInt(d, "npc_skills", r, "type", 7);
                      return lineOf(d, "npc_skills", r) + ": column type: hero skill type 7 is not 1 to 6";
                  }},
        BreakCase{"PlayerSkillId",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "player_skills", "id", 2);
                      setInt(d, "player_skills", r, "skill_id", 8);
                      return lineOf(d, "player_skills", r) + ": column skill_id: player skill 8 is not 1 to 7";
                  }},
        BreakCase{"PlayerSkillWithoutLevelZero",
                  [](MasterData& d) {
                      eraseWhere(d, "player_skills", [](const Table& t, const Row& r) {
                          return t.integer(r, "skill_id") == 3 && t.integer(r, "level") == 0;
                      });
                      return std::string("player_skills.csv: player skill 3 lacks level 0");
                  }},
        BreakCase{"AreaSkillBulletMissing",
                  [](MasterData& d) {
                      // Only the bullet table is damaged, but the problem belongs to the skill row
                      // that refers to the bullet. That row is identified by two columns, so
                      // rowWhere cannot find it and the loop below does.
                      eraseWhere(d, "bullets", [](const Table& t, const Row& r) { return t.integer(r, "id") == 5003; });
                      Table& skills = tableOf(d, "player_skills");
                      for (auto& r : skills.rows) {
                          if (skills.integer(r, "skill_id") == 1 && skills.integer(r, "level") == 3) {
                              return lineOf(d, "player_skills", r) +
                                     ": column level: skill 1 at level 3 fires bullet 5003, which does not exist";
                          }
                      }
                      // Not a text the validator is expected to report, so the case fails if the
                      // data has no skill 1 at level 3.
                      return std::string("no row");
                  }},
        BreakCase{"AchievementType",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "achievements", "id", 1);
                      setInt(d, "achievements", r, "achievements_id", 12);
                      return lineOf(d, "achievements", r) +
                             ": column achievements_id: achievement type 12 is not 1 to 11";
                  }},
        BreakCase{"ArtifactIdBeyondTheKey",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "artifacts", "id", 1);
                      // The range starts at 0 here, unlike the ids counted from 1, and 32 is the
                      // first value above it.
                      setInt(d, "artifacts", r, "artifact_id", 32);
                      return lineOf(d, "artifacts", r) + ": column artifact_id: artifact id 32 is outside 0 to 31";
                  }},
        BreakCase{"MantissaNotNormalised",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "levels", "id", 200);
                      // 12.5 breaks the upper bound, as the same number would be written 1.25 with
                      // the exponent one higher. The exponent in the expected text is read from
                      // the row, so the case does not depend on the stored value.
                      r.values[tableOf(d, "levels").schema->indexOf("hp")].real = 12.5;
                      return lineOf(d, "levels", r) + ": column hp: with exponent " +
                             std::to_string(tableOf(d, "levels").integer(r, "hp_exponential")) +
                             " the mantissa must lie in [1, 10)";
                  }},
        BreakCase{"NegativeExponent",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "players", "level", 7);
                      setInt(d, "players", r, "gold_exponential", -1);
                      return lineOf(d, "players", r) + ": column gold_exponential: exponent -1 is outside 0 to 600";
                  }},
        BreakCase{"NegativeMantissa",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "artifacts", "id", 2);
                      // Written to the real member, because setInt would leave the mantissa itself
                      // unchanged.
                      r.values[tableOf(d, "artifacts").schema->indexOf("relic")].real = -3;
                      return lineOf(d, "artifacts", r) + ": column relic: a mantissa must not be negative";
                  }},
        BreakCase{"DuplicateId",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "bullets", "id", 102);
                      setInt(d, "bullets", r, "id", 101);
                      return lineOf(d, "bullets", r) + ": column id: id 101 is used again (first on line 2)";
                  }},
        BreakCase{"HelpPageMissing",
                  [](MasterData& d) {
                      // The predicate accepts each row, which empties the table but keeps it in
                      // the data set. The expected problem is therefore the absent help row and
                      // not an absent table.
                      eraseWhere(d, "help_backup_savedata", [](const Table&, const Row&) { return true; });
                      return std::string("help_backup_savedata.csv: the save-data backup help (row 14) is missing");
                  }},
        BreakCase{"VirtualItemType",
                  [](MasterData& d) {
                      Row& r = rowWhere(d, "virtual_items", "id", 3);
                      setInt(d, "virtual_items", r, "item_type", -2);
                      // The stored number is not the type itself: -2 is read as type 3, while item
                      // 3 needs type 2. The message carries both values so that the cell can be
                      // found in the file.
                      return lineOf(d, "virtual_items", r) +
                             ": column item_type: item 3 must have type 2 (stored -2 gives 3)";
                  }},
        BreakCase{"SoldierClassMissing",
                  [](MasterData& d) {
                      eraseWhere(d, "player_class_effect",
                                 [](const Table& t, const Row& r) { return t.integer(r, "id") == 2; });
                      return std::string("player_class_effect.csv: soldier class 2 is missing");
                  }},
        BreakCase{"DuplicateSound",
                  [](MasterData& d) {
                      Table& sounds = tableOf(d, "sounds");
                      Row copy = sounds.rows[0];
                      copy.line = 999;
                      sounds.rows.push_back(copy);
                      return "sounds.csv:999: column name: sound \"" + sounds.text(copy, "name") +
                             "\" is listed again (first on line 2)";
                  }},
        BreakCase{"TooFewPlayerLevels",
                  [](MasterData& d) {
                      // Leaves 499 as the highest level, one short of the 500 that prestige needs,
                      // so the case sits right at the limit.
                      eraseWhere(d, "players",
                                 [](const Table& t, const Row& r) { return t.integer(r, "level") > 499; });
                      return std::string("players.csv: player levels end at 499: prestige needs level 500");
                  }}),
    caseName);

// Here the complete list must match, unlike in the parameterised cases: a missing table may not
// bring follow-up problems from checks that would have read it.
TEST(Validate, AMissingTableIsReportedAlone) {
    MasterData data = fullData();
    data.tables.erase("sounds");
    EXPECT_EQ(texts(validate(data)), std::vector<std::string>{"sounds.csv: is missing"});
}

}  // namespace
}  // namespace masterdata
