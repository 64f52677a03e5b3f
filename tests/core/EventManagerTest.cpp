/*
 * Exercises an event bus that is a single global instance: handlers are registered per event
 * class, receive an id, and run in registration order when an event of exactly that class is
 * posted. Most tests let handlers append to a shared list and compare it with the expected
 * sequence, above all where handlers add, remove, post, throw or end the bus in the middle of a
 * dispatch. A second group covers the owning layer on top, where a subscription removes its
 * handler when it goes away and a slot holds one handler at a time. The bus must be initialized
 * before it is used, and a pointer to it is useless once it has been finalized. Two closing tests
 * look at event payloads and at the trimming of shop titles.
 */
#include "game/core/EventManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A class derived from an event class: its posts must not reach the base class's handlers.
class DerivedGoldEvent : public GoldUpdateEvent {
public:
    using GoldUpdateEvent::GoldUpdateEvent;
};

// Gives each test a fresh bus and an empty call list. bus is a plain pointer to the global
// instance, so a test that finalizes and initializes again has to fetch it anew before posting.
class EventManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // initialize() keeps a bus that already exists, so without this call leftover handlers and
        // an advanced id counter would carry over and the exact ids expected below would be wrong.
        EventManager::finalize();
        EventManager::initialize();
        bus = EventManager::getInstance();
        ASSERT_NE(bus, nullptr);
    }
    void TearDown() override { EventManager::finalize(); }

    EventManager* bus = nullptr;
    std::vector<std::string> calls;
};

// The counter is shared by all event classes: Gold gets 2, Shake 3, Gold again 4. Removing 4 does
// not free it, so the next handler gets 5 and a stale id cannot hit a newer handler on the same
// bus.
TEST_F(EventManagerTest, IdsComeFromOneCounterStartingAtTwoAndAreNeverReused) {
    const auto noop = [](std::shared_ptr<EventBase>) {};
    EXPECT_EQ(bus->setEventHandler<GoldUpdateEvent>(noop), 2u);
    EXPECT_EQ(bus->setEventHandler<ShakeEvent>(noop), 3u);
    std::uint64_t id = bus->setEventHandler<GoldUpdateEvent>(noop);
    EXPECT_EQ(id, 4u);
    bus->removeEventHandler<GoldUpdateEvent>(id);
    EXPECT_EQ(bus->setEventHandler<GoldUpdateEvent>(noop), 5u);
}

TEST_F(EventManagerTest, FinalizeEndsTheBusAndANewBusStartsAtTwoAgain) {
    auto owner = std::make_shared<int>(7);
    std::weak_ptr<int> watch = owner;
    // The handler's capture holds a share of the int. After owner.reset() it is the last one, so
    // watch shows whether the handler is still alive.
    bus->setEventHandler<ShakeEvent>([owner](std::shared_ptr<EventBase>) {});
    bus->setEventHandler<ShakeEvent>([](std::shared_ptr<EventBase>) {});
    owner.reset();
    EXPECT_FALSE(watch.expired());

    EventManager::initialize();  // a second initialize keeps the bus
    EXPECT_EQ(EventManager::getInstance(), bus);

    EventManager::finalize();
    EXPECT_EQ(EventManager::getInstance(), nullptr);
    EXPECT_TRUE(watch.expired()) << "the handlers die with their bus";

    // The counter belongs to the bus and not to the process, so ids repeat from one bus to the
    // next. Code that keeps an id across a restart could name a different handler.
    EventManager::initialize();
    EXPECT_EQ(EventManager::getInstance()->setEventHandler<GoldUpdateEvent>([](std::shared_ptr<EventBase>) {}), 2u);
}

