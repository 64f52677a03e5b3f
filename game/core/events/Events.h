#pragma once

// Every event class of the bus.
#include "game/core/events/AppEvents.h"
#include "game/core/events/CurrencyEvents.h"
#include "game/core/events/EnemyEvents.h"
#include "game/core/events/NpcEvents.h"
#include "game/core/events/PlayerSkillEvents.h"
#include "game/core/events/SavedataEvents.h"
#include "game/core/events/ShopEvents.h"
#include "game/core/events/SupplyEvents.h"
#include "game/core/events/WorldEvents.h"
