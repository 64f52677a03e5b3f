/*
 * One shared slot owns the plug-in, filled on first access or by an install.
 */
#include "platform/StorePlugin.h"

#include "platform/DesktopStorePlugin.h"

namespace platform {
namespace {

std::shared_ptr<StorePlugin>& installed() {
    // Never deleted, so the slot stays usable during static destruction.
    static auto* plugin = new std::shared_ptr<StorePlugin>();
    return *plugin;
}

}  // namespace

StorePlugin& storePlugin() {
    if (!installed()) installed() = std::make_shared<DesktopStorePlugin>();
    return *installed();
}

// References obtained earlier from storePlugin() may dangle afterwards.
void installStorePlugin(std::shared_ptr<StorePlugin> plugin) {
    installed() = plugin ? std::move(plugin) : std::make_shared<DesktopStorePlugin>();
}

}  // namespace platform
