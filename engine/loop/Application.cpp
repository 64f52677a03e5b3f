/*
 * Keeps the current application and the context attributes in function-local statics, which are
 * made on first use, so an application that is itself a static object can register safely.
 */
#include "engine/loop/Application.h"

#include "engine/loop/Director.h"

namespace engine {
namespace {

Application*& instance() {
    static Application* app = nullptr;
    return app;
}

ContextAttributes& attributes() {
    static ContextAttributes attrs;
    return attrs;
}

}  // namespace

Application::Application() { instance() = this; }

Application::~Application() {
    // When a newer application has registered meanwhile, destroying this one leaves the newer one
    // in place.
    if (instance() == this) instance() = nullptr;
}

Application* Application::getInstance() { return instance(); }

void Application::setAnimationInterval(float seconds) { Director::getInstance()->setAnimationInterval(seconds); }

void Application::setContextAttributes(const ContextAttributes& attrs) { attributes() = attrs; }

ContextAttributes Application::getContextAttributes() { return attributes(); }

bool Application::launch() {
    if (launched_) return launchResult_;
    // Set before the callbacks, so a launch() made from inside them returns false instead of
    // starting again.
    launched_ = true;
    initContextAttributes();
    launchResult_ = onLaunch();
    return launchResult_;
}

void Application::enterBackground() { onEnterBackground(); }

void Application::enterForeground() { onEnterForeground(); }

}  // namespace engine
