/*
 * Keeps the ad SDK in force in one shared slot, filled with a desktop SDK on first use or when
 * null is installed.
 */
#include "platform/AdSdk.h"

#include "platform/DesktopAdSdk.h"

namespace platform {
namespace {

std::shared_ptr<AdSdk>& installed() {
    static auto* sdk = new std::shared_ptr<AdSdk>();
    return *sdk;
}

}  // namespace

AdSdk& adSdk() {
    if (!installed()) installed() = std::make_shared<DesktopAdSdk>();
    return *installed();
}

void installAdSdk(std::shared_ptr<AdSdk> sdk) { installed() = sdk ? std::move(sdk) : std::make_shared<DesktopAdSdk>(); }

}  // namespace platform
