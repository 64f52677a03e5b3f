/*
 * Holds the game's adjustable numbers and its translated texts. The getters start from a constant
 * and add the effects of the owned artifacts at each call, so a newly gained artifact counts from
 * the next call on. The texts are flat arrays that are checked and filled at compile time: row by
 * row, with the languages in a fixed order inside each row. Code that reads them computes the
 * index itself, so the order of rows and columns must not change without its readers. numberMap
 * and beginner_item are the exceptions, built when the program starts.
 */
#include "game/core/Define.h"
#include "game/core/GameHooks.h"

#include <cstddef>

#include "config/Settings.h"

namespace {

// A text table of exactly N entries, none of them missing or empty; checked when the program is
// compiled (every table below is constant-initialised).
template <std::size_t N, std::size_t Given>
consteval std::array<const char*, N> textTable(const char* const (&texts)[Given]) {
    // Also catches a forgotten comma: the compiler joins two neighbouring literals into one, so a
    // row of four arrives as three entries and the count no longer fits.
    static_assert(Given == N, "a text table must hold four entries per row");
    std::array<const char*, N> table{};
    for (std::size_t i = 0; i < N; ++i) {
        // A throw reached during constant evaluation is a compile error, so a bad entry stops the
        // build and nothing is thrown at run time. The null test comes first because the second
        // test reads the text.
        if (texts[i] == nullptr || texts[i][0] == '\0') throw "a text table entry is empty";
        table[i] = texts[i];
    }
    return table;
}

// The artifact kinds that change these constants (PlayerArtifact::ArtifactKind).
constexpr int kStageCountArtifact = 18;
constexpr int kBossTimeArtifact = 19;
constexpr int kNpcReviveTimeArtifact = 21;

// The constant changed by every owned artifact of the id, one addition at a time.
int adjustedByArtifacts(int value, int artifactId) {
    // Without the hook the plain constant holds.
    const auto& owned = GameHooks::ownedArtifacts();
    if (!owned) return value;
    for (const ArtifactEntity& artifact : owned()) {
        // The fraction is cut off after each artifact, not once at the end: 30 with two effects of
        // 0.5 goes 30.5 to 30 twice and stays 30, while the sum would give 31. A negative effect
        // lowers the value: 30 with -1.5 gives 28.
        if (artifact.artifact_id == artifactId) value = static_cast<int>(static_cast<float>(value) + artifact.effect);
    }
    return value;
}

// Gives characters names that can be part of a file or frame name. Upper and lower case get
// different prefixes, so they stay apart even where names are compared without regard to case.
std::map<char, std::string> buildNumberMap() {
    std::map<char, std::string> map;
    for (char c = '0'; c <= '9'; ++c) map[c] = std::string(1, c);
    for (char c = 'a'; c <= 'z'; ++c) map[c] = std::string("l_") + c;
    // The offset from 'A' is carried over to 'a': 'C' is 2 further on and becomes "u_c", while 'c'
    // itself became "l_c" above. This needs the letters to be contiguous, as they are in ASCII.
    for (char c = 'A'; c <= 'Z'; ++c) map[c] = std::string("u_") + static_cast<char>(c - 'A' + 'a');
    // Signs that are awkward in names are spelled out. With 10 digits, 52 letters and these 6
    // signs the map has 68 entries; other characters, the space among them, have none.
    map['.'] = "dot";
    map[':'] = "colon";
    map['/'] = "slash";
    map['%'] = "percent";
    map['+'] = "plus";
    map['-'] = "hyphen";
    return map;
}

}  // namespace

// Being const, the map cannot be read with operator[]; a reader needs find, or at, which throws
// for a character without an entry. It is filled during start-up, so initialisers in other source
// files must not rely on it.
const std::map<char, std::string> Define::numberMap = buildNumberMap();

// Computed anew at each call; a caller that stores the result misses artifacts gained later.
int Define::getStageCount() { return adjustedByArtifacts(STAGE_COUNT, kStageCountArtifact); }

int Define::getBossTime() { return adjustedByArtifacts(BOSS_TIME, kBossTimeArtifact); }

int Define::getNpcReviveTime() { return adjustedByArtifacts(NPC_REVIVE_TIME, kNpcReviveTimeArtifact); }

// packageId runs while the program's globals are being initialised, so it must not depend on a
// global of another source file that is itself set up at start.
const std::string Define::beginner_item = kvlma::settings::packageId() + ".diamond8";

// The columns are Japanese, English, Traditional Chinese and Simplified Chinese, in this order for
// the four-column tables below. The text of row r in column c has the index r * 4 + c, so the
// English text here is at 1.
constinit const Define::TextTable<1> Define::CLOSE = textTable<1 * 4>({
    "閉じる",
    "CLOSE",
    "關閉",
    "关闭",
});

// Row 1 begins at index 4, which puts its English text at 1 * 4 + 1 = 5. Where both Chinese
// scripts write a text alike it is still given twice, because the index leaves no room for a gap.
constinit const Define::TextTable<2> Define::RANKING_REWARD_ITEM = textTable<2 * 4>({
    // row 0
    "ダイヤ",
    "Diamonds",
    "鑽石",
    "钻石",
    // row 1
    "希望の欠片",
    "Fragments of Hope",
    "希望碎片",
    "希望碎片",
});