TEST_F(EventManagerTest, HandlersRunInRegistrationOrderAndRemovalKeepsTheRest) {
    std::uint64_t first =
        bus->setEventHandler<GoldUpdateEvent>([this](std::shared_ptr<EventBase>) { calls.push_back("a"); });
    bus->setEventHandler<GoldUpdateEvent>([this](std::shared_ptr<EventBase>) { calls.push_back("b"); });
    bus->setEventHandler<GoldUpdateEvent>([this](std::shared_ptr<EventBase>) { calls.push_back("c"); });

    bus->sendEvent(std::make_shared<GoldUpdateEvent>(5));
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));

    calls.clear();
    bus->removeEventHandler<GoldUpdateEvent>(first);
    bus->removeEventHandler<GoldUpdateEvent>(first);  // gone already: nothing changes
    // The ids here are 2, 3 and 4, so 3 is handler "b", registered for GoldUpdateEvent. Removal
    // looks only in the list of the class it is called with, which is why "b" still runs below.
    bus->removeEventHandler<ShakeEvent>(3);           // an id of another class: nothing changes
    bus->sendEvent(std::make_shared<GoldUpdateEvent>(5));
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "c"}));
}

// A removal takes effect inside the running post: a handler not yet reached is skipped, while the
// one that is running finishes normally.
TEST_F(EventManagerTest, RemovalDuringDispatchSkipsTheRemovedHandler) {
    std::uint64_t self = 0;
    std::uint64_t later = 0;
    // The id is known only once setEventHandler has returned, so the lambda captures self by
    // reference. A copy would hold 0 and remove nothing.
    self = bus->setEventHandler<MissionClearEvent>([&](std::shared_ptr<EventBase>) {
        bus->removeEventHandler<MissionClearEvent>(self);  // a dialog closing itself
        // Uses the lambda's captures after its own removal, so the bus must keep the function
        // object alive until the call returns.
        calls.push_back("self ran to its end");
    });
    bus->setEventHandler<MissionClearEvent>([&](std::shared_ptr<EventBase>) {
        calls.push_back("middle");
        bus->removeEventHandler<MissionClearEvent>(later);
    });
    later = bus->setEventHandler<MissionClearEvent>([&](std::shared_ptr<EventBase>) { calls.push_back("later"); });

    bus->sendEvent(std::make_shared<MissionClearEvent>());
    EXPECT_EQ(calls, (std::vector<std::string>{"self ran to its end", "middle"}));

    calls.clear();
    bus->sendEvent(std::make_shared<MissionClearEvent>());
    // The first post left only "middle" in the list, and its repeated removal of an id already
    // gone has no effect.
    EXPECT_EQ(calls, (std::vector<std::string>{"middle"}));
}

TEST_F(EventManagerTest, RegistrationDuringDispatchWaitsForTheNextPost) {
    bool registered = false;
    bus->setEventHandler<LevelUpdateEvent>([&](std::shared_ptr<EventBase>) {
        calls.push_back("first");
        // Without this flag each post would register one more "new" handler, and the second post's
        // expected list would no longer be the end of it.
        if (!registered) {
            registered = true;
            bus->setEventHandler<LevelUpdateEvent>([&](std::shared_ptr<EventBase>) { calls.push_back("new"); });
        }
    });

    bus->sendEvent(std::make_shared<LevelUpdateEvent>());
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    bus->sendEvent(std::make_shared<LevelUpdateEvent>());
    // In the second post "new" comes after "first", because a handler added during a dispatch goes
    // to the end of the list.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "new"}));
}

