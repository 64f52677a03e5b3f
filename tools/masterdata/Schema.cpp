/*
 * Builds the list of table layouts on first use and answers lookups by table and column name. Some
 * tables are written as one literal column list; those with localised texts or big amounts are
 * assembled step by step, with two helpers appending the repeated column groups. The order of the
 * appends is the column order, so moving a line changes the layout. Both lookups scan linearly and
 * compare names exactly, upper and lower case included.
 */
#include "tools/masterdata/Schema.h"

namespace masterdata {
namespace {

using T = ColumnType;

// Adds the four language columns of a localised text: base (Japanese), _en, _tw and _cn.
void localised(std::vector<Column>& columns, const std::string& base) {
    // The empty suffix yields the base column itself: "name" appends name, name_en, name_tw and
    // name_cn, in that order.
    for (const char* suffix : {"", "_en", "_tw", "_cn"}) columns.push_back({base + suffix, T::Text});
}

// A big amount: mantissa X (real) and power of ten X_exponential (integer).
void amount(std::vector<Column>& columns, const std::string& base) {
    // The validator recognises an amount by this naming alone, a real column with a sibling ending
    // in _exponential. A new amount added through this helper therefore gets its range checks
    // without being registered anywhere else.
    columns.push_back({base, T::Real});
    columns.push_back({base + "_exponential", T::Integer});
}

// The braces give each assembled table its own t, which is moved into the list and must not be
// used after that. The order of the push_back calls is the order masterTables() reports.
std::vector<TableSchema> buildTables() {
    std::vector<TableSchema> tables;

    {
        TableSchema t{"levels", {{"id", T::Integer}}};
        // Appends enemy_group_id_1 to enemy_group_id_10. The validator rebuilds these names with
        // the same bounds, so a different number of slots has to be changed in both places.
        for (int i = 1; i <= 10; ++i) t.columns.push_back({"enemy_group_id_" + std::to_string(i), T::Integer});
        t.columns.push_back({"enemy_group_id_boss", T::Integer});
        t.columns.push_back({"bonus_enemy_group_id", T::Integer});
        amount(t.columns, "hp");
        amount(t.columns, "atk");
        amount(t.columns, "gold");
        t.columns.push_back({"reset_relic", T::Integer});
        // These texts have no language variants, so they are appended directly and not through
        // localised().
        for (const char* c :
             {"boss_event_resource", "boss_event_name", "se_boss_appear", "se_boss_loop", "boss_bg_resource"}) {
            t.columns.push_back({c, T::Text});
        }
        tables.push_back(std::move(t));
    }
    tables.push_back({"worlds",
                      {{"id", T::Integer},
                       {"resource", T::Text},
                       {"resource_detail", T::Text},
                       {"resource_detail_image", T::Text},
                       {"background", T::Text},
                       {"bgm", T::Text},
                       {"clear_type", T::Integer}}});
    tables.push_back({"enemy_groups", {{"id", T::Integer}, {"description", T::Text}}});
    tables.push_back({"enemy_group_contents",
                      {{"id", T::Integer},
                       {"enemy_group_id", T::Integer},
                       {"enemy_id", T::Integer},
                       {"orbit", T::Text},
                       {"pos_x", T::Real},
                       {"pos_y", T::Real},
                       {"scale", T::Real},
                       {"hp_coefficient", T::Real},
                       {"atk_coefficient", T::Real},
                       {"gold_coefficient", T::Real},
                       {"gold_count", T::Integer}}});
    // Enemy texts exist in Japanese and English only.
    tables.push_back({"enemys",
                      {{"id", T::Integer},
                       {"name", T::Text},
                       {"name_en", T::Text},
                       {"resource", T::Text},
                       {"anime_name", T::Text},
                       {"orbit", T::Text},
                       {"bullet_id", T::Integer},
                       {"bullet_delay", T::Integer},
                       {"interval", T::Real},
                       {"se_death", T::Text},
                       {"database_name", T::Text},
                       {"database_image", T::Text},
                       {"database_description", T::Text},
                       {"database_description_en", T::Text},
                       {"is_use_database", T::Integer},
                       {"database_order", T::Integer}}});
    {
        // The capital N is part of the name: a lookup of "npcs" would return null.
        TableSchema t{"Npcs", {{"id", T::Integer}}};
        localised(t.columns, "name");
        for (const char* c : {"resource", "anime_name", "orbit"}) t.columns.push_back({c, T::Text});
        t.columns.push_back({"attack_type", T::Integer});
        t.columns.push_back({"bullet_id", T::Integer});
        t.columns.push_back({"bullet_delay", T::Integer});
        t.columns.push_back({"pos_x", T::Real});
        t.columns.push_back({"pos_y", T::Real});
        t.columns.push_back({"scale", T::Real});
        tables.push_back(std::move(t));
    }
    {
        // The validator expects one row for each pair of npc_id and level, with the levels of a
        // hero running from 1 without gaps. The same holds for npc_hps below.
        TableSchema t{"npc_levels", {{"id", T::Integer}, {"npc_id", T::Integer}, {"level", T::Integer}}};
        amount(t.columns, "gold");
        amount(t.columns, "dps");
        t.columns.push_back({"interval", T::Real});
        tables.push_back(std::move(t));
    }
    {
        TableSchema t{"npc_hps", {{"id", T::Integer}, {"npc_id", T::Integer}, {"level", T::Integer}}};
        amount(t.columns, "hp");
        amount(t.columns, "gold");
        tables.push_back(std::move(t));
    }
    {
        TableSchema t{"npc_skills",
                      {{"id", T::Integer},
                       {"npc_id", T::Integer},
                       {"level", T::Integer},
                       {"skill_level", T::Integer},
                       {"type", T::Integer},
                       {"effect", T::Real}}};
        localised(t.columns, "name");
        localised(t.columns, "description");
        t.columns.push_back({"resource", T::Text});
        tables.push_back(std::move(t));
    }
    {
        TableSchema t{"players", {{"id", T::Integer}, {"level", T::Integer}, {"resource", T::Text}}};
        amount(t.columns, "atk");
        amount(t.columns, "gold");
        tables.push_back(std::move(t));
    }
    {
        TableSchema t{"player_class_effect", {{"id", T::Integer}}};
        localised(t.columns, "name");
        localised(t.columns, "description");
        t.columns.push_back({"effect_1", T::Real});
        t.columns.push_back({"effect_2", T::Real});
        tables.push_back(std::move(t));
    }
    {
        // level is the step of the skill itself and starts at 0 in the validator; player_level is
        // a separate column.
        TableSchema t{
            "player_skills",
            {{"id", T::Integer}, {"skill_id", T::Integer}, {"level", T::Integer}, {"player_level", T::Integer}}};
        amount(t.columns, "gold");
        t.columns.push_back({"effect", T::Real});
        t.columns.push_back({"effect_time", T::Integer});
        t.columns.push_back({"delay_time", T::Integer});
        localised(t.columns, "name");
        localised(t.columns, "description");
        for (const char* c : {"resource", "effect_anime_name", "se_skill"}) t.columns.push_back({c, T::Text});
        tables.push_back(std::move(t));
    }
    {
        TableSchema t{"achievements", {{"id", T::Integer}, {"achievements_id", T::Integer}, {"level", T::Integer}}};
        localised(t.columns, "name");
        localised(t.columns, "description");
        amount(t.columns, "quota");
        t.columns.push_back({"reward", T::Integer});
        tables.push_back(std::move(t));
    }
    {
        // Only relic is an amount. effect and atk_effect have no exponent column, so the mantissa
        // rules do not apply to them.
        TableSchema t{"artifacts", {{"id", T::Integer}, {"artifact_id", T::Integer}, {"level", T::Integer}}};
        localised(t.columns, "name");
        localised(t.columns, "description");
        amount(t.columns, "relic");
        t.columns.push_back({"effect", T::Real});
        t.columns.push_back({"atk_effect", T::Real});
        tables.push_back(std::move(t));
    }
    tables.push_back({"bullets",
                      {{"id", T::Integer},
                       {"area", T::Integer},
                       {"resource", T::Text},
                       {"anime_name", T::Text},
                       {"se_fire", T::Text},
                       {"se_fly", T::Text},
                       {"se_hit", T::Text},
                       {"pixel_per_sec", T::Real}}});
    // The only table without an id column. The check for unique ids skips it, and the validator
    // looks for repeated names instead.
    tables.push_back({"sounds", {{"name", T::Text}, {"importance", T::Integer}}});
    // Both tables share one layout of nine columns: the id, then title and description in four
    // languages each.
    for (const char* name : {"tutorials", "help_backup_savedata"}) {
        TableSchema t{name, {{"id", T::Integer}}};
        localised(t.columns, "title");
        localised(t.columns, "description");
        tables.push_back(std::move(t));
    }
    {
        TableSchema t{"virtual_items", {{"id", T::Integer}, {"item_type", T::Integer}}};
        localised(t.columns, "name");
        t.columns.push_back({"price", T::Integer});
        localised(t.columns, "description");
        localised(t.columns, "dialog");
        tables.push_back(std::move(t));
    }
    return tables;
}

}  // namespace

int TableSchema::indexOf(std::string_view column) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // The position is also the index of the cell in Row::values, which follows the schema's
        // column order. Callers that only ask whether a column exists test for a negative result.
        if (columns[i].name == column) return static_cast<int>(i);
    }
    return -1;
}

const std::vector<TableSchema>& masterTables() {
    // Initialised on the first call, exactly once even if several threads arrive together. The
    // list is never changed afterwards, so the pointers findTable hands out stay valid until the
    // program ends.
    static const std::vector<TableSchema> tables = buildTables();
    return tables;
}

const TableSchema* findTable(std::string_view name) {
    for (const auto& table : masterTables()) {
        if (table.name == name) return &table;
    }
    return nullptr;
}

const char* typeName(ColumnType type) {
    // Without a default case, a compiler can warn when a new ColumnType has no name here.
    switch (type) {
        case ColumnType::Integer:
            return "INTEGER";
        case ColumnType::Real:
            return "REAL";
        case ColumnType::Text:
            return "TEXT";
    }
    // Reached only by a value that is none of the enumerators.
    return "TEXT";
}

}  // namespace masterdata
