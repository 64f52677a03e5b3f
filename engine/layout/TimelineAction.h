#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/action/Action.h"
#include "engine/layout/TimelinePlayback.h"

// The timeline of a layout as an action run on the layout's root (LayoutLoader::createTimeline).
// Run on the root, it finds each track's node by name under the root (depth first in child order,
// the root included) and, whenever the frame is set or moves, applies every track's value at that
// frame to its node: position, scale, rotation, opacity, visible. A track whose node is missing does
// nothing.
//
// The action never ends. It does not play until told to: gotoFrameAndPlay plays on from a frame
// (looping by default), gotoFrameAndPause goes to a frame and rests there. While playing, the action
// manager moves it with the frames' dt at the timeline's frames per second (TimelinePlayback).
// A paused timeline can be stepped by hand: gotoFrameAndPlay(f) followed by pause() at once shows
// frame f and stays there. Going to a frame before the action runs is allowed; the frame is applied
// when it starts on its node.
namespace engine {

class TimelineAction : public Action {
public:
    // Autoreleased.
    [[nodiscard]] static TimelineAction* create(std::shared_ptr<const LayoutTimeline> timeline);
    ~TimelineAction() override;

    TimelineAction* clone() const override;
    Action* reverse() const override { return nullptr; }
    void startWithTarget(Node* target) override;
    bool isDone() const override { return false; }
    bool isForever() const override { return true; }
    void step(float dt) override;

    void gotoFrameAndPlay(int frame) { playback_.gotoFrameAndPlay(frame, true); }
    void gotoFrameAndPlay(int frame, bool loop) { playback_.gotoFrameAndPlay(frame, loop); }
    // Plays between two frames, starting at `frame`.
    void gotoFrameAndPlay(int start, int end, int frame, bool loop) {
        playback_.gotoFrameAndPlay(start, end, frame, loop);
    }
    void gotoFrameAndPause(int frame) { playback_.gotoFrameAndPause(frame); }
    // Plays a named range from its start; false when there is no range of that name.
    bool play(const std::string& rangeName, bool loop) { return playback_.play(rangeName, loop); }
    void pause() { playback_.pause(); }
    void resume() { playback_.resume(); }
    bool isPlaying() const { return playback_.isPlaying(); }
    bool isLooping() const { return playback_.isLooping(); }

    int getCurrentFrame() const { return playback_.getCurrentFrame(); }
    int getStartFrame() const { return playback_.getStartFrame(); }
    // The end of the span being played: the timeline's end frame unless a range plays.
    int getEndFrame() const { return playback_.getEndFrame(); }
    // The timeline's own last frame and speed.
    int getDuration() const { return timeline_->endFrame; }
    float getFrameRate() const { return timeline_->fps; }
    const LayoutTimeline& getTimeline() const { return *timeline_; }

private:
    explicit TimelineAction(std::shared_ptr<const LayoutTimeline> timeline);
    void bind(Node* root);
    void unbind();
    void apply(const LayoutTrack& track, const TimelineValue& value) const;

    std::shared_ptr<const LayoutTimeline> timeline_;
    TimelinePlayback playback_;
    std::vector<Node*> trackNodes_;  // parallel to timeline_->tracks; each retained
};

}  // namespace engine
