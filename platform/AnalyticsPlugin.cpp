/*
 * Holds the analytics plug-in in force in a shared slot, creating a desktop one on demand.
 */
#include "platform/AnalyticsPlugin.h"

#include "platform/DesktopAnalyticsPlugin.h"

namespace platform {
namespace {

std::shared_ptr<AnalyticsPlugin>& installed() {
    static auto* plugin = new std::shared_ptr<AnalyticsPlugin>();
    return *plugin;
}

}  // namespace

AnalyticsPlugin& analyticsPlugin() {
    if (!installed()) installed() = std::make_shared<DesktopAnalyticsPlugin>();
    return *installed();
}

// Replacing the plug-in drops the slot's share, so don't keep earlier analyticsPlugin()
// references.
void installAnalyticsPlugin(std::shared_ptr<AnalyticsPlugin> plugin) {
    installed() = plugin ? std::move(plugin) : std::make_shared<DesktopAnalyticsPlugin>();
}

}  // namespace platform