constinit const Define::TextTable<1> Define::RANKING_DETAILS = textTable<1 * 4>({
    "詳細を見る",
    "Details",
    "細節",
    "细节",
});

// Row 1 counts returns to headquarters, the same event that PRESTIGE_DIALOG announces; the wording
// of the two should stay in step.
constinit const Define::TextTable<2> Define::RANKING_TYPE_NAME = textTable<2 * 4>({
    // row 0
    "タップ数",
    "Taps",
    "點擊數",
    "点击数",
    // row 1
    "本部へ帰還回数",
    "Dismissed",
    "返回總部數",
    "返回总部数",
});

// Each column holds exactly one %s for the time of publication. A translation may move it, as the
// Japanese text does by putting it before the verb, but must not drop it, double it or change its
// type, since the formatting call is the same for the four languages.
constinit const Define::TextTable<1> Define::RANKING_BUTTON_IN_AGGREGATE_DETAIL = textTable<1 * 4>({
    "ランキング集計中\n%s頃公開予定",
    "Scheduled to be released\non %s",
    "將在公佈 %s",
    "将在公布 %s",
});

// The English label is a lone hyphen; an empty text would not pass textTable.
constinit const Define::TextTable<1> Define::RANKING_BUTTON_IN_AGGREGATE = textTable<1 * 4>({
    "集計中",
    "-",
    "聚合",
    "聚合",
});

// Names the state after joining; RANKING_BUTTON_JOIN below is the invitation before it.
constinit const Define::TextTable<1> Define::RANKING_BUTTON_JOINING = textTable<1 * 4>({
    "参加中",
    "Joining",
    "已經參與",
    "已经参与",
});

constinit const Define::TextTable<1> Define::RANKING_BUTTON_JOIN = textTable<1 * 4>({
    "参加",
    "Join",
    "參與",
    "参与",
});

constinit const Define::TextTable<1> Define::RANKING_OVERVIEW = textTable<1 * 4>({
    "開催期間内のランキングです。",
    "It is ranking within the holding period.",
    "它在持有期內排名。",
    "它在持有期内排名。",
});

constinit const Define::TextTable<1> Define::RANKING_REWARD_LIST = textTable<1 * 4>({
    "報酬リスト",
    "Reward List",
    "薪酬列表",
    "薪酬列表",
});

constinit const Define::TextTable<1> Define::RANKING_EVENT_TITLE = textTable<1 * 4>({
    "ランキングイベント",
    "Ranking Event",
    "排名賽",
    "排名赛",
});

constinit const Define::TextTable<1> Define::RANKING = textTable<1 * 4>({
    "ランキング",
    "Ranking",
    "排名",
    "排名",
});

// Row 0 is the short heading and row 1 the message, the same layout as SAVE_DATA_DAMAGED_DIALOG.
constinit const Define::TextTable<2> Define::CONNECTION_CHECK_DIALOG = textTable<2 * 4>({
    // row 0
    "ダウンロード中",
    "Downloading",
    "正在下載",
    "正在下载",
    // row 1
    "通信環境の良い場所でダウンロードしてください。",
    "Please ensure you're downloading from a location with a good connection.",
    "請在連線良好的環境下進行下載。",
    "请在连线良好的环境下进行下载。",
});

constinit const Define::TextTable<1> Define::WILL_YOU_EXIT = textTable<1 * 4>({
    "ゲームを終了しますか？",
    "Do you want to exit the game?",
    "您確定要退出遊戲嗎？",
    "您确定要退出游戏吗？",
});

// The long Japanese and English messages are each written as two neighbouring literals that form
// one entry; a comma between the halves would make nine entries and stop the build. The promise
// that the data has been kept rests on AppSetting::setAside, which renames the file instead of
// deleting it.
constinit const Define::TextTable<2> Define::SAVE_DATA_DAMAGED_DIALOG = textTable<2 * 4>({
    // row 0
    "セーブデータ",
    "Save data",
    "存檔資料",
    "存档数据",
    // row 1
    "セーブデータが壊れていたため、読み込めませんでした。壊れたデータは消さずに保管してあります。"
    "バックアップがあれば、次の画面から復元できます。",
    "Your save data was damaged and could not be loaded. The damaged data has been kept, not deleted. "
    "If you have a backup, you can restore it on the next screen.",
    "存檔資料已損壞，無法讀取。損壞的資料已保留，並未刪除。如有備份，可在下一個畫面中復原。",
    "存档数据已损坏，无法读取。损坏的数据已保留，并未删除。如有备份，可在下一个画面中恢复。",
});

// "(num)" is a plain marker to be replaced by text, not a printf format. It must keep this exact
// spelling in each column, but may stand wherever the sentence needs it.
constinit const Define::TextTable<1> Define::MEDAL_GET_PUSH = textTable<1 * 4>({
    "メダルが(num)枚溜まったようだ！",
    "Collected (num) medals!",
    "好像累積了(num)枚獎章！",
    "好像累积了(num)枚奖章！",
});

