#pragma once

#include <string>
#include <vector>

// The Java activity's side of the store: it finds the products the store still holds as bought but
// not consumed (paid for, never completed in the game) and reports their ids back through a native
// callback, which hands them to IapManager.
class IapSupport {
public:
    IapSupport() = delete;

    // Asks the activity ("getUnConsumedItemName" "([Ljava/lang/String;)V") about these store product
    // ids, in order. Throws std::runtime_error("failed") when the activity lacks the method.
    static void getUnConsumedItemName(const std::vector<std::string>& productIds);

    // The activity's answer: the owned, unconsumed product ids, passed on to IapManager in order.
    static void onUnConsumedItemsReturned(const std::vector<std::string>& productIds);
    // Makes the activity's answers reach onUnConsumedItemsReturned.
    static void registerNativeCallback();
};