TEST_F(EventManagerTest, APostInsideAPostOfTheSameClassSeesTheListAsItStandsThen) {
    // The outer post: a, b (posts again once, then removes c and adds d), c. The inner post runs a
    // and b; c is removed while both posts are under way, d is added during the outer one.
    int depth = 0;
    // Filled in after b is registered, so b must see it by reference. It is set before the first
    // post.
    std::uint64_t c = 0;
    bus->setEventHandler<LevelUpdateEvent>(
        [&](std::shared_ptr<EventBase>) { calls.push_back("a" + std::to_string(depth)); });
    // Runs twice in one outer post. At depth 0 it posts again; at depth 1 it changes the list and
    // returns, which also ends the recursion.
    bus->setEventHandler<LevelUpdateEvent>([&](std::shared_ptr<EventBase>) {
        calls.push_back("b" + std::to_string(depth));
        if (depth > 0) {
            bus->removeEventHandler<LevelUpdateEvent>(c);
            bus->setEventHandler<LevelUpdateEvent>([&](std::shared_ptr<EventBase>) { calls.push_back("d"); });
            return;
        }
        // Raised only around the inner post, so the number in each call's name tells which post
        // made it: "a0" is the outer one, "a1" the inner one.
        ++depth;
        bus->sendEvent(std::make_shared<LevelUpdateEvent>());
        --depth;
    });
    c = bus->setEventHandler<LevelUpdateEvent>([&](std::shared_ptr<EventBase>) { calls.push_back("c"); });

    bus->sendEvent(std::make_shared<LevelUpdateEvent>());
    // c is missing because the inner b removed it before either post got that far. d is missing
    // because it was added while both posts were running, and neither picks up late additions.
    EXPECT_EQ(calls, (std::vector<std::string>{"a0", "b0", "a1", "b1"}));

    // Afterwards the list is a, b, d (b does not post again from depth 1).
    calls.clear();
    // Makes b take its list-changing branch straight away. c is already gone, so that removal does
    // nothing, and the second d added here has to wait for another post; hence a single "d" below.
    depth = 1;
    bus->sendEvent(std::make_shared<LevelUpdateEvent>());
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "d"}));
}

TEST_F(EventManagerTest, OnlyTheExactClassIsDeliveredWithItsPayload) {
    std::vector<std::string> golds;
    bus->setEventHandler<GoldUpdateEvent>([&](std::shared_ptr<EventBase> event) {
        // The cast would also succeed for DerivedGoldEvent, so it is not what keeps that event
        // out. The bus delivers by exact class, and a base-class handler never sees the derived
        // post.
        auto gold = std::dynamic_pointer_cast<GoldUpdateEvent>(event);
        if (!gold) return;
        golds.push_back(gold->gold.str());
    });

    // 10^40 is far beyond 64 bits, so the digits compared below show that the amount travels as a
    // big integer without narrowing.
    boost::multiprecision::cpp_int huge = boost::multiprecision::pow(boost::multiprecision::cpp_int(10), 40);
    bus->sendEvent(std::make_shared<GoldUpdateEvent>(huge));
    bus->sendEvent(std::make_shared<DerivedGoldEvent>(1));
    bus->sendEvent(std::make_shared<DiamondUpdateEvent>(2));
    bus->sendEvent(std::make_shared<BackgroundEvent>());  // a class nobody registered for
    EXPECT_EQ(golds, (std::vector<std::string>{"1" + std::string(40, '0')}));
}

// The bus does not catch: the exception leaves sendEvent, and handlers later in the list do not
// run for that post.
TEST_F(EventManagerTest, AHandlersExceptionReachesThePosterAndStopsTheDispatch) {
    const std::uint64_t thrower =
        bus->setEventHandler<SupplyGetEvent>([](std::shared_ptr<EventBase>) { throw std::runtime_error("boom"); });
    bus->setEventHandler<SupplyGetEvent>([this](std::shared_ptr<EventBase>) { calls.push_back("after"); });
    EXPECT_THROW(bus->sendEvent(std::make_shared<SupplyGetEvent>()), std::runtime_error);
    EXPECT_TRUE(calls.empty());

    // The post that threw is over: removing the handler now takes it out at once.
    bus->removeEventHandler<SupplyGetEvent>(thrower);
    // If the failed post still counted as under way, or the throwing handler were still in the
    // list, this post would not cleanly reach "after".
    bus->sendEvent(std::make_shared<SupplyGetEvent>());
    EXPECT_EQ(calls, (std::vector<std::string>{"after"}));
}

