#pragma once

#include <functional>
#include <string>

#include "engine/layout/LayoutData.h"

// The clock of a layout's timeline, without the nodes: the current frame, the frames it plays
// between, looping and pausing. Every time the frame is set or moves, each track's value at that
// frame goes to the applier, which the timeline action uses to move the named children.
namespace engine {

class TimelinePlayback {
public:
    using Applier = std::function<void(const LayoutTrack& track, const TimelineValue& value)>;

    // The timeline must outlive the playback.
    explicit TimelinePlayback(const LayoutTimeline& timeline, Applier applier = {});

    void setApplier(Applier applier) { applier_ = std::move(applier); }

    // Goes to a frame (clamped to 0..end frame), applies it and plays on from there to the end
    // frame; a looping play goes on from frame 0 (or the range's start) after the end.
    void gotoFrameAndPlay(int frame, bool loop = true);
    // Plays between two frames (clamped, in order), starting at `start`.
    void gotoFrameAndPlay(int start, int end, int frame, bool loop);
    // Goes to a frame, applies it and pauses there.
    void gotoFrameAndPause(int frame);
    // Plays a named range from its start; false (and nothing changes) when the timeline has no
    // range of that name.
    bool play(const std::string& rangeName, bool loop);
    void pause() { playing_ = false; }
    void resume() { playing_ = true; }
    bool isPlaying() const { return playing_; }

    // Moves the frame by dt seconds at the timeline's frames per second and applies the new frame
    // when it changed. Past the last frame of its span a looping play starts the span again; a
    // play that does not loop rests on the last frame and stops.
    void advance(float dt);

    int getCurrentFrame() const { return frame_; }
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }  // of the current span; the timeline's end frame by default
    bool isLooping() const { return loop_; }
    const LayoutTimeline& timeline() const { return timeline_; }

private:
    void setFrame(int frame);
    void apply() const;

    const LayoutTimeline& timeline_;
    Applier applier_;
    int start_ = 0;
    int end_ = 0;
    int frame_ = 0;
    double phase_ = 0.0;  // frames elapsed since the span's start
    bool loop_ = true;
    bool playing_ = false;
};

}  // namespace engine