// Has no marker, so it fits one returned ally as well as several.
constinit const Define::TextTable<1> Define::NPC_REVIVED_PUSH = textTable<1 * 4>({
    "仲間が戦闘に復帰したぞ！",
    "Allies have returned to the fight!",
    "伙伴回到戰鬥中了！",
    "伙伴回到战斗中了！",
});

// Row 0 confirms and row 1 cancels. BEGINNER_ITEM_DIALOG_BUTTON and REVIEW_DIALOG_BUTTON keep the
// same order.
constinit const Define::TextTable<2> Define::MEDAL_UP_DIALOG_BUTTON = textTable<2 * 4>({
    // row 0
    "獲得する",
    "Acquire",
    "取得",
    "取得",
    // row 1
    "キャンセル",
    "Cancel",
    "中止",
    "中止",
});

// The cancelling texts start at index 4; exchanging the rows would exchange the meaning of the two
// buttons for a reader that goes by index.
constinit const Define::TextTable<2> Define::BEGINNER_ITEM_DIALOG_BUTTON = textTable<2 * 4>({
    // row 0
    "購入する",
    "Buy",
    "購買",
    "购买",
    // row 1
    "キャンセル",
    "Cancel",
    "中止",
    "中止",
});

// The Japanese text of row 1 puts the review off until later, while the other columns simply
// cancel.
constinit const Define::TextTable<2> Define::REVIEW_DIALOG_BUTTON = textTable<2 * 4>({
    // row 0
    "レビューを書く",
    "Write a Review",
    "心得投稿",
    "心得投稿",
    // row 1
    "あとで書く",
    "Cancel",
    "中止",
    "中止",
});

// Differs from the other tables: there are only two languages, Japanese and English, so a class
// takes two entries. The text of class k in column c is at k * 2 + c, which puts the English text
// of class 3 at 7. Using the four-column formula here would show the wrong class or read past the
// end. The classes come in the order of SELECTED_PLAYER_KIND.
constinit const std::array<const char*, 8> Define::DATABASE_SOLDER_DESCRIPTIONS = textTable<8>({
    // class 0
    "全ての能力が平均的な、\nバランスの取れた兵科です。\n特別な補正はありません。",
    "A well-balanced class\nwith average abilities in everything.\nNo special bonus or penalty.",
    // class 1
    "物資の回収を得意とする兵科です。\n敵から獲得するメダルが増えますが、\nタップ攻撃力(DMG)が下がります。",
    "A class that excels at collecting supplies.\nEnemies drop more medals,\nbut your Tap Damage (DMG) is lower.",
    // class 2
    "急所を狙い撃つ兵科です。\nクリティカルのダメージが上がりますが、\n敵から獲得するメダルが減ります。",
    "A class that aims for weak points.\nCritical hits deal more damage,\nbut enemies drop fewer medals.",
    // class 3
    "強力な火器を扱う兵科です。\nタップ攻撃力(DMG)が上がりますが、\nクリティカル発生率が下がります。",
    "A class that wields heavy firepower.\nYour Tap Damage (DMG) is higher,\nbut your Critical Hit Rate is lower.",
});

// The rows follow the dialog from top to bottom: heading, summary, what is lost, what is gained,
// the caption for the number of fragments, the question and the button. Row 2 has to agree with
// what WorldStatePrestige::exit resets: the player level, the skills, the allies and the medals.
// The line breaks are set by hand for each language, so a longer translation needs its own breaks.
constinit const Define::TextTable<7> Define::PRESTIGE_DIALOG = textTable<7 * 4>({
    // row 0
    "本部へ帰還",
    "Dismissed!",
    "返回總部",
    "返回总部",
    // row 1
    "部隊を解散し再出撃。\n希望のかけらを入手します。",
    "Disband and re-start your troops,\nand obtain a Fragment of Hope.",
    "解散部隊後再度出擊。\n將會獲得希望碎片。",
    "解散部队后再度出击。\n将会获得希望碎片。",
    // row 2
    "プレイヤーLVとスキル、仲間、\n所持メダル数をリセットし\nミッション１から再出撃となります",
    "Player LV and skills, allies,\nand possessed medals will be reset,\nand you will start again from Mission 1.",
    "玩家LV與技能、伙伴、\n持有的獎章數將會重置，\n並從任務1重新出擊。",
    "玩家LV与技能、伙伴、\n持有的奖章数将会重置，\n并从任务1重新出击。",
    // row 3
    "ただし報酬として\n特殊アイテム「人類の希望」が入手可能な\n「希望のかけら」を獲得します。",
    "However, as a reward you will obtain\nFragments of Hope, which can be used\nto get the special Hero's Portraits.",
    "但是作為報酬，\n將會獲得可用來取得特殊道具\n「英雄肖像」的「希望碎片」。",
    "但是作为报酬，\n将会获得可用来取得特殊道具\n“英雄肖像”的“希望碎片”。",
    // row 4
    "現在獲得可能な希望のかけらの数",
    "The number of Fragments you will obtain",
    "目前可獲得的希望碎片數量",
    "目前可获得的希望碎片数量",
    // row 5
    "本部へ帰還しますか？",
    "Do you want to be Dismissed?",
    "是否要返回總部？",
    "是否要返回总部？",
    // row 6
    "帰還を実行",
    "Dismissed",
    "返回總部",
    "返回总部",
});

