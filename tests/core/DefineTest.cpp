/*
 * Pins the game's constant tables to known values: localized texts, glyph names, sprite sheets,
 * fonts, weights and prices. Most text tables are flat arrays addressed as row * 4 + language, and
 * the tests spot-check that arithmetic before sweeping the listed tables for null or malformed
 * UTF-8. Three small helpers build a glyph's frame path, fill in a placeholder and check the
 * encoding. The tests share no state and can run in any order. Several checks are exact counts or
 * sums, so extending a table means updating the matching number here.
 */
#include "game/core/Define.h"

#include <gtest/gtest.h>

#include <numeric>
#include <span>
#include <string>
#include <vector>

#include "config/Settings.h"
#include "game/core/Util.h"

namespace {

// Joins the set's folder and prefix with the character's glyph name. The lookup uses at(), which
// throws std::out_of_range for a character without a glyph, so callers must pass a mapped one.
std::string glyphFrame(NumberImg set, char c) {
    const auto& image = Define::NUMBER_IMAGES[set];
    return std::string("text/") + image.folder + "/" + image.prefix + "_" + Define::numberMap.at(c) + ".png";
}

// Replaces the first occurrence only and works on its own copy of the text. Without the
// placeholder the text comes back unchanged.
std::string replaceFirst(std::string text, const std::string& placeholder, const std::string& value) {
    const auto at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
    return text;
}

// Walks the text one sequence at a time: the lead byte gives the length, the rest must be
// continuation bytes, and i then jumps past them. It checks the byte structure, not which code
// points result. An empty string passes.
bool isValidUtf8(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte select the length: 0 gives one byte, 110 two, 1110 three,
        // 11110 four. "您" starts with 0xE6, and 0xE6 >> 4 is 0xE, so three bytes. A stray
        // continuation byte matches no case, gets 0 and is rejected.
        std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        // The length test comes before the inner loop, so a sequence cut off at the end of the
        // text is refused and not read past.
        if (length == 0 || i + length > text.size()) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2) return false;
        }
        i += length;
    }
    return true;
}

TEST(DefineTexts, SupplyMessageWithASymbolAmount) {
    const int english = 1;
    // Row 7 in English is entry 7 * 4 + 1 = 29.
    const std::string row7 = Define::SUPPLY_MESSAGES[7 * 4 + english];
    EXPECT_EQ(row7, "(num) medals dropped!");
    // 12345 is shown in thousands with two decimals and the rest cut off: 12.345 becomes "12.34k".
    EXPECT_EQ(replaceFirst(row7, "(num)", Util::cppIntToSymbol(12345)), "12.34k medals dropped!");
    EXPECT_STREQ(Define::SUPPLY_MESSAGES[0 * 4 + english],
                 "\"Vehicle Support!\" skill activated!\nHuge damage to all enemies!");
    EXPECT_STREQ(Define::SUPPLY_MESSAGES[11 * 4 + 3], "“想制造奇迹的话就助你一臂之力！”");
}

// The language order is Japanese, English, Traditional Chinese, Simplified Chinese. In a one-row
// table the language is the index itself; in longer ones row 19 in English is entry 19 * 4 + 1 =
// 77. Inserting a text in the middle of a row would shift every later entry.
TEST(DefineTexts, RowsAreIndexedByRowTimesFourPlusLanguage) {
    EXPECT_STREQ(Define::WILL_YOU_EXIT[0], "ゲームを終了しますか？");
    EXPECT_STREQ(Define::WILL_YOU_EXIT[1], "Do you want to exit the game?");
    EXPECT_STREQ(Define::WILL_YOU_EXIT[2], "您確定要退出遊戲嗎？");
    EXPECT_STREQ(Define::WILL_YOU_EXIT[3], "您确定要退出游戏吗？");
    EXPECT_STREQ(Define::CONNECTION_CHECK_DIALOG[0 * 4 + 1], "Downloading");
    EXPECT_STREQ(Define::CONNECTION_CHECK_DIALOG[1 * 4 + 2], "請在連線良好的環境下進行下載。");
    EXPECT_STREQ(Define::CONFIRMATION_ITEM_NAMES[19 * 4 + 1], "Play Time");
    EXPECT_STREQ(Define::PRESTIGE_DIALOG[6 * 4 + 0], "帰還を実行");
    EXPECT_STREQ(Define::SETTING_QUALITY_BUTTON[2 * 4 + 3], "Low");
    EXPECT_STREQ(Define::MEDAL_GET_PUSH[1], "Collected (num) medals!");
    // Two entries per soldier class, Japanese then English.
    EXPECT_EQ(Define::DATABASE_SOLDER_DESCRIPTIONS.size(), 8u);
}

