/*
 * Turns elapsed seconds into whole frame numbers within a span. The position is kept as a
 * fractional count of frames since the span's start, so deltas shorter than a frame add up. The
 * goto calls store the span and then the frame, which resets that count; advance moves it.
 */
#include "engine/layout/TimelinePlayback.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Frame times are sums of single-precision frame deltas; a frame missed by rounding alone counts.
constexpr double kFrameEpsilon = 1e-4;

}  // namespace

TimelinePlayback::TimelinePlayback(const LayoutTimeline& timeline, Applier applier)
    : timeline_(timeline), applier_(std::move(applier)), end_(timeline.endFrame) {}

void TimelinePlayback::gotoFrameAndPlay(int frame, bool loop) { gotoFrameAndPlay(0, timeline_.endFrame, frame, loop); }

void TimelinePlayback::gotoFrameAndPlay(int start, int end, int frame, bool loop) {
    start = std::clamp(start, 0, timeline_.endFrame);
    end = std::clamp(end, 0, timeline_.endFrame);
    if (end < start) std::swap(start, end);
    start_ = start;
    end_ = end;
    loop_ = loop;
    playing_ = true;
    // Comes after the span is stored, because setFrame measures the phase from start_: frame 12 in
    // a span from 10 gives phase 2.
    setFrame(std::clamp(frame, start_, end_));
}

void TimelinePlayback::gotoFrameAndPause(int frame) {
    start_ = 0;
    end_ = timeline_.endFrame;
    playing_ = false;
    setFrame(std::clamp(frame, start_, end_));
}

bool TimelinePlayback::play(const std::string& rangeName, bool loop) {
    const LayoutRange* range = timeline_.findRange(rangeName);
    if (!range) return false;
    gotoFrameAndPlay(range->start, range->end, range->start, loop);
    return true;
}

void TimelinePlayback::setFrame(int frame) {
    frame_ = frame;
    phase_ = frame_ - start_;
    apply();
}

void TimelinePlayback::advance(float dt) {
    // The negated comparison also turns away a NaN dt.
    if (!playing_ || !(dt > 0.0f)) return;
    phase_ += static_cast<double>(dt) * timeline_.fps;
    // The last frame is shown for a full frame too: 10 to 14 is a span of 5.
    const double span = end_ - start_ + 1;
    if (phase_ + kFrameEpsilon >= span) {
        if (loop_) {
            // With span 5, phase 5.3 wraps to 0.3. Phase 4.99995 counts as the end and comes out
            // just below zero, hence the clamp that follows.
            phase_ = std::fmod(phase_ + kFrameEpsilon, span) - kFrameEpsilon;
            if (phase_ < 0.0) phase_ = 0.0;
        } else {
            phase_ = span - 1;
            playing_ = false;
        }
    }
    const int frame = start_ + static_cast<int>(std::floor(phase_ + kFrameEpsilon));
    if (frame != frame_) {
        frame_ = std::min(frame, end_);
        apply();
    }
}

void TimelinePlayback::apply() const {
    if (!applier_) return;
    for (const auto& track : timeline_.tracks) applier_(track, track.valueAt(static_cast<float>(frame_)));
}

}  // namespace engine