// The message quotes the label of the confirming button, so each translation must match what that
// button says. The Japanese and English texts run over two literals, and the Japanese one is split
// inside a word, so nothing may be put between the halves.
constinit const Define::TextTable<1> Define::SWITCH_LANGUAGE_DIALOG = textTable<1 * 4>({
    "言語を切り替えるため、\n一度アプリを終了します。\nお手数ですが、再度起動してください。\n（「はい」を押すと終了しま"
    "す）",
    "In order to change languages,\nthis application must close.\nPlease reopen it to continue playing.\n(Press 'Yes' "
    "to confirm)",
    "語言已經切換，\n請重新啟動應用程式。\n（點選「是」將會結束遊戲）",
    "语言已经切换，\n请重新启动应用程序。\n（点选“是”将会结束游戏）",
});

// Names no price or missing amount, so the one text serves for purchases of differing cost.
constinit const Define::TextTable<1> Define::DIAMOND_SHORTAGE_DIALOG = textTable<1 * 4>({
    "購入に必要なダイヤが足りません。\nダイヤは課金で購入することもできます。",
    "You do not have enough diamonds\nto purchase this.\nDiamonds can also be bought \nwith real money.",
    "購買時所需的鑽石不足。\n鑽石可經由付費的方式取得。",
    "购买时所需的钻石不足。\n钻石可通过付费的方式取得。",
});

// For this and the other backup texts the Chinese columns repeat the English text. The entries
// cannot be left out: textTable refuses an empty one, and a missing one would break the count.
constinit const Define::TextTable<1> Define::SETTING_BACKUP_FAILED = textTable<1 * 4>({
    "接続エラー\nバックアップに失敗しました",
    "[ERROR]Backup failed",
    "[ERROR]Backup failed",
    "[ERROR]Backup failed",
});

constinit const Define::TextTable<1> Define::SETTING_BACKUP_SUCCESS = textTable<1 * 4>({
    "バックアップが完了しました",
    "Backup completed successfully.",
    "Backup completed successfully.",
    "Backup completed successfully.",
});

// Ends with a space in each column, so that a date can be appended directly; trimming the texts
// would run the two together.
constinit const Define::TextTable<1> Define::SETTING_BACKUP_LASTTIMEDATE = textTable<1 * 4>({
    "前回のバックアップ日時 ",
    "Last Backup Date and Time ",
    "Last Backup Date and Time ",
    "Last Backup Date and Time ",
});

// Only the Japanese text says what the ID and password are for, namely restoring the data; the
// other columns just ask the player to keep them.
constinit const Define::TextTable<1> Define::SETTING_BACKUP_SUCCESS_NOTICE = textTable<1 * 4>({
    "※ID/パスワードはデータ復元時に必要です。\n大切に保管してください",
    "*Keep your ID /password carefully.",
    "*Keep your ID /password carefully.",
    "*Keep your ID /password carefully.",
});

// The Japanese text also gives the consequence: without a new backup the old save data is what
// gets restored. It is one entry made of two literals.
constinit const Define::TextTable<1> Define::SETTING_BACKUP_NOTICE_2 = textTable<1 * 4>({
    "※バックアップデータが古い場合は再度\nバックアップを行ってください。\n行わない場合は、古いセーブデータが復元されま"
    "す。",
    "*Please back up again if backed up\ngame data is outdated.",
    "*Please back up again if backed up\ngame data is outdated.",
    "*Please back up again if backed up\ngame data is outdated.",
});

constinit const Define::TextTable<1> Define::SETTING_BACKUP_NOTICE = textTable<1 * 4>({
    "バックアップを行うと新しい端末で\nセーブデータの復元ができます",
    "You can restore game data in other devices\nby backing up your game data.",
    "You can restore game data in other devices\nby backing up your game data.",
    "You can restore game data in other devices\nby backing up your game data.",
});

constinit const Define::TextTable<1> Define::SETTING_BACKUP_CONFIRMATION = textTable<1 * 4>({
    "セーブデータをバックアップしますか？",
    "Do you want to backup your game data?",
    "Do you want to backup your game data?",
    "Do you want to backup your game data?",
});

constinit const Define::TextTable<1> Define::SETTING_BACKUP_BUTTON = textTable<1 * 4>({
    "データバックアップ",
    "Data Backup",
    "Data Backup",
    "Data Backup",
});

constinit const Define::TextTable<1> Define::SETTING_BACKUP_PROGRESS = textTable<1 * 4>({
    "バックアップ中です…",
    "Backup in progress...",
    "Backup in progress...",
    "Backup in progress...",
});

constinit const Define::TextTable<1> Define::SETTING_POLICY_BUTTON = textTable<1 * 4>({
    "プライバシーポリシー",
    "Privacy Policy",
    "Privacy Policy",
    "Privacy Policy",
});