// The list of a finalized bus must survive until the running post has unwound, yet no further
// handler may be called. From then on bus points to an ended instance, so the last check goes
// through getInstance().
TEST_F(EventManagerTest, AHandlerThatEndsTheBusStopsTheDispatchSafely) {
    auto owner = std::make_shared<std::vector<std::string>>();
    bus->setEventHandler<PrestigeStartEvent>([this](std::shared_ptr<EventBase>) {
        calls.push_back("ends the bus");
        EventManager::finalize();
    });
    bus->setEventHandler<PrestigeStartEvent>([owner](std::shared_ptr<EventBase>) { owner->push_back("late"); });

    bus->sendEvent(std::make_shared<PrestigeStartEvent>());
    EXPECT_EQ(calls, (std::vector<std::string>{"ends the bus"}));
    EXPECT_TRUE(owner->empty());
    EXPECT_EQ(EventManager::getInstance(), nullptr);
}

// Subscriptions: handlers that take their own event class and go when their owner does.
class EventSubscriptionTest : public EventManagerTest {
protected:
    // A handler that notes its name and the gold it was given.
    EventSubscription noting(const std::string& name) {
        // name is copied into the handler because the argument may be a temporary. The handler
        // lasts only as long as the returned subscription, so callers must hold on to it. With
        // name "outer" and gold 1 it notes "outer1".
        return EventManager::subscribe<GoldUpdateEvent>(
            [this, name](const GoldUpdateEvent& event) { calls.push_back(name + event.gold.str()); });
    }
    void post(int gold) { bus->sendEvent(std::make_shared<GoldUpdateEvent>(gold)); }
};

TEST_F(EventSubscriptionTest, TheHandlerLivesExactlyAsLongAsItsSubscription) {
    {
        EventSubscription outer = noting("outer");
        {
            EventSubscription inner = noting("inner");
            EXPECT_EQ(inner.id(), outer.id() + 1) << "ids come from the bus's one counter";
            post(1);
        }
        // inner went out of scope with its block and took its handler along, so only outer hears
        // this post.
        post(2);
        outer.reset();
        EXPECT_FALSE(outer);
        outer.reset();  // already empty: nothing changes
        post(3);
    }
    post(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"outer1", "inner1", "outer2"}));
}

TEST_F(EventSubscriptionTest, MovingHandsTheHandlerOverAndAssigningOverRemovesTheOldOne) {
    EventSubscription first = noting("first");
    // The handler stays registered during the move; only the right to remove it changes hands.
    // Otherwise "first1" would be missing.
    EventSubscription moved(std::move(first));
    EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): a moved-from subscription is empty
    first.reset();        // and removes nothing
    post(1);

    EventSubscription other = noting("other");
    other = std::move(moved);  // "other" goes, "first" lives on in it
    post(2);
    // Assigning an empty subscription works like reset(): the handler held until now is removed,
    // so post(3) reaches nobody.
    other = EventSubscription();
    post(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "first2"}));
}

