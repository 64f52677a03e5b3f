#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/base/FileUtils.h"
#include "engine/input/Input.h"
#include "engine/loop/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/core/AppSetting.h"
#include "game/core/EventManager.h"
#include "game/core/SaveDataManager.h"
#include "game/core/TimeManager.h"
#include "tests/support/EngineTestSupport.h"
#include "tests/support/TempDir.h"

namespace widgettest {

using kvlma::test::kFrame;
using kvlma::test::stepFrames;

// A save store in a temp folder (texts, click volumes and effect levels read it), the widgets'
// fixtures on the search path, an event bus, and a running scene built on one layer.
class WidgetTest : public kvlma::test::TempDirTest {
protected:
    void SetUp() override {
        engine::FileUtils::getInstance()->setWritablePath(tempDir());
        SaveDataManager::getInstance()->setDatabaseKey("widgets-test-key-0000000000000001");
        AppSetting::initSaveDb();
        engine::FileUtils::getInstance()->addSearchPath(kvlma::test::fixturePath("widgets").string() + "/");
        EventManager::initialize();
        layer = kvlma::test::runSceneWithLayer();
        stepFrames(1);
    }

    static TimeManager* time() { return TimeManager::getInstance(); }
    static void postMissionClear() { EventManager::getInstance()->sendEvent(std::make_shared<MissionClearEvent>()); }

    engine::Layer* layer = nullptr;
};

}  // namespace widgettest
