#include "tools/masterdata/Generator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/masterdata/Csv.h"
#include "tools/masterdata/Schema.h"

namespace masterdata {
namespace {

// ---------------------------------------------------------------------------------------------
// Writing

using Cells = std::map<std::string, std::string>;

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
        std::ofstream out(folder / (schema_.name + ".csv"), std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot write " + (folder / (schema_.name + ".csv")).string());
        for (std::size_t i = 0; i < schema_.columns.size(); ++i) out << (i ? "," : "") << schema_.columns[i].name;
        out << "\n";
        for (const auto& row : rows_) {
            for (std::size_t i = 0; i < schema_.columns.size(); ++i) {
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
    std::string text = buffer;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    if (text == "-0") text = "0";
    return text;
}

// A big amount as mantissa and power of ten: below a million the whole number itself (at least
// `minimum`), above it a mantissa in [1, 10) with four decimals.
struct Amount {
    std::string mantissa;
    int exponent = 0;
};

Amount amountOfLog(double log10Value, long long minimum = 1) {
    if (log10Value < 6.0) {
        const long long v = std::max<long long>(minimum, std::llround(std::pow(10.0, log10Value)));
        return {str(v), 0};
    }
    int exponent = static_cast<int>(std::floor(log10Value));
    double mantissa = std::round(std::pow(10.0, log10Value - exponent) * 10000.0) / 10000.0;
    if (mantissa >= 10.0) {
        mantissa /= 10.0;
        ++exponent;
    }
    return {real(mantissa), exponent};
}

void putAmount(Cells& cells, const std::string& column, const Amount& amount) {
    cells[column] = amount.mantissa;
    cells[column + "_exponential"] = str(amount.exponent);
}

// The decimal digits of an amount, as the game decodes it (mantissa * 10^6 truncated, times
// 10^exponent, divided by 10^6).
std::string digitsOf(const Amount& amount) {
    const long long scaled = static_cast<long long>(std::stod(amount.mantissa) * 1000000.0);
    std::string digits = str(scaled) + std::string(amount.exponent, '0');
    if (digits.size() <= 6) return "0";
    digits.resize(digits.size() - 6);
    return digits;
}

// The short form the game shows (1.23k, 4.50M, 1.00aa ...).
std::string symbolOf(const std::string& digits) {
    static const std::vector<std::string> units = [] {
        std::vector<std::string> u{"k", "M", "G", "T"};
        for (char c = 'a'; c <= 'z'; ++c) u.push_back(std::string(2, c));
        for (char c = 'A'; c <= 'Z'; ++c) u.push_back(std::string(2, c));
        for (int d = 1; d <= 6; ++d)
            for (char c = 'A'; c <= 'Z'; ++c) u.push_back(std::string(1, c) + char('0' + d));
        return u;
    }();
    if (digits.size() < 4) return digits;
    const std::size_t unit = std::min<std::size_t>((digits.size() - 1) / 3 - 1, units.size() - 1);
    const std::size_t lead = digits.size() - 3 * (unit + 1);
    return digits.substr(0, lead) + "." + digits.substr(lead, 2) + units[unit];
}

// Log10 of a two-phase curve after `steps` steps.
double twoPhase(int steps, double early, double late, int knee) {
    const int a = std::min(steps, knee);
    const int b = std::max(steps - knee, 0);
    return a * std::log10(early) + b * std::log10(late);
}

struct Texts {
    std::string ja, en, tw, cn;
};

void putTexts(Cells& cells, const std::string& base, const Texts& t) {
    cells[base] = t.ja;
    cells[base + "_en"] = t.en;
    cells[base + "_tw"] = t.tw;
    cells[base + "_cn"] = t.cn;
}

std::string roman(int n) {
    static const char* numerals[] = {"",   "I",   "II",   "III", "IV", "V",   "VI",   "VII",   "VIII", "IX", "X",
                                     "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII", "XVIII", "XIX",  "XX"};
    return n >= 1 && n <= 20 ? numerals[n] : str(n);
}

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
    const char* ja;
    const char* en;
    const char* descriptionJa;
    const char* descriptionEn;
    bool flying;
};

struct Theme {
    Texts place;
    std::array<EnemyKind, 4> enemies;  // three ordinary enemies, then the boss
};

const std::array<Theme, 10>& themes() {
    static const std::array<Theme, 10> list{{
        {{"はじまりの平原", "Plains of Dawn", "起始平原", "起始平原"},
         {{{"スライム", "Slime", "平原のどこにでもいる\\nぷるぷるした魔物。",
            "A wobbly creature found\\nall over the plains.", false},
           {"角ウサギ", "Horned Rabbit", "鋭い角で突進してくる。\\n見た目にだまされるな。",
            "Charges with its sharp horn.\\nDon't be fooled by its looks.", false},
           {"ゴブリン", "Goblin", "群れで旅人を襲う\\n小鬼の兵士。", "A small raider that\\nhunts travellers in packs.",
            false},
           {"ゴブリンキング", "Goblin King", "ゴブリンたちを束ねる王。\\n巨大な棍棒を振り回す。",
            "Ruler of the goblins.\\nSwings a giant club.", false}}}},
        {{"ささやきの森", "Whispering Forest", "低語森林", "低语森林"},
         {{{"キラービー", "Killer Bee", "毒針を持つ巨大な蜂。\\n羽音が聞こえたら要注意。",
            "A giant bee with a venomous sting.\\nBeware of its buzz.", true},
           {"森の狼", "Forest Wolf", "木々の間を素早く駆ける\\n灰色の狼。",
            "A grey wolf that darts\\nbetween the trees.", false},
           {"トレント", "Treant", "歩く古木。\\n枝を鞭のように振るう。",
            "A walking old tree that\\nlashes out with its branches.", false},
           {"古代樹の守人", "Ancient Tree Warden", "森の最奥を守る巨木の化身。",
            "The giant guardian of\\nthe deepest forest.", false}}}},
        {{"灼熱の砂漠", "Scorching Desert", "灼熱沙漠", "灼热沙漠"},
         {{{"サソリ兵", "Scorpion Soldier", "硬い甲殻に覆われた\\n砂漠の兵士。",
            "A desert soldier covered\\nin a hard shell.", false},
           {"サンドワーム", "Sandworm", "砂の中から突然現れる\\n巨大な虫。",
            "A huge worm that bursts\\nout of the sand.", false},
           {"ミイラ", "Mummy", "古代の墓から甦った戦士。", "An ancient warrior risen\\nfrom its tomb.", false},
           {"砂漠の王", "Desert Pharaoh", "砂に沈んだ王国の\\n不死の王。",
            "The undying king of a\\nkingdom lost to the sands.", false}}}},
        {{"白銀の雪原", "Silver Snowfield", "白銀雪原", "白银雪原"},
         {{{"雪だるま兵", "Snowman Trooper", "雪玉を投げつけてくる\\n雪の兵隊。",
            "A snowy soldier that\\nhurls snowballs.", false},
           {"アイスバット", "Ice Bat", "凍てつく息を吐く\\n氷のコウモリ。", "An icy bat with\\na freezing breath.",
            true},
           {"イエティ", "Yeti", "雪山に棲む白い巨人。", "A white giant of\\nthe snowy peaks.", false},
           {"氷の女帝", "Ice Empress", "永遠の冬をもたらす\\n氷の支配者。",
            "The frozen ruler who\\nbrings an endless winter.", false}}}},
        {{"廃墟の都", "Ruined Capital", "廢墟之都", "废墟之都"},
         {{{"錆びた機兵", "Rusty Automaton", "主を失ってなお\\n動き続ける機械兵。",
            "A machine soldier still\\nmarching without a master.", false},
           {"暴走ドローン", "Rogue Drone", "制御を失った偵察機。\\n小型の砲を撃ってくる。",
            "A scout drone out of control.\\nFires a small cannon.", true},
           {"ガーゴイル", "Gargoyle", "廃墟の屋根から\\n飛びかかる石像の魔物。",
            "A stone fiend that leaps\\nfrom the ruined roofs.", true},
           {"鉄の巨人", "Iron Colossus", "都を滅ぼした\\n鋼鉄の巨人。", "The steel giant that\\ndestroyed the capital.",
            false}}}},
        {{"紅蓮の火山", "Crimson Volcano", "紅蓮火山", "红莲火山"},
         {{{"火トカゲ", "Fire Lizard", "炎をまとった\\n小さなトカゲ。", "A small lizard\\nwreathed in flames.", false},
           {"溶岩ゴーレム", "Lava Golem", "溶岩でできた\\n動く岩の塊。", "A walking mass of\\nmolten rock.", false},
           {"炎の精霊", "Flame Spirit", "火口を漂う\\n気まぐれな精霊。", "A fickle spirit drifting\\nover the crater.",
            true},
           {"炎竜", "Flame Dragon", "火山の主。\\nその息は岩をも溶かす。",
            "Lord of the volcano.\\nIts breath melts stone.", true}}}},
        {{"よどみの沼地", "Stagnant Marsh", "淤塞沼澤", "淤塞沼泽"},
         {{{"毒ガエル", "Poison Frog", "毒液を吐く\\n色鮮やかなカエル。", "A bright frog that\\nspits poison.", false},
           {"リザードマン", "Lizardman", "沼に潜む\\n槍使いの戦士。", "A spear fighter lurking\\nin the marsh.", false},
           {"マッドハンド", "Mud Hand", "泥の中から伸びる\\n無数の手。", "Countless hands reaching\\nout of the mud.",
            false},
           {"沼の大ヒドラ", "Great Marsh Hydra", "九つの首を持つ\\n沼の支配者。",
            "The nine-headed\\nruler of the marsh.", false}}}},
        {{"嵐の海岸", "Stormy Coast", "暴風海岸", "暴风海岸"},
         {{{"大ガニ", "Giant Crab", "岩をも砕く\\n巨大なハサミを持つ。", "Its huge claws\\ncan crush rocks.", false},
           {"半魚人", "Merman", "三叉の槍を操る\\n海の戦士。", "A sea warrior wielding\\na trident.", false},
           {"海賊の亡霊", "Pirate Ghost", "沈没船から現れる\\n海賊の怨霊。",
            "The vengeful spirit of a\\npirate from a sunken ship.", true},
           {"クラーケン", "Kraken", "船を丸ごと沈める\\n伝説の大ダコ。",
            "The legendary octopus that\\nsinks whole ships.", false}}}},
        {{"天空の浮島", "Floating Sky Isles", "天空浮島", "天空浮岛"},
         {{{"ハーピー", "Harpy", "鋭い爪で\\n空から襲いかかる。", "Swoops from the sky\\nwith sharp talons.", true},
           {"雷の鳥", "Thunderbird", "羽ばたくたびに\\n雷を落とす巨鳥。",
            "A great bird whose wings\\ncall down lightning.", true},
           {"浮遊眼", "Floating Eye", "すべてを見通す\\n宙に浮かぶ目玉。", "A floating eye that\\nsees everything.",
            true},
           {"天空の騎士", "Sky Knight", "浮島を守る\\n天空の騎士団長。", "Captain of the knights\\nguarding the isles.",
            true}}}},
        {{"魔王の城", "Demon Lord's Citadel", "魔王之城", "魔王之城"},
         {{{"骸骨兵", "Skeleton Soldier", "魔王に仕える\\n不死の兵士。", "An undead soldier\\nserving the Demon Lord.",
            false},
           {"闇の魔導士", "Dark Mage", "禁じられた魔法を\\n操る魔導士。", "A mage who wields\\nforbidden magic.",
            false},
           {"デーモン", "Demon", "魔界から呼び出された\\n上級悪魔。", "A greater demon summoned\\nfrom the abyss.",
            true},
           {"魔王", "Demon Lord", "すべての魔物を統べる王。\\n人類最大の敵。",
            "King of all monsters.\\nHumanity's greatest foe.", false}}}},
    }};
    return list;
}

constexpr int kBonusEnemyId = 41;

int enemyId(int theme, int slot) { return (theme - 1) * 4 + slot; }  // slot 1-3 ordinary, 4 boss

// Groups of a theme: 1-6 ordinary, 7 boss, 8 grand boss (the tenth level of a world), 9 bonus.
int groupId(int theme, int slot) { return (theme - 1) * 10 + slot; }

// Bullets: 101-104 enemy shots, 201-210 hero shots, 5001 on the area attack of player skill 1.
constexpr int kEnemyMelee = 101, kEnemyArrow = 102, kEnemyMagic = 103, kEnemyArea = 104;

// ---------------------------------------------------------------------------------------------
// Heroes

struct Hero {
    Texts name;
    int attackType;  // 1 close, 2 ranged, 3 area
    double interval;
    int bulletDelay;
    float x, y;
    const char* sound;  // fire/hit sound family
};

const std::array<Hero, 10>& heroes() {
    static const std::array<Hero, 10> list{{
        {{"剣士アレン", "Allen the Swordsman", "劍士亞倫", "剑士亚伦"}, 1, 1.0, 250, 150, 260, "slash"},
        {{"弓兵リナ", "Lina the Archer", "弓兵莉娜", "弓兵莉娜"}, 2, 1.2, 350, 390, 260, "arrow"},
        {{"槍兵ガルド", "Gard the Lancer", "槍兵加爾德", "枪兵加尔德"}, 1, 1.1, 300, 80, 310, "slash"},
        {{"魔導士ミラ", "Mira the Mage", "魔導士米拉", "魔导士米拉"}, 2, 1.5, 450, 460, 310, "magic"},
        {{"砲兵ボルク", "Bork the Gunner", "砲兵博爾克", "炮兵博尔克"}, 3, 2.0, 500, 200, 340, "blast"},
        {{"忍者カゲ", "Kage the Ninja", "忍者影", "忍者影"}, 1, 0.8, 200, 330, 340, "slash"},
        {{"騎士セシル", "Cecil the Knight", "騎士塞西爾", "骑士塞西尔"}, 1, 1.3, 300, 60, 210, "slash"},
        {{"狙撃手ノア", "Noah the Sniper", "狙擊手諾亞", "狙击手诺亚"}, 2, 1.8, 600, 480, 210, "gun"},
        {{"賢者エルド", "Eld the Sage", "賢者艾爾德", "贤者艾尔德"}, 3, 2.0, 550, 150, 180, "magic"},
        {{"竜騎士ヴァルト", "Valt the Dragoon", "龍騎士瓦爾特", "龙骑士瓦尔特"}, 2, 1.2, 350, 390, 180, "blast"},
    }};
    return list;
}

// Passive skill kinds (1-6) with their names and the text of their effect.
struct PassiveKind {
    Texts name;
    Texts effect;  // "(v)" stands for the effect value
};

const std::array<PassiveKind, 6>& passiveKinds() {
    static const std::array<PassiveKind, 6> list{{
        {{"連携攻撃", "Teamwork", "連攜攻擊", "连携攻击"},
         {"タップ攻撃力に仲間全体の\nDPSの(v)を加算する", "Adds (v) of all allies' DPS\nto your tap damage",
          "點擊攻擊力增加全體伙伴DPS的(v)", "点击攻击力增加全体伙伴DPS的(v)"}},
        {{"急所狙い", "Vital Strike", "要害攻擊", "要害攻击"},
         {"クリティカルダメージが(v)アップ", "Critical damage +(v)", "爆擊傷害提升(v)", "爆击伤害提升(v)"}},
        {{"戦利品回収", "Scavenger", "戰利品回收", "战利品回收"},
         {"獲得メダルが(v)アップ", "Medals gained +(v)", "獲得獎章提升(v)", "获得奖章提升(v)"}},
        {{"鋭い眼光", "Keen Eye", "銳利眼光", "锐利眼光"},
         {"クリティカル発生率が(v)アップ", "Critical chance +(v)", "爆擊率提升(v)", "爆击率提升(v)"}},
        {{"士気高揚", "Morale Boost", "士氣高揚", "士气高扬"},
         {"仲間全体のDPSが(v)アップ", "All allies' DPS +(v)", "全體伙伴DPS提升(v)", "全体伙伴DPS提升(v)"}},
        {{"ボスキラー", "Boss Slayer", "首領殺手", "首领杀手"},
         {"ボス戦のタップ攻撃力が(v)アップ", "Tap damage against bosses +(v)", "首領戰點擊攻擊力提升(v)",
          "首领战点击攻击力提升(v)"}},
    }};
    return list;
}

std::string replaceValue(std::string text, const std::string& value) {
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
    explicit DataSet(const GrowthCurves& c) : c_(c) {}

    void write(const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        for (auto* w : {&levels_, &worlds_, &groups_, &contents_, &enemys_, &npcs_, &npcLevels_, &npcHps_, &npcSkills_,
                        &players_, &classes_, &playerSkills_, &achievements_, &artifacts_, &bullets_, &sounds_,
                        &tutorials_, &help_, &items_}) {
            w->write(folder);
        }
    }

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
    int levelCount() const { return c_.worlds * 10; }

    double hpLog(int level) const {
        return std::log10(c_.enemyHp) + twoPhase(level - 1, c_.enemyHpEarly, c_.enemyHpLate, c_.enemyHpKnee);
    }
    double goldLog(int level) const { return std::max(0.0, hpLog(level) + std::log10(c_.goldShare)); }
    double playerPriceLog(int level) const {
        return std::log10(c_.playerPrice) +
               twoPhase(level - 1, c_.playerPriceEarly, c_.playerPriceLate, c_.playerPriceKnee);
    }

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
            const Hero& h = heroes()[n - 1];
            bullet(200 + n, h.attackType == 3 ? 1 : 0, h.sound, h.attackType == 1 ? 1400 : 1000);
        }
        for (int level = 1; level <= kAreaSkillLevels; ++level) bullet(5000 + level, 1, "blast", 800);
    }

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
            const Theme& theme = themes()[t - 1];
            for (int slot = 1; slot <= 4; ++slot) {
                const EnemyKind& kind = theme.enemies[slot - 1];
                const bool boss = slot == 4;
                const std::string orbit = boss          ? "orbit_enemy/enemy_boss.csb"
                                          : kind.flying ? "orbit_enemy/enemy_fly.csb"
                                                        : "orbit_enemy/enemy_ground.csb";
                const int bullet = boss ? kEnemyArea : ordinaryBullets[(slot - 1 + t) % 3];
                const double interval = boss ? 3.0 : 2.0 + 0.5 * ((slot + t) % 4);
                enemyRow(enemyId(t, slot), kind, bullet, boss ? 600 : 300 + 100 * slot, interval, orbit,
                         boss ? "se/boss_die.wav" : "se/enemy_die_" + str((slot + t) % 2) + ".wav", ++order);
            }
        }
        // The bonus enemy carries gold and never attacks (interval 0).
        const EnemyKind golden{"黄金ゴブリン", "Golden Goblin", "メダルをたくさん抱えた\\nまれに現れるゴブリン。",
                               "A rare goblin carrying\\nheaps of medals.", false};
        enemyRow(kBonusEnemyId, golden, kEnemyMelee, 300, 0.0, "orbit_enemy/enemy_ground.csb", "se/enemy_die_1.wav",
                 ++order);
    }

    struct Slot {
        int enemySlot;  // 1-4 of the theme, 0 for the bonus enemy
        float x, y, scale, hp, atk, gold;
        int coins;
        const char* orbit;
    };

    void group(int id, const std::string& description, const std::vector<Slot>& slots, int theme) {
        groups_.add({{"id", str(id)}, {"description", description}});
        for (const Slot& s : slots) {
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

    void groupsAndContents() {
        for (int t = 1; t <= 10; ++t) {
            const std::string place = themes()[t - 1].place.en;
            group(groupId(t, 1), place + ": single 1", {{1, 270, 520, 1.0f, 1.0f, 1.0f, 1.0f, 3, "NULL"}}, t);
            group(groupId(t, 2), place + ": single 2", {{2, 270, 520, 1.0f, 1.0f, 1.0f, 1.0f, 3, "NULL"}}, t);
            group(groupId(t, 3), place + ": single 3", {{3, 270, 520, 1.0f, 1.2f, 1.0f, 1.2f, 3, "NULL"}}, t);
            group(groupId(t, 4), place + ": pair",
                  {{1, 180, 500, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}, {2, 360, 540, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}},
                  t);
            group(groupId(t, 5), place + ": pair",
                  {{2, 180, 540, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}, {3, 360, 500, 0.9f, 0.6f, 1.0f, 0.6f, 2, "NULL"}},
                  t);
            group(groupId(t, 6), place + ": trio",
                  {{1, 130, 500, 0.8f, 0.45f, 1.0f, 0.45f, 2, "NULL"},
                   {3, 270, 560, 0.8f, 0.45f, 1.0f, 0.45f, 2, "NULL"},
                   {1, 410, 510, 0.8f, 0.45f, 1.0f, 0.45f, 2, "NULL"}},
                  t);
            group(groupId(t, 7), place + ": boss", {{4, 270, 500, 1.2f, 8.0f, 2.0f, 6.0f, 10, "NULL"}}, t);
            group(groupId(t, 8), place + ": grand boss",
                  {{4, 270, 500, 1.4f, 15.0f, 3.0f, 12.0f, 15, "NULL"},
                   {1, 120, 540, 0.8f, 1.0f, 1.0f, 0.5f, 2, "NULL"},
                   {2, 420, 540, 0.8f, 1.0f, 1.0f, 0.5f, 2, "NULL"}},
                  t);
            group(groupId(t, 9), place + ": bonus",
                  {{0, 270, 520, 1.0f, 0.5f, 0.0f, 10.0f, 10, "orbit_enemy/enemy_bonus.csb"}}, t);
        }
    }

    void worldsAndLevels() {
        for (int w = 1; w <= c_.worlds; ++w) {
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
            const int w = (level - 1) / 10 + 1;
            const int t = (w - 1) % 10 + 1;
            const int inWorld = (level - 1) % 10 + 1;
            const bool grand = inWorld == 10;
            const int ordinary = inWorld <= 3 ? 3 : inWorld <= 6 ? 5 : 6;
            Cells cells{{"id", str(level)}};
            for (int i = 1; i <= 10; ++i) {
                cells["enemy_group_id_" + str(i)] = i <= ordinary ? str(groupId(t, i)) : "0";
            }
            cells["enemy_group_id_boss"] = str(groupId(t, grand ? 8 : 7));
            cells["bonus_enemy_group_id"] = str(groupId(t, 9));
            putAmount(cells, "hp", amountOfLog(hpLog(level)));
            putAmount(cells, "atk", amountOfLog(std::max(0.0, goldLog(level) + std::log10(c_.enemyAtkShare))));
            putAmount(cells, "gold", amountOfLog(goldLog(level)));
            cells["reset_relic"] =
                str(std::max<long long>(1, static_cast<long long>(std::pow(level / c_.relicDivisor, c_.relicPower))));
            cells["boss_event_resource"] =
                grand ? "spritestudio/effect_ui/effect_ui_boss_1.ssbp" : "spritestudio/effect_ui/effect_ui_boss_0.ssbp";
            cells["boss_event_name"] = grand ? "boss_1/appear" : "boss_0/appear";
            cells["se_boss_appear"] = "se/boss_appear.wav";
            cells["se_boss_loop"] = grand ? "se/boss_loop_1.wav" : "se/boss_loop_0.wav";
            cells["boss_bg_resource"] = grand ? "background/bg_boss_" + two(t) + ".png" : "NULL";
            levels_.add(std::move(cells));
        }
    }

    void heroTables() {
        static const int unlockLevels[9] = {10, 25, 50, 100, 200, 400, 600, 800, 1000};
        int levelId = 0, hpId = 0, skillId = 0;
        for (int n = 1; n <= 10; ++n) {
            const Hero& h = heroes()[n - 1];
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

            const double hireLog = std::log10(c_.heroHire) + c_.heroCostStep * (n - 1);
            // A later hero gives a little more DPS for its gold; its shots are slower but heavier.
            const double dpsShareLog = std::log10(c_.heroDpsShare * (1.0 + c_.heroDpsShareStep * (n - 1)));
            for (int l = 1; l <= c_.heroLevels; ++l) {
                const double priceLog =
                    hireLog + twoPhase(l - 1, c_.heroPriceEarly, c_.heroPriceLate, c_.heroPriceKnee);
                Cells row{
                    {"id", str(++levelId)}, {"npc_id", str(n)}, {"level", str(l)}, {"interval", real(h.interval)}};
                putAmount(row, "gold", amountOfLog(priceLog));
                putAmount(row, "dps", amountOfLog(c_.heroDpsPower * priceLog + dpsShareLog));
                npcLevels_.add(std::move(row));
            }
            for (int a = 1; a <= c_.armourLevels; ++a) {
                const double priceLog = hireLog + std::log10(c_.armourPriceShare) +
                                        twoPhase(a - 1, c_.armourPriceEarly, c_.armourPriceLate, c_.armourPriceKnee);
                Cells row{{"id", str(++hpId)}, {"npc_id", str(n)}, {"level", str(a)}};
                putAmount(row, "hp", amountOfLog(priceLog + std::log10(c_.armourHpPerGold), 10));
                putAmount(row, "gold", amountOfLog(priceLog));
                npcHps_.add(std::move(row));
            }
            for (int tier = 1; tier <= 9; ++tier) {
                const int type = (n + tier * 2) % 6 + 1;
                const double effect = passiveEffect(type, tier);
                Cells row{{"id", str(++skillId)},
                          {"npc_id", str(n)},
                          {"level", str(unlockLevels[tier - 1])},
                          {"skill_level", str(tier)},
                          {"type", str(type)},
                          {"effect", real(effect)},
                          {"resource", "passive_skill_icon_" + str(tier) + ".png"}};
                const PassiveKind& kind = passiveKinds()[type - 1];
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
                return 0.01 * ((tier + 2) / 3);  // 1 %, 2 % or 3 % of the heroes' DPS
            case 2:
                return 0.1 * (tier + 1);  // critical damage
            case 3:
                return 0.05 * (tier + 1);  // gold
            case 4:
                return 0.01 * ((tier + 1) / 2);  // critical chance
            case 5:
                return 0.1 * (2 * tier);  // hero DPS
            default:
                return 0.05 * (tier + 2);  // boss damage
        }
    }

    void playerTables() {
        for (int p = 1; p <= c_.playerLevels; ++p) {
            const double priceLog = playerPriceLog(p);
            const double atkLog = std::max(std::log10(p), priceLog + std::log10(c_.playerAtkShare));
            Cells row{{"id", str(p)}, {"level", str(p)}, {"resource", "spritestudio/player/player.ssbp"}};
            putAmount(row, "atk", amountOfLog(atkLog));
            putAmount(row, "gold", amountOfLog(priceLog));
            players_.add(std::move(row));
        }
        struct ClassRow {
            Texts name, description;
            double effect1, effect2;
        };
        const ClassRow classes[4] = {
            {{"突撃兵", "Assault", "突擊兵", "突击兵"},
             {"攻守のバランスに優れた兵士。\n特別な効果はない。", "A well-balanced soldier.\nNo special effect.",
              "攻守平衡的士兵。", "攻守平衡的士兵。"},
             0.0,
             0.0},
            {{"補給兵", "Supplier", "補給兵", "补给兵"},
             {"獲得メダル+30%、\nタップ攻撃力-10%", "Medals +30%,\ntap damage -10%", "獎章+30%，點擊攻擊力-10%",
              "奖章+30%，点击攻击力-10%"},
             0.3,
             0.1},
            {{"狙撃兵", "Sniper", "狙擊兵", "狙击兵"},
             {"クリティカルダメージ+50%、\n獲得メダル-10%", "Critical damage +50%,\nmedals -10%",
              "爆擊傷害+50%，獎章-10%", "爆击伤害+50%，奖章-10%"},
             0.5,
             0.1},
            {{"重装兵", "Heavy Trooper", "重裝兵", "重装兵"},
             {"タップ攻撃力+20%、\nクリティカル発生率-2%", "Tap damage +20%,\ncritical chance -2%",
              "點擊攻擊力+20%，爆擊率-2%", "点击攻击力+20%，爆击率-2%"},
             0.2,
             0.02},
        };
        for (int id = 0; id < 4; ++id) {
            Cells row{
                {"id", str(id)}, {"effect_1", real(classes[id].effect1)}, {"effect_2", real(classes[id].effect2)}};
            putTexts(row, "name", classes[id].name);
            putTexts(row, "description", classes[id].description);
            classes_.add(std::move(row));
        }
    }

    static constexpr int kAreaSkillLevels = 25;

    void playerSkills() {
        struct Skill {
            Texts name;
            Texts description;  // "(v)" is the effect of the level
            int levels, unlock, delay;
            bool timed;
        };
        const Skill skills[7] = {
            {{"ビークル支援", "Vehicle Support", "車輛支援", "车辆支援"},
             {"支援車両を呼び、\\n敵全体にタップ攻撃力の(v)倍の\\nダメージを与える",
              "Calls a support vehicle that deals\\n(v)x your tap damage\\nto all enemies",
              "呼叫支援車輛，\\n對全體敵人造成點擊攻擊力(v)倍的傷害",
              "呼叫支援车辆，\\n对全体敌人造成点击攻击力(v)倍的伤害"},
             kAreaSkillLevels,
             10,
             600000,
             false},
            {{"連続攻撃", "Trigger Happy", "連續攻擊", "连续攻击"},
             {"一定時間、\\n1秒に(v)回自動で攻撃する", "Attacks automatically\\n(v) times per second\\nfor a while",
              "在一定時間內每秒自動攻擊(v)次", "在一定时间内每秒自动攻击(v)次"},
             20,
             30,
             600000,
             true},
            {{"部隊指揮", "Tactics", "部隊指揮", "部队指挥"},
             {"一定時間、\\nクリティカル発生率が(v)アップ", "Critical chance +(v)\\nfor a while",
              "在一定時間內爆擊率提升(v)", "在一定时间内爆击率提升(v)"},
             20,
             60,
             1800000,
             true},
            {{"総攻撃", "Volley", "總攻擊", "总攻击"},
             {"一定時間、\\n仲間の攻撃間隔が(v)になる", "Allies attack at (v)\\nof their usual interval\\nfor a while",
              "在一定時間內伙伴的攻擊間隔變為(v)", "在一定时间内伙伴的攻击间隔变为(v)"},
             20,
             100,
             1800000,
             true},
            {{"強化弾", "Enhance", "強化彈", "强化弹"},
             {"一定時間、\\nタップ攻撃力が(v)アップ", "Tap damage +(v)\\nfor a while", "在一定時間內點擊攻擊力提升(v)",
              "在一定时间内点击攻击力提升(v)"},
             20,
             150,
             3600000,
             true},
            {{"稼ぎ時", "Let's Party", "獎章生成", "奖章生成"},
             {"一定時間、\\nタップするたびにメダルが発生\\n(1枚あたり通常の(v))",
              "Each tap drops a medal\\nworth (v) of a normal drop\\nfor a while", "在一定時間內點擊時生成獎章",
              "在一定时间内点击时生成奖章"},
             20,
             200,
             3600000,
             true},
            {{"回復", "Medic", "回復", "回复"},
             {"仲間全員のHPを\\n全回復する", "Fully restores\\nall allies' HP", "回復全體伙伴的所有HP",
              "回复全体伙伴的所有HP"},
             20,
             250,
             1800000,
             false},
        };
        int id = 0;
        for (int s = 1; s <= 7; ++s) {
            const Skill& skill = skills[s - 1];
            for (int l = 0; l <= skill.levels; ++l) {
                const double effect = l == 0 ? 0.0 : skillEffect(s, l);
                const int playerLevel = l == 0 ? 0 : skill.unlock + 40 * (l - 1);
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
                const std::string value = s == 1 || s == 2 ? real(effect) : percent(effect);
                putTexts(row, "description",
                         l == 0 ? withValue(skill.description,
                                            s == 1 || s == 2 ? real(skillEffect(s, 1)) : percent(skillEffect(s, 1)))
                                : withValue(skill.description, value));
                playerSkills_.add(std::move(row));
            }
        }
    }

    static double skillEffect(int skill, int level) {
        switch (skill) {
            case 1:
                return 5.0 + 1.5 * (level - 1);  // area damage, times the tap damage
            case 2:
                return 6.0 + 0.5 * (level - 1);  // automatic taps per second
            case 3:
                return 0.05 + 0.01 * (level - 1);  // critical chance
            case 4:
                return 0.7 - 0.015 * (level - 1);  // hero attack interval factor
            case 5:
                return 0.5 + 0.15 * (level - 1);  // tap damage factor
            case 6:
                return 0.3 + 0.05 * (level - 1);  // share of the level's gold per tap
            default:
                return 1.0;  // heal: always to full
        }
    }

    void achievementTable() {
        struct Kind {
            Texts name;
            Texts description;         // "(v)" is the quota as the game shows it
            double firstLog, stepLog;  // quota of step k: 10^(firstLog + stepLog * (k - 1))
            int rewardBase;
        };
        const Kind kinds[11] = {
            {{"大富豪", "Tycoon", "大富翁", "大富翁"},
             {"メダルを(v)枚所持する", "Hold (v) medals", "持有(v)枚獎章", "持有(v)枚奖章"},
             3,
             4,
             5},
            {{"開拓者", "Pioneer", "開拓者", "开拓者"},
             {"ワールド(v)に到達する", "Reach world (v)", "到達世界(v)", "到达世界(v)"},
             0,
             0,
             5},
            {{"一撃必殺", "One-Hit Wonder", "一擊必殺", "一击必杀"},
             {"1回のタップで(v)ダメージを与える", "Deal (v) damage in one tap", "一次點擊造成(v)傷害",
              "一次点击造成(v)伤害"},
             2,
             5,
             5},
            {{"殲滅部隊", "Annihilators", "殲滅部隊", "歼灭部队"},
             {"DPS(v)を達成する", "Reach (v) DPS", "達到DPS(v)", "达到DPS(v)"},
             2,
             5,
             5},
            {{"タップの達人", "Tap Master", "點擊達人", "点击达人"},
             {"(v)回タップする", "Tap (v) times", "點擊(v)次", "点击(v)次"},
             2,
             0.7,
             3},
            {{"育成の鬼", "Drill Sergeant", "培育狂人", "培育狂人"},
             {"仲間のレベルを合計(v)回上げる", "Level up allies (v) times", "伙伴升級合計(v)次", "伙伴升级合计(v)次"},
             1,
             0.6,
             3},
            {{"輪廻", "Rebirth", "輪迴", "轮回"},
             {"プレステージを(v)回行う", "Prestige (v) times", "進行(v)次轉生", "进行(v)次转生"},
             0,
             0.3,
             10},
            {{"魔物ハンター", "Monster Hunter", "魔物獵人", "魔物猎人"},
             {"敵を(v)体倒す", "Defeat (v) enemies", "打倒(v)隻敵人", "打倒(v)只敌人"},
             1.7,
             0.6,
             3},
            {{"収集家", "Collector", "收藏家", "收藏家"},
             {"人類の希望を(v)個集める", "Collect (v) Hero's Portraits", "收集(v)個英雄肖像", "收集(v)个英雄肖像"},
             0,
             0,
             10},
            {{"急所の達人", "Sharpshooter", "要害達人", "要害达人"},
             {"クリティカルを(v)回出す", "Land (v) critical hits", "打出(v)次爆擊", "打出(v)次爆击"},
             1,
             0.6,
             3},
            {{"補給係", "Quartermaster", "補給官", "补给官"},
             {"補給物資を(v)回受け取る", "Take (v) supply drops", "領取(v)次補給物資", "领取(v)次补给物资"},
             0,
             0.4,
             5},
        };
        // Kinds 2 and 9 count worlds and artifacts: their steps are listed.
        const int worldSteps[10] = {2, 5, 10, 20, 30, 40, 50, 70, 90, 100};
        const int artifactSteps[10] = {1, 3, 5, 8, 11, 14, 17, 20, 23, 26};
        int id = 0;
        for (int k = 1; k <= 11; ++k) {
            const Kind& kind = kinds[k - 1];
            for (int step = 1; step <= kAchievementSteps; ++step) {
                Amount quota;
                if (k == 2) {
                    quota = {str(worldSteps[step - 1]), 0};
                } else if (k == 9) {
                    quota = {str(artifactSteps[step - 1]), 0};
                } else {
                    // Small counts are rounded to pleasant whole numbers.
                    const double lg = kind.firstLog + kind.stepLog * (step - 1);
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
                putTexts(row, "description", withValue(kind.description, symbolOf(digitsOf(quota))));
                achievements_.add(std::move(row));
            }
        }
    }

    static constexpr int kAchievementSteps = 10;

    static long long niceNumber(double v) {
        if (v < 10) return std::max<long long>(1, std::llround(v));
        const double magnitude = std::pow(10.0, std::floor(std::log10(v)));
        const double lead = v / magnitude;
        const double nice = lead < 1.5 ? 1 : lead < 3.5 ? 2 : lead < 7.5 ? 5 : 10;
        return std::llround(nice * magnitude);
    }

    void artifactTable() {
        struct Kind {
            Texts name;
            Texts description;  // "(v)" is the effect of the level
            int maxLevel;
            double perLevel;   // effect of level l = perLevel * l
            bool seconds;      // the effect is in seconds (skill times, boss time, revive time) or a count
            double priceBase;  // relic price of level l = priceBase * l^1.5
        };
        const Kind kinds[26] = {
            {{"指揮官の懐中時計", "Commander's Pocket Watch", "指揮官懷錶", "指挥官怀表"},
             {"ビークル支援の\\n再使用時間(v)", "Vehicle Support\\ncooldown (v)", "車輛支援冷卻(v)", "车辆支援冷却(v)"},
             10,
             -30,
             true,
             3},
            {{"早撃ちの手袋", "Quickdraw Gloves", "快槍手套", "快枪手套"},
             {"連続攻撃の\\n再使用時間(v)", "Trigger Happy\\ncooldown (v)", "連續攻擊冷卻(v)", "连续攻击冷却(v)"},
             10,
             -30,
             true,
             2},
            {{"無限弾倉", "Endless Magazine", "無限彈匣", "无限弹匣"},
             {"連続攻撃の\\n効果時間(v)", "Trigger Happy\\nduration (v)", "連續攻擊持續(v)", "连续攻击持续(v)"},
             10,
             3,
             true,
             2},
            {{"参謀の地図", "Strategist's Map", "參謀地圖", "参谋地图"},
             {"部隊指揮の\\n再使用時間(v)", "Tactics\\ncooldown (v)", "部隊指揮冷卻(v)", "部队指挥冷却(v)"},
             10,
             -90,
             true,
             2},
            {{"軍師の扇", "Tactician's Fan", "軍師之扇", "军师之扇"},
             {"部隊指揮の\\n効果時間(v)", "Tactics\\nduration (v)", "部隊指揮持續(v)", "部队指挥持续(v)"},
             10,
             3,
             true,
             2},
            {{"号令の角笛", "Rallying Horn", "號令號角", "号令号角"},
             {"総攻撃の\\n再使用時間(v)", "Volley\\ncooldown (v)", "總攻擊冷卻(v)", "总攻击冷却(v)"},
             10,
             -90,
             true,
             2},
            {{"不屈の軍旗", "Unyielding Banner", "不屈軍旗", "不屈军旗"},
             {"総攻撃の\\n効果時間(v)", "Volley\\nduration (v)", "總攻擊持續(v)", "总攻击持续(v)"},
             10,
             3,
             true,
             2},
            {{"鍛冶師の槌", "Smith's Hammer", "鍛冶師之錘", "锻冶师之锤"},
             {"強化弾の\\n再使用時間(v)", "Enhance\\ncooldown (v)", "強化彈冷卻(v)", "强化弹冷却(v)"},
             10,
             -180,
             true,
             2},
            {{"魔法の火薬", "Magic Gunpowder", "魔法火藥", "魔法火药"},
             {"強化弾の\\n効果時間(v)", "Enhance\\nduration (v)", "強化彈持續(v)", "强化弹持续(v)"},
             10,
             3,
             true,
             2},
            {{"商人の天秤", "Merchant's Scales", "商人天秤", "商人天秤"},
             {"稼ぎ時の\\n再使用時間(v)", "Let's Party\\ncooldown (v)", "獎章生成冷卻(v)", "奖章生成冷却(v)"},
             10,
             -180,
             true,
             2},
            {{"黄金の財布", "Golden Purse", "黃金錢包", "黄金钱包"},
             {"稼ぎ時の\\n効果時間(v)", "Let's Party\\nduration (v)", "獎章生成持續(v)", "奖章生成持续(v)"},
             10,
             3,
             true,
             2},
            {{"英雄の剣", "Hero's Sword", "英雄之劍", "英雄之剑"},
             {"タップ攻撃力(v)", "Tap damage (v)", "點擊攻擊力(v)", "点击攻击力(v)"},
             50,
             0.1,
             false,
             1},
            {{"狩人の弓", "Hunter's Bow", "獵人之弓", "猎人之弓"},
             {"クリティカルダメージ(v)", "Critical damage (v)", "爆擊傷害(v)", "爆击伤害(v)"},
             50,
             0.2,
             false,
             1},
            {{"鷹の目", "Hawk Eye", "鷹之眼", "鹰之眼"},
             {"クリティカル発生率(v)", "Critical chance (v)", "爆擊率(v)", "爆击率(v)"},
             10,
             0.01,
             false,
             3},
            {{"幸運の金貨", "Lucky Coin", "幸運金幣", "幸运金币"},
             {"敵の落とすメダル(v)", "Medals from enemies (v)", "敵人掉落獎章(v)", "敌人掉落奖章(v)"},
             50,
             0.1,
             false,
             1},
            {{"賢者の石", "Philosopher's Stone", "賢者之石", "贤者之石"},
             {"人類の希望の\\nレベルアップ費用(v)", "Portrait level-up\\ncost (v)", "英雄肖像升級費用(v)",
              "英雄肖像升级费用(v)"},
             20,
             -0.02,
             false,
             4},
            {{"女神の涙", "Goddess's Tear", "女神之淚", "女神之泪"},
             {"プレステージで得る\\n希望のかけら(v)", "Fragments of Hope\\nfrom prestige (v)", "轉生獲得希望碎片(v)",
              "转生获得希望碎片(v)"},
             30,
             0.1,
             false,
             3},
            {{"近道の書", "Book of Shortcuts", "捷徑之書", "捷径之书"},
             {"1ミッションの\\nステージ数(v)", "Stages per mission (v)", "每個任務關卡數(v)", "每个任务关卡数(v)"},
             5,
             -1,
             false,
             20},
            {{"時の砂時計", "Hourglass of Time", "時之沙漏", "时之沙漏"},
             {"ボス戦の制限時間(v)", "Boss time limit (v)", "首領戰時限(v)", "首领战时限(v)"},
             10,
             2,
             true,
             3},
            {{"竜殺しの槍", "Dragonslayer Spear", "屠龍之槍", "屠龙之枪"},
             {"ボスへのダメージ(v)", "Damage to bosses (v)", "對首領傷害(v)", "对首领伤害(v)"},
             50,
             0.1,
             false,
             1},
            {{"聖なる包帯", "Holy Bandage", "神聖繃帶", "神圣绷带"},
             {"仲間の復活時間(v)", "Ally revive time (v)", "伙伴復活時間(v)", "伙伴复活时间(v)"},
             20,
             -60,
             true,
             2},
            {{"守護の盾", "Guardian Shield", "守護之盾", "守护之盾"},
             {"敵の攻撃力(v)", "Enemy attack (v)", "敵人攻擊力(v)", "敌人攻击力(v)"},
             15,
             -0.02,
             false,
             3},
            {{"宝の地図", "Treasure Map", "藏寶圖", "藏宝图"},
             {"ボーナス敵の出現率(v)", "Bonus enemy chance (v)", "獎勵敵人出現率(v)", "奖励敌人出现率(v)"},
             10,
             0.005,
             false,
             4},
            {{"黄金の壺", "Golden Pot", "黃金之壺", "黄金之壶"},
             {"ボーナス敵の落とすメダル(v)", "Medals from bonus enemies (v)", "獎勵敵人掉落獎章(v)",
              "奖励敌人掉落奖章(v)"},
             20,
             0.5,
             false,
             2},
            {{"癒しの聖杯", "Healing Chalice", "治癒聖杯", "治愈圣杯"},
             {"回復の\\n再使用時間(v)", "Medic\\ncooldown (v)", "回復冷卻(v)", "回复冷却(v)"},
             10,
             -90,
             true,
             2},
            {{"祝福の鐘", "Bell of Blessing", "祝福之鐘", "祝福之钟"},
             {"回復の\\n効果時間(v)", "Medic\\nduration (v)", "回復持續(v)", "回复持续(v)"},
             10,
             3,
             true,
             2},
        };
        int id = 0;
        for (int a = 1; a <= 26; ++a) {
            const Kind& kind = kinds[a - 1];
            for (int l = 1; l <= kind.maxLevel; ++l) {
                const double effect = kind.perLevel * l;
                const std::string sign = effect > 0 ? "+" : "";
                std::string value;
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
                putAmount(row, "relic", {str(static_cast<long long>(std::ceil(kind.priceBase * std::pow(l, 1.5)))), 0});
                putTexts(row, "name", kind.name);
                putTexts(row, "description", withValue(kind.description, value));
                artifacts_.add(std::move(row));
            }
        }
    }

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
        for (int s = 2; s <= 6; ++s) sounds_.add({{"name", "se/skill_" + str(s) + ".wav"}, {"importance", "0"}});
        for (int v = 1; v <= 4; ++v)
            sounds_.add({{"name", "se/virtual_items_" + str(v) + ".wav"}, {"importance", "1"}});
        for (const char* family : {"slash", "arrow", "magic", "blast", "gun"}) {
            sounds_.add({{"name", std::string("se/attack_") + family + ".wav"}, {"importance", "0"}});
            sounds_.add({{"name", std::string("se/hit_") + family + ".wav"}, {"importance", "0"}});
        }
    }

    void page(TableWriter& table, int id, const Texts& title, const Texts& description) {
        Cells row{{"id", str(id)}};
        putTexts(row, "title", title);
        putTexts(row, "description", description);
        table.add(std::move(row));
    }

    void pageTables() {
        const std::vector<std::pair<Texts, Texts>> pages = {
            {{"ようこそ！", "Welcome!", "歡迎！", "欢迎！"},
             {"画面をタップして敵を攻撃しよう！\\n敵を倒すとメダルが手に入ります。",
              "Tap the screen to attack enemies!\\nDefeated enemies drop medals.",
              "點擊畫面攻擊敵人！\\n打倒敵人可獲得獎章。", "点击画面攻击敌人！\\n打倒敌人可获得奖章。"}},
            {{"レベルアップ", "Level Up", "升級", "升级"},
             {"メダルを使ってプレイヤーのレベルを上げると\\nタップ攻撃力がアップします。",
              "Spend medals on your level\\nto raise your tap damage.", "使用獎章提升等級，\\n點擊攻擊力就會提升。",
              "使用奖章提升等级，\\n点击攻击力就会提升。"}},
            {{"スキル", "Skills", "技能", "技能"},
             {"スキルを習得すると、\\n画面下のボタンから使えます。",
              "Learned skills can be used\\nfrom the buttons at the bottom.", "習得技能後，\\n可從畫面下方的按鈕使用。",
              "习得技能后，\\n可从画面下方的按钮使用。"}},
            {{"仲間", "Allies", "伙伴", "伙伴"},
             {"仲間を雇うと自動で敵を攻撃します。\\nレベルと防具を強化しよう。",
              "Hired allies attack on their own.\\nUpgrade their level and armour.", "僱用伙伴後會自動攻擊敵人。",
              "雇用伙伴后会自动攻击敌人。"}},
            {{"パッシブスキル", "Passive Skills", "被動技能", "被动技能"},
             {"仲間のレベルが上がると\\nパッシブスキルを覚えます。",
              "Allies learn passive skills\\nas their level rises.", "伙伴升級後會習得被動技能。",
              "伙伴升级后会习得被动技能。"}},
            {{"ボス戦", "Boss Battle", "首領戰", "首领战"},
             {"制限時間内にボスを倒そう！\\n時間切れになると前のステージに戻ります。",
              "Defeat the boss before time runs out!\\nOtherwise you return to the previous stage.",
              "在時限內打倒首領！", "在时限内打倒首领！"}},
            {{"再挑戦", "Try Again", "再挑戰", "再挑战"},
             {"強くなったらボスボタンで\\nもう一度挑戦しよう。",
              "When you are stronger,\\nchallenge the boss again with the boss button.", "變強後按首領按鈕再次挑戰。",
              "变强后按首领按钮再次挑战。"}},
            {{"プレステージ", "Prestige", "轉生", "转生"},
             {"レベル500からプレステージできます。\\n希望のかけらを手に入れて最初からやり直します。",
              "From level 500 you can prestige:\\nstart over and receive Fragments of Hope.", "等級500起可以轉生。",
              "等级500起可以转生。"}},
            {{"仲間の復活", "Reviving Allies", "伙伴復活", "伙伴复活"},
             {"倒れた仲間は30分で復活します。\\nダイヤを使えばすぐに復活できます。",
              "Fallen allies return after 30 minutes.\\nDiamonds revive them at once.", "倒下的伙伴30分鐘後復活。",
              "倒下的伙伴30分钟后复活。"}},
            {{"動画ボーナス", "Video Bonus", "影片獎勵", "视频奖励"},
             {"動画を観ると一定時間\\n獲得メダルがアップします。", "Watch a video to gain\\nmore medals for a while.",
              "觀看影片可在一定時間內提升獎章。", "观看视频可在一定时间内提升奖章。"}},
            {{"新しいスキル", "New Skill", "新技能", "新技能"},
             {"新しいスキルを習得しました！\\nボタンをタップして使ってみよう。",
              "You learned a new skill!\\nTap its button to use it.", "習得了新技能！", "习得了新技能！"}},
            {{"人類の希望", "Hero's Portraits", "英雄肖像", "英雄肖像"},
             {"希望のかけらで人類の希望を手に入れよう。\\n永続的なボーナスが得られます。",
              "Spend Fragments of Hope on Hero's Portraits\\nfor permanent bonuses.", "使用希望碎片獲得英雄肖像。",
              "使用希望碎片获得英雄肖像。"}},
            {{"補給物資", "Supply Drops", "補給物資", "补给物资"},
             {"ときどき補給物資が届きます。\\nタップして受け取ろう。",
              "Supply drops arrive now and then.\\nTap them to collect.", "偶爾會送來補給物資。",
              "偶尔会送来补给物资。"}},
            {{"実績", "Achievements", "成就", "成就"},
             {"実績を達成するとダイヤがもらえます。", "Complete achievements to earn diamonds.", "達成成就可獲得鑽石。",
              "达成成就可获得钻石。"}},
            {{"図鑑", "Encyclopedia", "圖鑑", "图鉴"},
             {"倒した敵は図鑑に記録されます。", "Defeated enemies are recorded\\nin the encyclopedia.",
              "打倒的敵人會記錄在圖鑑中。", "打倒的敌人会记录在图鉴中。"}},
        };
        // Page 14 is the backup help of its own table; tutorials skips that id.
        int id = 0;
        for (const auto& [title, description] : pages) {
            if (++id == 14) ++id;
            page(tutorials_, id, title, description);
        }
        page(help_, 14, {"データのバックアップ", "Backing Up Your Data", "資料備份", "数据备份"},
             {"設定画面からデータをバックアップすると、\\nIDとパスワードが発行されます。\\n機種変更の際にはこのIDとパス"
              "ワードで\\nデータを復元できます。",
              "Back up your data from the settings\\nto receive an ID and a password.\\nUse them to restore your "
              "data\\non a new device.",
              "從設定畫面備份資料後，\\n會發行ID與密碼。", "从设置画面备份数据后，\\n会发行ID与密码。"});
    }

    void item(int id, int storedType, const Texts& name, int price, const Texts& description, const Texts& dialog) {
        Cells row{{"id", str(id)}, {"item_type", str(storedType)}, {"price", str(price)}};
        putTexts(row, "name", name);
        putTexts(row, "description", description);
        putTexts(row, "dialog", dialog);
        items_.add(std::move(row));
    }

    void virtualItems() {
        item(
            1, 0, {"大量のメダル", "Heap of Medals", "大量獎章", "大量奖章"}, 50,
            {"メダル(num)枚を\\nすぐに獲得", "Get (num) medals\\nright away", "立即獲得(num)枚獎章",
             "立即获得(num)枚奖章"},
            {"ダイヤ(num)個を使って\\nメダル(reward)枚を獲得しますか？", "Use (num) diamonds\\nto get (reward) medals?",
             "要使用(num)顆鑽石\\n獲得(reward)枚獎章嗎？", "要使用(num)颗钻石\\n获得(reward)枚奖章吗？"});
        item(2, 1, {"殲滅爆撃", "Carpet Bombing", "殲滅轟炸", "歼灭轰炸"}, 30,
             {"画面上の敵を\\nすべて倒す", "Defeats every enemy\\non the field", "打倒畫面上所有敵人",
              "打倒画面上所有敌人"},
             {"ダイヤ(num)個を使って\\n敵をすべて倒しますか？", "Use (num) diamonds\\nto defeat every enemy?",
              "要使用(num)顆鑽石\\n打倒所有敵人嗎？", "要使用(num)颗钻石\\n打倒所有敌人吗？"});
        // Stored negative, as the item table of the game keeps them: -1 is type 2, -2 type 3.
        item(3, -1, {"作戦再開", "Tactical Reset", "作戰重啟", "作战重启"}, 40,
             {"すべてのスキルの\\n再使用時間をリセット", "Resets the cooldown\\nof every skill", "重置所有技能冷卻",
              "重置所有技能冷却"},
             {"ダイヤ(num)個を使って\\nスキルの再使用時間を\\nリセットしますか？",
              "Use (num) diamonds\\nto reset all skill cooldowns?", "要使用(num)顆鑽石\\n重置技能冷卻嗎？",
              "要使用(num)颗钻石\\n重置技能冷却吗？"});
        item(4, -2, {"緊急救護", "Field Medic", "緊急救護", "紧急救护"}, 20,
             {"倒れた仲間を\\nすべて復活させる", "Revives every\\nfallen ally", "復活所有倒下的伙伴",
              "复活所有倒下的伙伴"},
             {"ダイヤ(num)個を使って\\n仲間を復活させますか？", "Use (num) diamonds\\nto revive your allies?",
              "要使用(num)顆鑽石\\n復活伙伴嗎？", "要使用(num)颗钻石\\n复活伙伴吗？"});
        item(5, 0, {"ボーナスダイヤ", "Bonus Diamonds", "獎勵鑽石", "奖励钻石"}, 5,
             {"動画を観てダイヤ(num)個を獲得\\n(1時間に1回)", "Watch a video to get (num) diamonds\\n(once an hour)",
              "觀看影片獲得(num)顆鑽石", "观看视频获得(num)颗钻石"},
             {"短い動画を観て\\nダイヤ(num)個を獲得しますか？", "Watch a short video\\nto get (num) diamonds?",
              "要觀看影片\\n獲得(num)顆鑽石嗎？", "要观看视频\\n获得(num)颗钻石吗？"});
    }

    const GrowthCurves& c_;
    int contentId_ = 0;
    TableWriter levels_{"levels"}, worlds_{"worlds"}, groups_{"enemy_groups"}, contents_{"enemy_group_contents"},
        enemys_{"enemys"}, npcs_{"Npcs"}, npcLevels_{"npc_levels"}, npcHps_{"npc_hps"}, npcSkills_{"npc_skills"},
        players_{"players"}, classes_{"player_class_effect"}, playerSkills_{"player_skills"},
        achievements_{"achievements"}, artifacts_{"artifacts"}, bullets_{"bullets"}, sounds_{"sounds"},
        tutorials_{"tutorials"}, help_{"help_backup_savedata"}, items_{"virtual_items"};
};

}  // namespace

void generateDataSet(const std::filesystem::path& folder, const GrowthCurves& curves) {
    DataSet data(curves);
    data.build();
    data.write(folder);
}

}  // namespace masterdata