TEST(DefineTexts, All488EntriesAreValidUtf8) {
    // The tables differ in length, so each is viewed through a span that carries its own size and
    // copies no text. The list is kept by hand: a table missing from it is not checked.
    const std::vector<std::span<const char* const>> tables = {
        Define::CLOSE,
        Define::RANKING_REWARD_ITEM,
        Define::RANKING_DETAILS,
        Define::RANKING_TYPE_NAME,
        Define::RANKING_BUTTON_IN_AGGREGATE_DETAIL,
        Define::RANKING_BUTTON_IN_AGGREGATE,
        Define::RANKING_BUTTON_JOINING,
        Define::RANKING_BUTTON_JOIN,
        Define::RANKING_OVERVIEW,
        Define::RANKING_REWARD_LIST,
        Define::RANKING_EVENT_TITLE,
        Define::RANKING,
        Define::CONNECTION_CHECK_DIALOG,
        Define::WILL_YOU_EXIT,
        Define::MEDAL_GET_PUSH,
        Define::NPC_REVIVED_PUSH,
        Define::MEDAL_UP_DIALOG_BUTTON,
        Define::BEGINNER_ITEM_DIALOG_BUTTON,
        Define::REVIEW_DIALOG_BUTTON,
        Define::DATABASE_SOLDER_DESCRIPTIONS,
        Define::PRESTIGE_DIALOG,
        Define::SWITCH_LANGUAGE_DIALOG,
        Define::DIAMOND_SHORTAGE_DIALOG,
        Define::SETTING_BACKUP_FAILED,
        Define::SETTING_BACKUP_SUCCESS,
        Define::SETTING_BACKUP_LASTTIMEDATE,
        Define::SETTING_BACKUP_SUCCESS_NOTICE,
        Define::SETTING_BACKUP_NOTICE_2,
        Define::SETTING_BACKUP_NOTICE,
        Define::SETTING_BACKUP_CONFIRMATION,
        Define::SETTING_BACKUP_BUTTON,
        Define::SETTING_BACKUP_PROGRESS,
        Define::SETTING_POLICY_BUTTON,
        Define::SETTING_QUALITY_BUTTON,
        Define::ACHIEVEMENT_BUTTON_TITLE,
        Define::BEGINEER_IAP,
        Define::REVIEW_REQUEST,
        Define::PLAY_THANKS,
        Define::SHOP_BONUS_MESSAGES,
        Define::SHOP_PURCHASE_BUTTON_TITLE,
        Define::SHOP_EXCHANGE_BUTTON_TITLE,
        Define::NPC_TO_RETURN,
        Define::NPC_MIA,
        Define::NPC_RETURN,
        Define::NPC_GET_BUTTON_TITLE,
        Define::NPC_ALREADY_ALIVE_DIALOG,
        Define::NPC_REVIVE_DIALOG,
        Define::PLAYER_SKILL_BUTTON_TITLE,
        Define::PLAYER_LEVEL_UP_DESCRIPTION,
        Define::CONFIRMATION_ITEM_NAMES,
        Define::ARTIFACT_GETTER_BUTTON_TITLE,
        Define::ARTIFACT_GETTER_COMPLETED,
        Define::ARTIFACT_GETTER_DESCIRPTION,
        Define::ARTIFACT_GETTER_TITLE,
        Define::ALREADY_WATCH_MOVIE,
        Define::VIDEO_REWARD_NOT_PREPARED,
        Define::VIDEO_REWARD_FAILED,
        Define::GET_BACKGROUND_GOLD,
        Define::GET_GOLD_EFFECT,
        Define::SELECT_WATCH_MOVIE,
        Define::SUPPLY_MESSAGES,
        Define::EFFECT_DESCRIPTION,
        Define::SELECTED_PLAYER_KIND,
        Define::EFFECT,
        Define::SELECTED_PLAYER,
        Define::PLAYER_SELECT_SCENE_BUTTON,
        Define::PLAYER_SELECT_SCENE_DESCRIPTION,
        Define::PLAYER_SELECT_SCENE_TITLE,
        Define::ENTER_NICKNAME_DIALOG,
        Define::ENTER_PLAYER_NICKNAME_DIALOG,
        Define::PLAYER,
    };
    // Guards against an entry being dropped from the list, which would otherwise just shrink the
    // sweep.
    ASSERT_EQ(tables.size(), 71u);
    std::size_t entries = 0;
    for (const auto& table : tables) {
        for (const char* text : table) {
            // Has to come before the encoding check, whose parameter is a std::string; building
            // one from a null pointer is undefined.
            ASSERT_NE(text, nullptr);
            EXPECT_TRUE(isValidUtf8(text)) << text;
            ++entries;
        }
    }
    EXPECT_EQ(entries, 488u);
}

