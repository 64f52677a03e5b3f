/*
 * Prints one line on the given stream for each flush notice from the save store; the reason is
 * printed only when writing has stopped.
 */
#include "app/SaveStateReport.h"

#include <string>

#include "game/core/SaveDataManager.h"

void reportSaveStateOn(std::ostream& err) {
    SaveDataManager::getInstance()->setFlushStateListener([&err](bool writing, const std::string& reason) {
        if (writing)
            err << "kvlma: the save is being written again" << std::endl;
        else
            err << "kvlma: the save is no longer being written: " << reason << std::endl;
    });
}
