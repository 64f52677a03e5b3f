/*
 * Connects a timeline's clock to the nodes it moves. Starting on a target looks up each track's
 * node once and keeps it retained; after that the playback calls back into apply for each track.
 * Before the start the node list is empty, so going to a frame only moves the clock, and
 * startWithTarget catches up by applying the current frame itself.
 */
#include "engine/layout/TimelineAction.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace engine {
namespace {

Node* findByName(Node* node, const std::string& name) {
    if (node->getName() == name) return node;
    for (Node* child : node->getChildren())
        if (Node* found = findByName(child, name)) return found;
    return nullptr;
}

}  // namespace

TimelineAction* TimelineAction::create(std::shared_ptr<const LayoutTimeline> timeline) {
    if (!timeline) return nullptr;
    auto* action = new TimelineAction(std::move(timeline));
    action->autorelease();
    return action;
}

// timeline_ is declared before playback_, so the playback's reference points at a timeline this
// action already holds, and the playback is destroyed first.
TimelineAction::TimelineAction(std::shared_ptr<const LayoutTimeline> timeline)
    : timeline_(std::move(timeline)), playback_(*timeline_) {
    playback_.setApplier([this](const LayoutTrack& track, const TimelineValue& value) { apply(track, value); });
}

TimelineAction::~TimelineAction() { unbind(); }

// The copy shares the timeline but not the playback state: it rests at frame 0, bound to no node.
TimelineAction* TimelineAction::clone() const { return create(timeline_); }

void TimelineAction::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    bind(target);
    // Show the frame it was sent to before it started.
    const float frame = static_cast<float>(playback_.getCurrentFrame());
    for (const LayoutTrack& track : timeline_->tracks) apply(track, track.valueAt(frame));
}

void TimelineAction::step(float dt) { playback_.advance(dt); }

void TimelineAction::bind(Node* root) {
    unbind();
    for (const LayoutTrack& track : timeline_->tracks) {
        Node* node = root ? findByName(root, track.node) : nullptr;
        if (node) node->retain();  // a child removed meanwhile must not leave us pointing at nothing
        // A missing node is stored as null so that entry i still belongs to track i.
        trackNodes_.push_back(node);
    }
}

void TimelineAction::unbind() {
    for (Node* node : trackNodes_)
        if (node) node->release();
    trackNodes_.clear();
}

void TimelineAction::apply(const LayoutTrack& track, const TimelineValue& value) const {
    if (trackNodes_.empty()) return;
    // The track arrives by reference from timeline_->tracks, so its address gives its index: the
    // third track gives 2. A copied track would break this.
    const auto index = static_cast<std::size_t>(&track - timeline_->tracks.data());
    if (index >= trackNodes_.size() || !trackNodes_[index]) return;
    Node* node = trackNodes_[index];
    switch (track.property) {
        case TimelineProperty::Position:
            node->setPosition(value.vec);
            break;
        case TimelineProperty::Scale:
            node->setScale(value.vec.x, value.vec.y);
            break;
        case TimelineProperty::Rotation:
            node->setRotation(value.number);
            break;
        case TimelineProperty::Opacity:
            // Clamped before the narrowing cast, so 300 becomes 255 and -4 becomes 0 instead of
            // wrapping.
            node->setOpacity(static_cast<std::uint8_t>(std::clamp(std::lround(value.number), 0L, 255L)));
            break;
        case TimelineProperty::Visible:
            node->setVisible(value.visible);
            break;
    }
}

}  // namespace engine
