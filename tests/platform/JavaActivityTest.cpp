/*
 * Tests the desktop replacement for the Java activity, in both directions. Calls into it go by
 * method name plus JNI signature, are checked against that signature and are then logged as text.
 * Answers come back through handlers set on JavaNatives, which are shared static state and run
 * from the game-thread queue on later frames. The signature parser is tested separately at the
 * end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/GameThread.h"
#include "platform/DesktopJavaActivity.h"

namespace {

using platform::DesktopJavaActivity;
using platform::JavaNatives;
using platform::JavaValue;
using Strings = std::vector<std::string>;

TEST(DesktopJavaActivity, HasTheActivitysStaticMethodsByNameAndSignature) {
    DesktopJavaActivity activity;
    struct Case {
        const char* name;
        const char* signature;
    };
    for (const Case c : {Case{"getUnConsumedItemName", "([Ljava/lang/String;)V"}, Case{"initInters", "()V"},
                         Case{"showInters", "(I)V"}, Case{"showLocalNotification", "(Ljava/lang/String;II)V"},
                         Case{"cancelLocalNotification", "(I)V"}, Case{"getConnectionStatus", "()I"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(activity.getStaticMethodInfo(c.name, c.signature));
    }
    // Name and signature must both match: here one int parameter is missing, and in the next check
    // just the return type differs.
    EXPECT_FALSE(activity.getStaticMethodInfo("showLocalNotification", "(Ljava/lang/String;I)V"));
    EXPECT_FALSE(activity.getStaticMethodInfo("getConnectionStatus", "()V"));
    EXPECT_FALSE(activity.getStaticMethodInfo("noSuchMethod", "()V"));

    activity.removeMethod("getConnectionStatus");
    EXPECT_FALSE(activity.getStaticMethodInfo("getConnectionStatus", "()I"));
    // Calling a method that is gone throws instead of returning a default, so callers have to ask
    // getStaticMethodInfo first.
    EXPECT_THROW(activity.callStaticIntMethod("getConnectionStatus", "()I", {}), std::logic_error);
    // Arguments that do not fit the signature are a programming error, as they would be on the phone.
    EXPECT_THROW(activity.callStaticVoidMethod("cancelLocalNotification", "(I)V", {JavaValue{std::string("1")}}),
                 std::logic_error);
    // Two arguments for a three-parameter signature; the call above has the right count but a
    // string where an int is needed.
    EXPECT_THROW(activity.callStaticVoidMethod("showLocalNotification", "(Ljava/lang/String;II)V",
                                               {JavaValue{std::string("t")}, JavaValue{1}}),
                 std::logic_error);
    // Rejected calls are not logged.
    EXPECT_TRUE(activity.calls().empty());
}

TEST(DesktopJavaActivity, NotificationsAndConnectionStatus) {
    DesktopJavaActivity activity;
    const std::string show = "showLocalNotification", sig = "(Ljava/lang/String;II)V";
    // Cancelling an id that was not scheduled is accepted and logged, but changes nothing.
    activity.callStaticVoidMethod("cancelLocalNotification", "(I)V", {JavaValue{1}});
    activity.callStaticVoidMethod(show, sig,
                                  {JavaValue{std::string("Gold is waiting")}, JavaValue{86400}, JavaValue{1}});
    activity.callStaticVoidMethod(show, sig, {JavaValue{std::string("Heroes are back")}, JavaValue{120}, JavaValue{0}});
    activity.callStaticVoidMethod("cancelLocalNotification", "(I)V", {JavaValue{0}});
    // Ids 1 and 0 were scheduled and then 0 was cancelled, which leaves the entry for 1 with its
    // text and delay.
    EXPECT_EQ(activity.scheduledNotifications(),
              (std::map<int, DesktopJavaActivity::Notification>{{1, {"Gold is waiting", 86400}}}));
    EXPECT_EQ(activity.calls(),
              (Strings{"cancelLocalNotification(1)", "showLocalNotification(Gold is waiting,86400,1)",
                       "showLocalNotification(Heroes are back,120,0)", "cancelLocalNotification(0)"}));

    EXPECT_EQ(activity.callStaticIntMethod("getConnectionStatus", "()I", {}), 1);
    activity.setConnectionStatus(-1);
    EXPECT_EQ(activity.callStaticIntMethod("getConnectionStatus", "()I", {}), -1);
}

TEST(DesktopJavaActivity, AGameThatRunsForDaysKeepsOnlyTheLatestCalls) {
    DesktopJavaActivity activity;
    // Well past the limit, and not a multiple of it, so the log has been trimmed along the way and
    // the final size need not fall on a round boundary.
    const std::size_t made = DesktopJavaActivity::kKeptCalls * 5 + 7;
    for (std::size_t i = 0; i < made; ++i)
        activity.callStaticVoidMethod("cancelLocalNotification", "(I)V", {JavaValue{static_cast<int>(i)}});
    const Strings& kept = activity.calls();
    ASSERT_GE(kept.size(), DesktopJavaActivity::kKeptCalls);
    ASSERT_LE(kept.size(), DesktopJavaActivity::kKeptCalls * 2);
    EXPECT_EQ(kept.back(), "cancelLocalNotification(" + std::to_string(made - 1) + ")");
    // Together with the check on the last entry this shows that the oldest calls are the ones
    // dropped. If kKeptCalls + 7 entries remained, the first would carry the number kKeptCalls *
    // 4, because numbering starts at 0.
    EXPECT_EQ(kept.front(), "cancelLocalNotification(" + std::to_string(made - kept.size()) + ")");
}

TEST(DesktopJavaActivity, NativeCallbacksArriveOnALaterFrame) {
    DesktopJavaActivity activity;
    std::vector<Strings> returned;
    int closed = 0, errors = 0;
    JavaNatives::setUnConsumedItemsHandler([&](const Strings& ids) { returned.push_back(ids); });
    JavaNatives::setInterstitialClosedHandler([&] { ++closed; });
    JavaNatives::setInterstitialErrorHandler([&] { ++errors; });

    // The order differs from the request below on purpose, and "other" is never asked for. The
    // answer is the overlap in request order: diamond1 and diamond3, with diamond2 left out
    // because it is not unconsumed.
    activity.setUnConsumedProductIds({"p.diamond3", "p.diamond1", "other"});
    activity.callStaticVoidMethod("getUnConsumedItemName", "([Ljava/lang/String;)V",
                                  {JavaValue{Strings{"p.diamond1", "p.diamond2", "p.diamond3"}}});
    activity.callStaticVoidMethod("showInters", "(I)V", {JavaValue{2}});
    EXPECT_TRUE(returned.empty());
    EXPECT_EQ(closed, 0);
    // The activity answers on one frame and the native entry hands over to the next.
    for (int frame = 0; frame < 3; ++frame) engine::drainGameThreadTasks();
    EXPECT_EQ(returned, (std::vector<Strings>{Strings{"p.diamond1", "p.diamond3"}})) << "in the order they were asked";
    EXPECT_EQ(closed, 1);

    activity.setInterstitialFails(true);
    activity.callStaticVoidMethod("showInters", "(I)V", {JavaValue{0}});
    // Two drains carry the answer through both hops; the third would expose a callback that is
    // delivered twice.
    for (int frame = 0; frame < 3; ++frame) engine::drainGameThreadTasks();
    EXPECT_EQ(errors, 1);
    // A list argument is logged in square brackets with its items separated by a bar.
    EXPECT_EQ(activity.calls()[0], "getUnConsumedItemName([p.diamond1|p.diamond2|p.diamond3])");

    // Native calls from another thread still run on the game thread, without a handler they are dropped.
    JavaNatives::setInterstitialClosedHandler({});
    // Joining before the drain guarantees the other thread has made its call by then, so the
    // result does not depend on timing.
    std::thread([] { JavaNatives::interstitialClosed(); }).join();
    EXPECT_NO_THROW(engine::drainGameThreadTasks());
    // The one count is from the first showInters. The failed one went to the error handler
    // instead, and the call from the thread found no handler.
    EXPECT_EQ(closed, 1);
}

TEST(JavaSignature, ParameterTypesAndMalformedSignatures) {
    std::string result;
    EXPECT_EQ(platform::javaParameterTypes("(Ljava/lang/String;II)V", &result),
              (Strings{"Ljava/lang/String;", "I", "I"}));
    EXPECT_EQ(result, "V");
    // The array bracket belongs to the type that follows it, so this is one parameter. The result
    // pointer may be left out.
    EXPECT_EQ(platform::javaParameterTypes("([Ljava/lang/String;)V"), Strings{"[Ljava/lang/String;"});
    EXPECT_EQ(platform::javaParameterTypes("()I", &result), Strings{});
    EXPECT_EQ(result, "I");
    // In order: no parentheses at all (twice), an unclosed list, an unknown type letter, a class
    // name without its semicolon, no return type, text after the return type, and void used as a
    // parameter.
    for (const char* bad : {"", "I", "(I", "(Q)V", "(Ljava/lang/String)V", "()", "()VV", "(V)V"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(platform::javaParameterTypes(bad), std::invalid_argument);
    }
}

}  // namespace