TEST_F(EventSubscriptionTest, ASlotKeepsOnlyItsNewestHandler) {
    EventSlot slot;
    // 0 means an empty slot. It cannot be confused with a real handler, because ids start at 2.
    EXPECT_EQ(slot.id(), 0u);
    EventSubscription older =
        EventManager::subscribe<GoldUpdateEvent>(slot, [this](const GoldUpdateEvent&) { calls.push_back("older"); });
    const std::uint64_t olderId = slot.id();
    EXPECT_EQ(older.id(), olderId);

    // Subscribing through an occupied slot removes the handler in it and empties the subscription
    // that owned it, without that owner doing anything.
    EventSubscription newer =
        EventManager::subscribe<GoldUpdateEvent>(slot, [this](const GoldUpdateEvent&) { calls.push_back("newer"); });
    EXPECT_FALSE(older) << "replaced by the newer screen's handler";
    post(1);
    // older was emptied by the replacement, so it no longer has a claim on the slot. If it still
    // had one, closing the old screen would silence the new one.
    older.reset();  // the older screen goes: the newer handler stays
    post(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"newer", "newer"}));
    EXPECT_EQ(slot.id(), newer.id());

    newer.reset();
    EXPECT_EQ(slot.id(), 0u) << "the screen took its handler along";
    post(3);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(EventSubscriptionTest, ResettingDuringDispatchSkipsTheHandlerFromThatPostOn) {
    // Both are declared before the handlers that use them, since the lambdas refer to variables
    // that receive their value only later.
    EventSubscription self;
    EventSubscription later;
    self = EventManager::subscribe<MissionClearEvent>([&](const MissionClearEvent&) {
        self.reset();  // a dialog closing itself: its handler object lives on until it returns
        calls.push_back("self ran to its end");
    });
    EventSubscription middle = EventManager::subscribe<MissionClearEvent>([&](const MissionClearEvent&) {
        calls.push_back("middle");
        // Drops the subscription of a handler that has not had its turn yet, which must keep it
        // out of the post already running.
        later = EventSubscription();
    });
    later = EventManager::subscribe<MissionClearEvent>([&](const MissionClearEvent&) { calls.push_back("later"); });

    bus->sendEvent(std::make_shared<MissionClearEvent>());
    bus->sendEvent(std::make_shared<MissionClearEvent>());
    EXPECT_EQ(calls, (std::vector<std::string>{"self ran to its end", "middle", "middle"}));
}

TEST_F(EventSubscriptionTest, AHandlerWhoseCaptureOwnsASubscriptionCanBeRemoved) {
    // Letting the removed handler go ends the subscription it holds, on the same list: the list
    // must be whole again before that happens, and the handlers after it must stay.
    auto inner = std::make_shared<EventSubscription>(noting("inner"));
    // The handler's copy of inner shares ownership, so "inner" stays registered for as long as
    // either copy exists.
    EventSubscription outer = EventManager::subscribe<GoldUpdateEvent>([inner](const GoldUpdateEvent&) {});
    EventSubscription third = noting("third");
    EventSubscription fourth = noting("fourth");
    // Leaves the handler's capture as the only owner. The next reset destroys that handler, which
    // destroys the inner subscription, so one removal starts another inside the same list.
    inner.reset();
    outer.reset();
    post(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"third1", "fourth1"}));
}

TEST_F(EventSubscriptionTest, OutlivingTheBusNeverTouchesALaterBus) {
    // Without a bus there is nothing to subscribe to.
    EventManager::finalize();
    // Subscribing without a bus is allowed and gives an empty subscription, so callers need no
    // check of their own.
    EventSubscription none = noting("none");
    EXPECT_FALSE(none);

    EventManager::initialize();
    bus = EventManager::getInstance();
    // old gets id 2 and slotted id 3, the same numbers that fresh and freshSlotted receive from
    // the next bus.
    EventSubscription old = noting("old");
    EventSlot slot;
    EventSubscription slotted = EventManager::subscribe<GoldUpdateEvent>(slot, [](const GoldUpdateEvent&) {});
    EventManager::finalize();
    // Ending the bus empties the subscriptions and the slot, though nobody reset them.
    EXPECT_FALSE(old);
    EXPECT_EQ(slot.id(), 0u);

    EventManager::initialize();  // the new bus hands out the same ids again
    bus = EventManager::getInstance();
    EventSubscription fresh = noting("fresh");
    EventSubscription freshSlotted =
        EventManager::subscribe<GoldUpdateEvent>([this](const GoldUpdateEvent&) { calls.push_back("second"); });
    EXPECT_EQ(fresh.id(), 2u);
    // If a subscription remembered nothing but its number, this would remove fresh, which now has
    // id 2, and the next line would remove the handler with id 3.
    old.reset();
    slotted.reset();
    // The slot outlived its bus and is used again for another event class. A leftover id 3 in it
    // would cost "second" its place, which the check below rules out.
    EventSubscription replacing = EventManager::subscribe<DiamondUpdateEvent>(slot, [](const DiamondUpdateEvent&) {});
    post(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"fresh1", "second"}));
}

