#pragma once

#include <cstdint>
#include <functional>

#include "engine/anim/AnimationData.h"

// The clock of one animation player, without the node: which animation plays, from which frame,
// how many loops, and where the playhead is. The player node feeds it the frame's time and turns
// what it reports (user data reached, the end of a finite play) into its callbacks.
//
// Frames advance at the animation's frames per second (60 unless the file says otherwise), and no
// frame is skipped: a large step visits every frame it passes, so every user-data key on the way
// is reported. A play of n frames with a loop count of 1 ends once n frames' time has passed; the
// playhead then rests on the last frame.
namespace ss {

class AnimationPlayback {
public:
    struct Listener {
        std::function<void(const UserData&)> onUserData;
        std::function<void()> onEnd;
    };

    // Starts `animation` at `startFrame` (clamped to the animation); a loop count of 0 repeats for
    // ever. The keys of the start frame are reported by the first advance. A null animation stops.
    void play(const AnimationData* animation, int loopCount, int startFrame);
    // Ends the play where it is; nothing is reported.
    void stop();
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }

    // Moves the playhead by dt seconds and reports, in order, the user data of every frame reached
    // and then the end of a finite play. When a callback starts or stops a play, the rest of the
    // old play's reports are dropped.
    void advance(float dt, const Listener& listener);

    // Hand-stepping: moves the playhead (clamped) and reports nothing.
    void setFrameNo(int frame);
    int getFrameNo() const { return frame_; }
    // The frame count of the animation; 0 when none is set.
    int getMaxFrame() const { return animation_ ? animation_->frameCount : 0; }

    const AnimationData* animation() const { return animation_; }
    int loopCount() const { return loopCount_; }
    int loopsDone() const { return loopsDone_; }
    bool isPlaying() const { return playing_; }  // started, not stopped, not ended
    bool isPaused() const { return paused_; }
    // Changes with every play and stop, so a caller can tell whether a callback replaced the play.
    std::uint64_t generation() const { return generation_; }

private:
    // Steps one frame forward; false when the play ended.
    bool stepFrame(const Listener& listener, std::uint64_t generation);
    bool report(int frame, const Listener& listener, std::uint64_t generation);

    const AnimationData* animation_ = nullptr;
    int loopCount_ = 0;
    int loopsDone_ = 0;
    int frame_ = 0;
    double phase_ = 0.0;  // frames elapsed since the playhead reached frame_
    bool playing_ = false;
    bool paused_ = false;
    bool startKeysPending_ = false;
    std::uint64_t generation_ = 0;
};

}  // namespace ss