// Row 0 is the caption and rows 1 and 2 are the two values it can show. In English that is "High"
// at index 5 and "Low" at 9. The Japanese text calls the higher setting the standard one.
constinit const Define::TextTable<3> Define::SETTING_QUALITY_BUTTON = textTable<3 * 4>({
    // row 0
    "エフェクト",
    "QUALITY",
    "QUALITY",
    "QUALITY",
    // row 1
    "標準",
    "High",
    "High",
    "High",
    // row 2
    "低負荷",
    "Low",
    "Low",
    "Low",
});

constinit const Define::TextTable<1> Define::ACHIEVEMENT_BUTTON_TITLE = textTable<1 * 4>({
    "報酬を獲得",
    "Reward",
    "獲得報酬",
    "获得报酬",
});

constinit const Define::TextTable<1> Define::BEGINEER_IAP = textTable<1 * 4>({
    "あなたのKVLライフを応援します！",
    "Acquire diamonds to help out your KVL!",
    "您的KVL將會玩得更開心！",
    "您的KVL将会玩得更开心！",
});

constinit const Define::TextTable<1> Define::REVIEW_REQUEST = textTable<1 * 4>({
    "楽しんでいただけましたら、\n★5のレビューで応援をお願いします！",
    "If you're enjoying it, please\nhelp us out by rating us 5★!",
    "如果您玩得開心，\n請給我們5★評價支持我們！",
    "如果您玩得开心，\n请给我们5★评价支持我们！",
});

constinit const Define::TextTable<1> Define::PLAY_THANKS = textTable<1 * 4>({
    "プレイありがとうございます！",
    "Thank you for playing!",
    "感謝您的遊玩！",
    "感谢您的游玩！",
});

constinit const Define::TextTable<1> Define::SHOP_BONUS_MESSAGES = textTable<1 * 4>({
    "受け取る",
    "Accept",
    "領取",
    "领取",
});

// Shares its Japanese and Chinese texts with row 0 of BEGINNER_ITEM_DIALOG_BUTTON, but the English
// words differ, so neither table can stand in for the other.
constinit const Define::TextTable<1> Define::SHOP_PURCHASE_BUTTON_TITLE = textTable<1 * 4>({
    "購入する",
    "Purchase",
    "購買",
    "购买",
});

constinit const Define::TextTable<1> Define::SHOP_EXCHANGE_BUTTON_TITLE = textTable<1 * 4>({
    "交換する",
    "Exchange",
    "交換",
    "交换",
});

// Reads as a caption for the time still to wait; the time itself is not part of the text.
constinit const Define::TextTable<1> Define::NPC_TO_RETURN = textTable<1 * 4>({
    "復帰まで",
    "To Return",
    "回歸尚需",
    "回归尚需",
});

// The spaces between the English letters are part of the text and widen it on screen, so a search
// for the unspaced word does not find it.
constinit const Define::TextTable<1> Define::NPC_MIA = textTable<1 * 4>({
    "戦闘不能",
    "M I A",
    "無法戰鬥",
    "无法战斗",
});

constinit const Define::TextTable<1> Define::NPC_RETURN = textTable<1 * 4>({
    "戦闘に復帰",
    "Return",
    "回歸戰鬥",
    "回归战斗",
});

constinit const Define::TextTable<1> Define::NPC_GET_BUTTON_TITLE = textTable<1 * 4>({
    "出撃を要請",
    "Sortie",
    "要求出擊",
    "要求出击",
});

// Tells the player that there is nobody to bring back, as opposed to NPC_REVIVE_DIALOG, which
// offers a return for diamonds.
constinit const Define::TextTable<1> Define::NPC_ALREADY_ALIVE_DIALOG = textTable<1 * 4>({
    "仲間たちは、すでに全員が\n前線で戦っています！",
    "Your allies are already \nfighting on the front line!",
    "所有伙伴都已經在前線戰鬥了！",
    "所有伙伴都已经在前线战斗了！",
});

// Two markers are replaced separately, "(num)" by the price and "(name)" by the ally, so a
// translation may change their order. The name follows a line break in each column, which leaves a
// long one more room.
constinit const Define::TextTable<1> Define::NPC_REVIVE_DIALOG = textTable<1 * 4>({
    "ダイヤを(num)個消費して、\n(name)を\n今すぐ復帰させますか？",
    "Use (num) Diamond(s)\nto bring back\n(name) immediately?",
    "是否使用(num)個鑽石\n讓(name)\n立刻回歸戰場？",
    "是否使用(num)个钻石\n让(name)\n立刻回归战场？",
});

constinit const Define::TextTable<1> Define::PLAYER_SKILL_BUTTON_TITLE = textTable<1 * 4>({
    "スキル獲得",
    "Acquire",
    "取得技能",
    "取得技能",
});

// The Japanese and English texts take two lines and the Chinese ones a single line, so the height
// of the text depends on the language.
constinit const Define::TextTable<1> Define::PLAYER_LEVEL_UP_DESCRIPTION = textTable<1 * 4>({
    "プレイヤーのタップ攻撃力(DMG)\nを上昇させます",
    "Level up to increase\nTap Damage (DMG).",
    "提升玩家點擊時的攻擊力(DMG)",
    "提升玩家点击时的攻击力(DMG)",
});

