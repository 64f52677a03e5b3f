/*
 * Shows the offline notice, testing the flag first so that the connection is no longer queried
 * once it is set.
 */
#include "game/online/ConnectionWarning.h"

#include "engine/base/Device.h"
#include "game/core/Define.h"
#include "game/core/Util.h"
#include "game/online/PlatformUtil.h"

bool ConnectionWarning::hasWarned = false;

bool ConnectionWarning::showOnceWhenOffline() {
    if (hasWarned || PlatformUtil::getConnectionStatus() != 0) return false;
    const int lang = Util::getLang();
    // Entries lang and 4 + lang belong together: language 1 uses entries 1 and 5.
    engine::Device::showMessageBox(Define::CONNECTION_CHECK_DIALOG[4 + lang], Define::CONNECTION_CHECK_DIALOG[lang]);
    hasWarned = true;
    return true;
}