TEST(DefineGlyphs, NumberMapHas68GlyphsAndNamesFramesBySet) {
    EXPECT_EQ(Define::numberMap.size(), 68u);
    EXPECT_EQ(glyphFrame(NUMBER_IMG_BOSS_TIME_COUNT_TEXT, ':'),
              "text/boss_time_count_text/boss_time_count_text_colon.png");
    // Folder and prefix may differ: this set lives in "gold" but its files start with "gold_text".
    EXPECT_EQ(glyphFrame(NUMBER_IMG_GOLD, '5'), "text/gold/gold_text_5.png");
    EXPECT_EQ(glyphFrame(NUMBER_IMG_WAVE_TEXT, '-'), "text/wave_text/wave_text_hyphen.png");
    // Letters carry their case in the name, "l_" for lower and "u_" for upper, so 'k' and 'K'
    // cannot end up with the same frame.
    EXPECT_EQ(Define::numberMap.at('k'), "l_k");
    EXPECT_EQ(Define::numberMap.at('Z'), "u_z");
    EXPECT_EQ(Define::numberMap.at('%'), "percent");
    // Space and comma have no glyph, so passing either to glyphFrame would throw.
    EXPECT_EQ(Define::numberMap.count(' '), 0u);
    EXPECT_EQ(Define::numberMap.count(','), 0u);
}

TEST(DefineTables, SheetsFontsWeightsAndTheBeginnerPack) {
    // The enum value is the index into PLISTS, so the two must keep the same order. Prefix and
    // name are joined with no separator; any slash between them has to be in the table itself.
    const auto& ui = Define::PLISTS[static_cast<int>(Plist::UI)];
    EXPECT_EQ(std::string("lumaform/") + ui.prefix + ui.name + ".plist", "lumaform/ui/ui.plist");
    const auto& thumb = Define::PLISTS[static_cast<int>(Plist::ACHIEVEMENT_THUMB)];
    EXPECT_EQ(std::string(thumb.prefix) + thumb.name, "achivement_thumb/achivement_thumb");
    const auto& tap = Define::PLISTS[static_cast<int>(Plist::TAP)];
    EXPECT_EQ(std::string(tap.prefix) + tap.name, "effect_ui/tap/images");

    // Index 2 is Traditional Chinese here as well, matching the column order of the texts.
    EXPECT_STREQ(Define::ui_font[2], "lumaform/font/sourcehansansTW.otf");
    // The weights add up to 95 and not 100, so a single weight is not a percentage.
    EXPECT_EQ(std::accumulate(Define::SUPPLY_APPEARING_WEIGHT.begin(), Define::SUPPLY_APPEARING_WEIGHT.end(), 0), 95);
    EXPECT_EQ(Define::RELIC_GET_PRICE.back(), 45310);
    // The product id is derived from the configured package id, so it changes with that setting.
    EXPECT_EQ(Define::beginner_item, kvlma::settings::packageId() + ".diamond8");
    EXPECT_FLOAT_EQ(Define::bgShakes[2][2].seconds, 0.033f);
    EXPECT_FLOAT_EQ(Define::enemyShakes[1][1].dy, 2.0f);
}

}  // namespace