// Rows 0 to 6 name current values, rows 7 to 13 the best values reached, and rows 14 and 15
// running totals. Rows 7, 8, 9 and 11 correspond to the records that
// WorldStatePrestige::registRecode stores. A row inserted in the middle shifts the later ones: the
// English text of row 12 is at 12 * 4 + 1 = 49 and would move to 53.
constinit const Define::TextTable<20> Define::CONFIRMATION_ITEM_NAMES = textTable<20 * 4>({
    // row 0
    "プレイヤーLV",
    "Player LV",
    "玩家LV",
    "玩家LV",
    // row 1
    "合計ATK LV",
    "Total ATK LV",
    "總和ATK LV",
    "总和ATK LV",
    // row 2
    "合計ARMOR LV",
    "Total ARMOR LV",
    "總和ARMOR LV",
    "总和ARMOR LV",
    // row 3
    "メダル",
    "Medals",
    "獎章",
    "奖章",
    // row 4
    "ダイヤ",
    "Diamonds",
    "鑽石",
    "钻石",
    // row 5
    "希望の欠片",
    "Fragments of Hope",
    "希望碎片",
    "希望碎片",
    // row 6
    "クリティカル発生率",
    "Critical Hit Rate",
    "爆擊發生率",
    "爆击发生率",
    // row 7
    "最高プレイヤーLV",
    "Highest Player LV",
    "玩家最高LV",
    "玩家最高LV",
    // row 8
    "最高合計ATK LV",
    "Highest Total ATK LV",
    "最高總和ATK LV",
    "最高总和ATK LV",
    // row 9
    "最高合計ARMOR LV",
    "Highest ARMOR LV",
    "最高ARMOR LV",
    "最高ARMOR LV",
    // row 10
    "最高獲得メダル数",
    "Highest Number of Medals",
    "獲得最多獎章量",
    "获得最多奖章量",
    // row 11
    "最高到達ミッション",
    "Highest Mission Reached",
    "完成最上級任務",
    "完成最上级任务",
    // row 12
    "最高DMG",
    "Highest DMG",
    "DMG最大值",
    "DMG最大值",
    // row 13
    "最高ATK",
    "Highest ATK",
    "ATK最大值",
    "ATK最大值",
    // row 14
    "累計タップ数",
    "Total Taps",
    "累計點擊數",
    "累计点击数",
    // row 15
    "累計討伐数",
    "Total Enemies Defeated",
    "累計討伐數",
    "累计讨伐数",
    // row 16
    "本部へ帰還",
    "Dismissed!",
    "返回總部",
    "返回总部",
    // row 17
    "輸送ヘリ",
    "Transport Helicopter",
    "運輸直升機",
    "运输直升机",
    // row 18
    "人類の希望",
    "Portraits",
    "英雄肖像",
    "英雄肖像",
    // row 19
    "プレイ時間",
    "Play Time",
    "遊玩時間",
    "游玩时间",
});

// Has the same four texts as row 0 of MEDAL_UP_DIALOG_BUTTON, but in a table of its own, so that
// either can be reworded alone.
constinit const Define::TextTable<1> Define::ARTIFACT_GETTER_BUTTON_TITLE = textTable<1 * 4>({
    "獲得する",
    "Acquire",
    "取得",
    "取得",
});

constinit const Define::TextTable<1> Define::ARTIFACT_GETTER_COMPLETED = textTable<1 * 4>({
    "すべての人類の希望が､\n今ここに揃った！",
    "C O M P L E T E !",
    "所有英雄肖像都到齊了！",
    "所有英雄肖像都到齐了！",
});

// Names both the currency and what it buys; the terms match row 3 of PRESTIGE_DIALOG, where the
// fragments are promised.
constinit const Define::TextTable<1> Define::ARTIFACT_GETTER_DESCIRPTION = textTable<1 * 4>({
    "希望のかけらを消費して､\n｢人類の希望｣を獲得します。",
    "Use Fragments of Hope\nto get a new Hero's Portrait.",
    "使用希望碎片，獲得「英雄肖像」。",
    "使用希望碎片，获得“英雄肖像”。",
});

constinit const Define::TextTable<1> Define::ARTIFACT_GETTER_TITLE = textTable<1 * 4>({
    "人類の希望を獲得",
    "Get a new Hero's Portrait!",
    "獲得英雄肖像",
    "获得英雄肖像",
});

// The bonus of 20% is written into the text, here and in GET_GOLD_EFFECT and SELECT_WATCH_MOVIE.
// None of them has a marker for it, so a different bonus means editing the three tables in their
// languages.
constinit const Define::TextTable<1> Define::ALREADY_WATCH_MOVIE = textTable<1 * 4>({
    "獲得メダル20%UP発動中",
    "The increased medal effect is still active.",
    "獎章獲得量提升20%效果持續中",
    "奖章获得量提升20%效果持续中",
});

