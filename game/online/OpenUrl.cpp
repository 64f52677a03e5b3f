/*
 * Hands web addresses, the store page's among them, to the device.
 */
#include "game/online/OpenUrl.h"

#include "config/Settings.h"
#include "engine/base/Device.h"

void OpenUrl::exec(const std::string& url) { engine::Device::openURL(url); }

void OpenUrl::openStore() { exec(kvlma::settings::storePageUrl()); }
