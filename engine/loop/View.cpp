/*
 * Draws the Director's running scene on request through a Renderer that is built on the first
 * drawFrame, so a view that is not asked for a picture does not pay for one. endFrame and
 * saveFrame both go through drawFrame, which counts the picture and then passes it to the virtual
 * present.
 */
#include "engine/loop/View.h"

#include <algorithm>
#include <cmath>

#include "engine/loop/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"

namespace engine {

namespace {

const Image& emptyImage() {
    static const Image empty;
    return empty;
}

}  // namespace

View::View(std::string name) : name_(std::move(name)) {}

View::~View() = default;

View* View::create(const std::string& name) {
    auto* view = new View(name);
    view->autorelease();
    return view;
}

void View::setDesignResolutionSize(float width, float height, ResolutionPolicy policy) {
    // Ignoring zero and negative sizes keeps getScale from dividing by zero.
    if (width <= 0.0f || height <= 0.0f) return;
    designSize_ = Size(width, height);
    policy_ = policy;
}

void View::setFrameSize(float width, float height) {
    frameSize_ = Size(width, height);
    frameSizeSet_ = width > 0.0f && height > 0.0f;
}

Size View::getFrameSize() const { return frameSizeSet_ ? frameSize_ : designSize_; }

float View::getScale() const {
    const Size frame = getFrameSize();
    // The smaller ratio wins: a 1080 x 1440 frame over a 540 x 960 design gives min(2, 1.5) = 1.5.
    return std::min(frame.width / designSize_.width, frame.height / designSize_.height);
}

const Image& View::drawFrame() {
    if (!renderer_) renderer_ = std::make_unique<render::Renderer>();
    const int width = static_cast<int>(std::lround(designSize_.width));
    const int height = static_cast<int>(std::lround(designSize_.height));
    const Image& frame = renderer_->draw(Director::getInstance()->getRunningScene(), width, height);
    // Counted before present, so an override already sees hasFrame() as true.
    ++drawnFrames_;
    present(frame);
    return frame;
}

const Image& View::getLastFrame() const { return renderer_ ? renderer_->lastFrame() : emptyImage(); }

bool View::hasFrame() const { return drawnFrames_ > 0; }

bool View::saveFrame(const std::string& path, std::string* error) {
    if (!hasFrame()) drawFrame();
    return getLastFrame().savePng(path, error);
}

void View::endFrame() {
    if (drawEveryFrame_) drawFrame();
}

void View::present(const Image&) {}

}  // namespace engine