// For a video that is not ready yet, where waiting helps; VIDEO_REWARD_FAILED is for one that was
// not played to its end.
constinit const Define::TextTable<1> Define::VIDEO_REWARD_NOT_PREPARED = textTable<1 * 4>({
    "動画の準備が完了するまで\nもう少しお待ちください。",
    "Please wait a moment until \nthe video is ready.",
    "正在準備播放影片，請稍候。",
    "正在准备播放影片，请稍候。",
});

constinit const Define::TextTable<1> Define::VIDEO_REWARD_FAILED = textTable<1 * 4>({
    "動画を最後まで再生できませんでした。",
    "Couldn't finish video playback.",
    "影片無法播放至最後。",
    "影片无法播放至最后。",
});

// The English text begins in lower case because it reads as the rest of a sentence started
// elsewhere.
constinit const Define::TextTable<1> Define::GET_BACKGROUND_GOLD = textTable<1 * 4>({
    "戦線への復帰を祝して",
    "to celebrate your return to the front!",
    "慶祝回歸戰線",
    "庆祝回归战线",
});

constinit const Define::TextTable<1> Define::GET_GOLD_EFFECT = textTable<1 * 4>({
    "獲得メダル20%UP中！",
    "Medals +20%!",
    "獎章獲得量提升20%！",
    "奖章获得量提升20%！",
});

// Fixes the duration of four hours in the text besides the bonus, so both must agree with the
// effect that is really granted.
constinit const Define::TextTable<1> Define::SELECT_WATCH_MOVIE = textTable<1 * 4>({
    "短い動画を観て\n獲得メダル数を20%UP！\n(4時間有効)",
    "Watch a short video to increase\nthe amount of medals you get by 20%! \n(Valid for 4 hours.)",
    "觀看短篇影片，獎章的獲得量\n將會提升20%！（4小時內有效）",
    "观看短篇影片，奖章的获得量\n将会提升20%！（4小时内有效）",
});

// Rows 0 to 6 announce one activated skill each. Rows 7 and 8 belong together, medals dropped and
// medals offered for a video, and rows 9 and 10 do the same for diamonds; only these four contain
// "(num)". Row 11 is a spoken line without a reward. The English offer for diamonds is at 10 * 4 +
// 1 = 41.
constinit const Define::TextTable<12> Define::SUPPLY_MESSAGES = textTable<12 * 4>({
    // row 0
    "スキル【ビークル支援】が発動！\n敵全体に大ダメージ！",
    "\"Vehicle Support!\" skill activated!\nHuge damage to all enemies!",
    "發動技能【車輛支援】！\n給予全體敵人大損傷！",
    "发动技能“车辆支援”！\n给予全体敌人大损伤！",
    // row 1
    "スキル【連続攻撃】が発動！\n一定時間､自動攻撃を行います！",
    "\"Trigger Happy!\" skill activated!\nYou will attack automatically\nfor a certain amount of time!",
    "發動技能【連續攻擊】！\n在一定時間內進行自動攻擊！",
    "发动技能“连续攻击”！\n在一定时间内进行自动攻击！",
    // row 2
    "スキル【部隊指揮】が発動！\n一定時間､クリティカル発生率がUP！",
    "\"Tactics!\" skill activated!\nYour critical hit rate will be increased\nfor a certain amount of time!",
    "發動技能【部隊指揮】！\n在一定時間內提升爆擊率！",
    "发动技能“部队指挥”！\n在一定时间内提升爆击率！",
    // row 3
    "スキル【総攻撃】が発動！\n一定時間､仲間の攻撃頻度がUP！",
    "\"Volley!\" skill activated!\nAllies' attack frequency has been increased\nfor a certain amount of time!",
    "發動技能【總攻擊】！\n在一定時間內提升伙伴攻擊頻率！",
    "发动技能“总攻击”！\n在一定时间内提升伙伴攻击频率！",
    // row 4
    "スキル【強化弾】が発動！\n一定時間､プレイヤー攻撃力(DMG)がUP！",
    "\"Enhance!\" skill activated!\nPlayer DMG will be increased\nfor a certain amount of time!",
    "發動技能【強化彈】！\n在一定時間內提升玩家攻擊力(DMG)！",
    "发动技能“强化弹”！\n在一定时间内提升玩家攻击力(DMG)！",
    // row 5
    "スキル【稼ぎ時】が発動！\n一定時間､タップするごとにメダルが発生！",
    "\"Let's Party!\" skill activated!\nTapping will generate medals\nfor a certain amount of time!",
    "發動技能【獎章生成】！\n在一定時間內點擊時將會生成獎章！",
    "发动技能“奖章生成”！\n在一定时间内点击时将会生成奖章！",
    // row 6
    "スキル【回復】が発動！\n仲間全員のHPが全回復します！",
    "\"Medic!\" skill activated!\nAll allies have had\ntheir HP restored!",
    "發動技能【回復】！\n回復全體伙伴的所有HP！",
    "发动技能“回复”！\n回复全体伙伴的所有HP！",
    // row 7
    "メダル (num) 枚が投下！",
    "(num) medals dropped!",
    "投入獎章 (num) 枚！",
    "投入奖章 (num) 枚！",
    // row 8
    "短い動画を観て、\nメダル (num) 枚を獲得しますか？",
    "Do you want to watch a video \nto acquire (num) medals?",
    "是否要觀看影片，\n來獲得獎章 (num) 枚呢？",
    "是否要观看影片，\n来获得 (num) 枚奖章呢？",
    // row 9
    "ダイヤ (num) 個が投下！",
    "(num) diamonds dropped!",
    "投入鑽石 (num) 顆！",
    "投入钻石 (num) 颗！",
    // row 10
    "短い動画を観て、\nダイヤ (num) 個を獲得しますか？",
    "Do you want to watch a video \nto acquire (num) diamonds?",
    "是否要觀看影片，\n來獲得鑽石 (num) 顆呢？",
    "是否要观看影片，\n来获得 (num) 颗钻石呢？",
    // row 11
    "奇跡を起こすつもりなら\n手を貸します！",
    "\"I'll lend you a hand to cause a miracle!\"",
    "「想製造奇蹟的話就助你一臂之力！」",
    "“想制造奇迹的话就助你一臂之力！”",
});

