/*
 * Keeps one Element per target, listed in elements_ for stepping order and in byTarget_ for
 * lookup. Removal during a step or another removal only empties slots and marks elements, so that
 * indexes and Element pointers held further up the call stack stay valid. The real deletion is
 * left to purge, which runs once no update is in progress and no PurgeHold is alive. Actions are
 * retained while they sit in a slot; targets are retained only while they are being stepped.
 */
#include "engine/action/ActionManager.h"

#include <algorithm>

#include "engine/action/Action.h"
#include "engine/base/Invariant.h"
#include "engine/scene/Node.h"

namespace engine {

// Actions still held are released without a stop() call.
ActionManager::~ActionManager() {
    for (Element* e : elements_) {
        for (Action* a : e->actions)
            if (a) a->release();
        delete e;
    }
}

ActionManager::Element* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

// The paused argument counts only when the target has no element or a removed one; otherwise the
// element keeps its own paused state.
void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (!action || !target) return;
    if (action->managed_) {
        invariantBroken("ActionManager: the action %p already runs on a node; run a clone instead",
                        static_cast<void*>(action));
        return;
    }
    Element* element = find(target);
    if (!element) {
        element = new Element{target, {}, paused, false};
        elements_.push_back(element);
        byTarget_[target] = element;
    } else if (element->removed) {
        // The target was cleared but not purged yet. Its element is used again and keeps its place
        // in the stepping order; the emptied slots stay in front of the new action.
        element->removed = false;
        element->paused = paused;
    }
    action->retain();
    action->managed_ = true;
    element->actions.push_back(action);
    // Comes last, when the action is already in its slot, so code run by the start can find or
    // remove it. The element may be gone afterwards.
    action->startWithTarget(target);
}

// The slot is emptied and the flags are set before release(), since the release may destroy the
// action and run code that calls back into the manager. cancelled_ is also set for an action that
// ended normally; the next startWithTarget clears it.
void ActionManager::releaseSlot(Element& element, std::size_t index) {
    Action* action = element.actions[index];
    if (!action) return;
    element.actions[index] = nullptr;
    action->cancelled_ = true;
    action->managed_ = false;
    action->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->managed_) return;
    {
        // The inner scope ends the hold before purgeWhenIdle runs. A removal nested in this one
        // still sees holds_ above 0 and leaves the purge to the outermost call.
        PurgeHold hold(*this);
        auto removeFrom = [this, action](Element* e) {
            for (std::size_t i = 0; i < e->actions.size(); ++i)
                if (e->actions[i] == action) {
                    releaseSlot(*e, i);
                    return true;
                }
            return false;
        };
        // The original target is used because stop() clears target_ but not originalTarget_. If
        // the action is not found there, all elements are searched.
        if (Element* own = find(action->getOriginalTarget()); !own || !removeFrom(own)) {
            for (std::size_t k = 0; k < elements_.size(); ++k) {
                Element* e = elements_[k];
                if (!e->removed && removeFrom(e)) break;
            }
        }
    }
    purgeWhenIdle();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* e = find(target);
    if (!e) return;
    {
        PurgeHold hold(*this);
        // The size is read on each pass, so an action added to this target by code that a release
        // runs is removed too.
        for (std::size_t i = 0; i < e->actions.size(); ++i) releaseSlot(*e, i);
        e->removed = true;
    }
    purgeWhenIdle();
}

// Removes the first match in the order the actions were run. kInvalidTag is refused because it is
// the default tag and would match untagged actions.
void ActionManager::removeActionByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e || e->removed || tag == Action::kInvalidTag) return;
    {
        PurgeHold hold(*this);
        for (std::size_t i = 0; i < e->actions.size(); ++i)
            if (e->actions[i] && e->actions[i]->getTag() == tag) {
                releaseSlot(*e, i);
                break;
            }
    }
    purgeWhenIdle();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    Element* e = find(target);
    if (!e || e->removed || tag == Action::kInvalidTag) return;
    {
        PurgeHold hold(*this);
        for (std::size_t i = 0; i < e->actions.size(); ++i)
            if (e->actions[i] && e->actions[i]->getTag() == tag) releaseSlot(*e, i);
    }
    purgeWhenIdle();
}

void ActionManager::removeAllActions() {
    {
        PurgeHold hold(*this);
        for (std::size_t k = 0; k < elements_.size(); ++k) {
            Element* e = elements_[k];
            for (std::size_t i = 0; i < e->actions.size(); ++i) releaseSlot(*e, i);
            e->removed = true;
        }
    }
    purgeWhenIdle();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    const Element* e = find(target);
    if (!e || e->removed || tag == Action::kInvalidTag) return nullptr;
    for (Action* a : e->actions)
        if (a && a->getTag() == tag) return a;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* e = find(target);
    if (!e || e->removed) return 0;
    return static_cast<std::size_t>(std::count_if(e->actions.begin(), e->actions.end(), [](Action* a) { return a; }));
}

// kInvalidTag is not refused here; it counts the actions that have no tag.
std::size_t ActionManager::getNumberOfRunningActionsByTag(const Node* target, int tag) const {
    const Element* e = find(target);
    if (!e || e->removed) return 0;
    return static_cast<std::size_t>(
        std::count_if(e->actions.begin(), e->actions.end(), [tag](Action* a) { return a && a->getTag() == tag; }));
}

// Without an element there is nowhere to store the pause, which is why addAction takes the state
// as an argument.
void ActionManager::pauseTarget(Node* target) {
    if (Element* e = find(target)) e->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* e = find(target)) e->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
    const Element* e = find(target);
    return e && e->paused;
}

void ActionManager::update(float dt) {
    updating_ = true;
    const std::size_t elementCount = elements_.size();
    for (std::size_t ei = 0; ei < elementCount; ++ei) {
        Element* e = elements_[ei];
        if (e->removed || e->paused) continue;
        // Keep the node alive while its actions run: a CallFunc or RemoveSelf may drop its last
        // reference.
        Node* target = e->target;
        target->retain();
        // Fixed before the loop: an action appended while this element is being stepped lands at
        // or past this index and waits for the next update.
        const std::size_t actionCount = e->actions.size();
        for (std::size_t i = 0; i < actionCount && !e->removed && !e->paused; ++i) {
            Action* action = e->actions[i];
            if (!action) continue;
            action->retain();
            action->step(dt);
            // The step may have removed the action, which leaves the slot null; then neither
            // stop() nor a second release may follow.
            if (e->actions[i] == action && action->isDone()) {
                action->stop();
                // stop() may itself have removed the action
                if (e->actions[i] == action) releaseSlot(*e, i);
            }
            action->release();
        }
        target->release();
    }
    updating_ = false;
    purgeWhenIdle();
}

void ActionManager::purgeWhenIdle() {
    if (!updating_ && holds_ == 0) purge();
}

// Elements with no actions left go as well, even if not marked removed. The target pointer serves
// only as a map key here, so the node may already be destroyed.
void ActionManager::purge() {
    for (Element* e : elements_)
        e->actions.erase(std::remove(e->actions.begin(), e->actions.end(), nullptr), e->actions.end());
    elements_.erase(std::remove_if(elements_.begin(), elements_.end(),
                                   [this](Element* e) {
                                       if (!e->removed && !e->actions.empty()) return false;
                                       byTarget_.erase(e->target);
                                       delete e;
                                       return true;
                                   }),
                    elements_.end());
}

}  // namespace engine