TEST_F(EventSubscriptionTest, AHandlerThatEndsTheBusCanStillDropItsSubscriptions) {
    EventSubscription ending;
    EventSubscription late = noting("late");
    // Captures by reference because ending is assigned only when subscribe returns, and the
    // handler resets it while it is itself running.
    ending = EventManager::subscribe<PrestigeStartEvent>([&](const PrestigeStartEvent&) {
        EventManager::finalize();
        ending.reset();  // the ended bus is still being posted on: the removal is harmless
        late.reset();
        calls.push_back("ended");
    });
    EventSubscription after =
        EventManager::subscribe<PrestigeStartEvent>([this](const PrestigeStartEvent&) { calls.push_back("after"); });
    bus->sendEvent(std::make_shared<PrestigeStartEvent>());
    EXPECT_EQ(calls, (std::vector<std::string>{"ended"}));
    EXPECT_EQ(EventManager::getInstance(), nullptr);
    // Empty although nothing in the test reset it: it was still registered when the bus ended.
    EXPECT_FALSE(after);
}

TEST(EventPayloads, CarryTheirRecordsAndReferences) {
    PlayerSkillEntity skill;
    skill.skill_id = 3;
    skill.gold = 1.5f;
    // The amount is gold times ten to this power: 1.5 * 10^3 is the 1500 expected from getGold().
    skill.gold_exponential = 3;
    skill.name = "Volley";
    auto using_ = std::make_shared<PlayerSkillUsingEvent>(std::make_shared<const PlayerSkillEntity>(skill), 30000, 12);
    EXPECT_EQ(using_->entity->name, "Volley");
    EXPECT_EQ(using_->entity->getGold(), 1500);
    // An event made without arguments still carries an entity, so a handler may read it without a
    // null check.
    EXPECT_NE(PlayerSkillReadiedEvent().entity, nullptr);
    EXPECT_EQ(using_->totalTime, 30000);
    EXPECT_EQ(using_->timeLeft, 12);

    WorldEntity world;
    world.id = 4;
    auto update = std::make_shared<WorldUpdateEvent>(&world);
    EXPECT_EQ(update->world->id, 4);

    auto saved = std::make_shared<FinishUpdateSavedata>(true, "ABCDEF123456", "12345", "2026-12-27 10:00:00");
    EXPECT_TRUE(saved->isSuccess);
    EXPECT_EQ(saved->backupPass, "12345");

    auto enemyDied = std::make_shared<EnemyDieEvent>();
    // A default event refers to no enemy, and its weak reference reads as expired; a handler has
    // to lock it and be ready for nothing.
    EXPECT_TRUE(enemyDied->enemy.expired());
}

TEST(ShopItemEntityTitle, CutsOnlyATrailingParenthesisedPart) {
    struct Case {
        std::string storeTitle;
        std::string title;
    };
    // Only the last parenthesised part goes, and only at the very end: "Pack (A) (B)" keeps "(A)",
    // and "Pack (A) x" stays whole. The space before the cut part remains. The beginner pack's
    // title also ends in a parenthesis but must stay as it is.
    const std::vector<Case> cases = {
        {"Diamond Pack (Lumaform)", "Diamond Pack "},
        {"Beginner Pack (One time special for beginners)", "Beginner Pack (One time special for beginners)"},
        {"Diamond Pack", "Diamond Pack"},
        {"Pack (A) (B)", "Pack (A) "},
        {"Pack (A) x", "Pack (A) x"},
    };
    for (const Case& c : cases) {
        ShopItemEntity item;
        item.setTitle(c.storeTitle);
        EXPECT_EQ(item.title, c.title) << c.storeTitle;
    }
}

}  // namespace