// One row per class, in the order of SELECTED_PLAYER_KIND: row 1 trades tap damage for medals, row
// 2 medals for critical damage and row 3 critical rate for tap damage. These are short forms of
// DATABASE_SOLDER_DESCRIPTIONS and have to change together with it.
constinit const Define::TextTable<4> Define::EFFECT_DESCRIPTION = textTable<4 * 4>({
    // row 0
    "特別な補正はありません",
    "No special effect",
    "沒有特別的效果",
    "没有特别的效果",
    // row 1
    "獲得メダルUP\nタップ攻撃力(DMG)DOWN",
    "Medals UP\nTap Damage (DMG) DOWN",
    "獎章獲得量提升\n點擊攻擊力(DMG)下降",
    "奖章获得量提升\n点击攻击力(DMG)下降",
    // row 2
    "クリティカルダメージUP\n獲得メダルDOWN",
    "Critical Damage UP\nMedals DOWN",
    "爆擊傷害提升\n獎章獲得量下降",
    "爆击伤害提升\n奖章获得量下降",
    // row 3
    "タップ攻撃力(DMG)UP\nクリティカル発生率DOWN",
    "Tap Damage (DMG) UP\nCritical Hit Rate DOWN",
    "點擊攻擊力(DMG)提升\n爆擊發生率下降",
    "点击攻击力(DMG)提升\n爆击发生率下降",
});

// The row is the class number, which also selects the row in EFFECT_DESCRIPTION. Reordering one
// table alone would show a class with the effects of another.
constinit const Define::TextTable<4> Define::SELECTED_PLAYER_KIND = textTable<4 * 4>({
    // row 0
    "歩兵",
    "Infantry",
    "步兵",
    "步兵",
    // row 1
    "補給兵",
    "Supplier",
    "補給兵",
    "补给兵",
    // row 2
    "狙撃兵",
    "Sniper",
    "狙擊兵",
    "狙击兵",
    // row 3
    "重装兵",
    "Heavy Gunner",
    "重裝兵",
    "重装兵",
});

constinit const Define::TextTable<1> Define::EFFECT = textTable<1 * 4>({
    "効果",
    "EFFECT",
    "效果",
    "效果",
});

constinit const Define::TextTable<1> Define::SELECTED_PLAYER = textTable<1 * 4>({
    "兵科",
    "CLASS",
    "CLASS",
    "CLASS",
});

// The English label equals that of NPC_GET_BUTTON_TITLE, but the Japanese one speaks of going out
// with the chosen class, so the tables are not interchangeable.
constinit const Define::TextTable<1> Define::PLAYER_SELECT_SCENE_BUTTON = textTable<1 * 4>({
    "この兵科で出撃",
    "Sortie",
    "出擊",
    "出击",
});

constinit const Define::TextTable<1> Define::PLAYER_SELECT_SCENE_DESCRIPTION = textTable<1 * 4>({
    "兵科を選んで下さい。",
    "Please choose CLASS.",
    "請選擇CLASS",
    "请选择CLASS",
});

// Differs from SELECTED_PLAYER only in Japanese, where the heading speaks of choosing a class and
// not just of the class.
constinit const Define::TextTable<1> Define::PLAYER_SELECT_SCENE_TITLE = textTable<1 * 4>({
    "兵科選択",
    "CLASS",
    "CLASS",
    "CLASS",
});

constinit const Define::TextTable<1> Define::ENTER_NICKNAME_DIALOG = textTable<1 * 4>({
    "ニックネームを入力してください。",
    "Please enter the nickname.",
    "請輸入暱稱。",
    "请输入昵称。",
});

// Differs from ENTER_NICKNAME_DIALOG only in English, "your" in place of "the"; a mix-up of the
// two goes unnoticed in the other languages.
constinit const Define::TextTable<1> Define::ENTER_PLAYER_NICKNAME_DIALOG = textTable<1 * 4>({
    "ニックネームを入力してください。",
    "Please enter your nickname.",
    "請輸入暱稱。",
    "请输入昵称。",
});

constinit const Define::TextTable<1> Define::PLAYER = textTable<1 * 4>({
    "プレイヤー",
    "Player",
    "玩家",
    "玩家",
});
