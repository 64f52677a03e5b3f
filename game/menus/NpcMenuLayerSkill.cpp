// The hero menu's passive skills: the badge of the highest unlocked tier, the notice of a skill a
// purchase unlocked, and the special look of the level buttons whose purchase would unlock one.
#include <algorithm>
#include <string>

#include "engine/action/CompositeActions.h"
#include "engine/action/InstantActions.h"
#include "engine/action/IntervalActions.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/core/models/NpcSkillModel.h"
#include "game/menus/NpcMenuLayer.h"
#include "game/widgets/AnimationPopup.h"
#include "game/widgets/TutorialPopup.h"

namespace {

// Caps the tier drawn on the one-level button: a hero already at tier 9 would otherwise ask for an
// icon numbered 10.
constexpr int kHighestTierIcon = 9;
const engine::Color4B kSpecialText(255, 254, 206, 255);
const engine::Color4B kPlainText(128, 195, 250, 255);

std::string tierFrame(int tier) { return "passive_skill_icon_" + std::to_string(tier) + ".png"; }

}  // namespace

// Looks at the n levels after the given one, not at that level itself: from level 95 with n = 10
// it asks about 96 to 105. With n below 1 it returns false.
bool NpcMenuLayer::willSkillLevelUpNext(NpcSkillModel* model, int id, int level, int n) {
    for (int i = 1; i <= n; ++i)
        if (model->doesLevelUp(id, level + i)) return true;
    return false;
}

// Expects level to be the level after the purchase and count the number of levels just bought.
// With initial set, the badge is drawn without notice, tutorial or animation.
void NpcMenuLayer::setNextLevelButton(engine::Node* row, int id, int level, bool initial, int count) {
    if (row == nullptr) return;
    NpcSkillModel* model = NpcSkillModel::getInstance();
    const std::vector<NpcSkillEntity> skills = model->get(id, level);

    // The skill this purchase unlocked: the one of the highest level among those bought.
    const NpcSkillEntity* unlocked = nullptr;
    // Walks down from the new level, so the first match is the highest: level 20 with count 10
    // checks 20 down to 11 and leaves out 10, which the hero had before. The pointer refers into
    // skills, which must stay unchanged until the end of the method.
    for (int i = 0; i < count && unlocked == nullptr; ++i)
        for (const NpcSkillEntity& skill : skills)
            if (skill.level == level - i) {
                unlocked = &skill;
                break;
            }
    // Stays 0 when the hero has no skill yet, which asks for the frame passive_skill_icon_0.png.
    int maxTier = 0;
    for (const NpcSkillEntity& skill : skills) maxTier = std::max(maxTier, skill.skill_level);

    if (unlocked != nullptr || initial) {
        if (auto* badge = dynamic_cast<engine::Sprite*>(row->getChildByName("npc_skill_level_badge")))
            Util::setTextureInFrame(badge, Plist::PARTS, tierFrame(maxTier));
    }
    if (unlocked != nullptr && !initial) {
        if (engine::Node* info = row->getChildByName("npc_skill_get_info")) {
            // An earlier notice may still be fading. Without the stop, its fade and final Hide
            // would also act on the new text; the opacity is restored because a finished fade
            // leaves it at 0.
            info->stopAllActions();
            if (auto* name = dynamic_cast<engine::ui::Text*>(info->getChildByName("npc_skill_name")))
                name->setString(unlocked->name);
            if (auto* description = dynamic_cast<engine::ui::Text*>(info->getChildByName("npc_skill_description")))
                description->setString(unlocked->description);
            info->setVisible(true);
            info->setOpacity(255);
            info->runAction(engine::Sequence::create(engine::DelayTime::create(1.0f), engine::FadeOut::create(1.0f),
                                                     engine::Hide::create()));
        }
        TutorialPopup::push(TUTORIAL_PASSIVE_SKILL);
        AnimationPopup::create("effect_npc", "effect_passive_0", "ani_effect_passive_0/" + std::to_string(id), false);
    }

    struct Look {
        int n;
        const char* button;
        const char* base;
        bool hasIcon;
    };
    for (const Look& look :
         {Look{1, "npc_levelup_button", "ui_common", true}, Look{10, "npc_level_skip10", "ui_common_more", false},
          Look{100, "npc_level_skip100", "ui_common_more", false}}) {
        auto* b = dynamic_cast<engine::ui::Button*>(row->getChildByName(look.button));
        if (b == nullptr) continue;
        // A button turns special when an unlock lies anywhere within its span: with the next one
        // due at level + 7, the 10 and 100 buttons change and the single one does not.
        const bool special = willSkillLevelUpNext(model, id, level, look.n);
        const std::string base = std::string(look.base) + (special ? "_special_btn" : "_btn");
        Util::setButtonTextureInFrame(b, Plist::PARTS, base + ".png", base + "_on.png", base + "_off.png");
        if (auto* text = dynamic_cast<engine::ui::Text*>(b->getChildByName("btn_txt")))
            text->setTextColor(special ? kSpecialText : kPlainText);
        if (!look.hasIcon) continue;
        if (auto* icon = dynamic_cast<engine::Sprite*>(b->getChildByName("skill_icon"))) {
            icon->setVisible(special);
            if (special)
                Util::setTextureInFrame(icon, Plist::PARTS, tierFrame(std::min(maxTier + 1, kHighestTierIcon)));
        }
    }
}
