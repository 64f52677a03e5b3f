/*
 * Checks that described settings hide their secrets and that server addresses come out in the
 * right precedence with a closing slash. The address test changes process-wide state, namely
 * environment variables and the override, and undoes it before it ends.
 */
#include "config/Settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace kvlma;

// Returns a visible marker for an unknown name, so a misspelt setting fails clearly instead of
// looking like an empty value.
std::string valueOf(const std::string& name) {
    for (const auto& entry : settings::describe())
        if (entry.name == name) return entry.value;
    return "<missing>";
}

TEST(Settings, KeysAreMaskedAndEverySettingIsDescribed) {
    const auto entries = settings::describe();
    ASSERT_EQ(entries.size(), 10u);
    for (const auto& entry : entries) {
        if (!entry.secret) continue;
        EXPECT_EQ(entry.value.find_first_not_of('*'), std::string::npos) << entry.name;
    }
    EXPECT_EQ(valueOf("save_db_key"), std::string(32, '*'));
    EXPECT_EQ(valueOf("master_db_key"), std::string(32, '*'));
    EXPECT_EQ(settings::saveDbKey().size(), 32u);
    EXPECT_EQ(settings::masterDbKey().size(), 32u);
}

TEST(Settings, ServerUrlsFollowEnvironmentThenFlagAndEndWithSlash) {
    unsetenv("KVLMA_GAME_SERVER");
    unsetenv("KVLMA_ASSET_SERVER");
    const std::string built = settings::gameServerUrl();
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(built.back(), '/');

    // Given without a closing slash, which the getter has to add.
    setenv("KVLMA_GAME_SERVER", "http://127.0.0.1:4321", 1);
    EXPECT_EQ(settings::gameServerUrl(), "http://127.0.0.1:4321/");
    EXPECT_EQ(valueOf("game_server_url"), "http://127.0.0.1:4321/");

    // The environment variable is still set here, so this shows that the override wins over it.
    settings::overrideGameServerUrl("http://127.0.0.1:9/api/");
    EXPECT_EQ(settings::gameServerUrl(), "http://127.0.0.1:9/api/");

    // An empty override removes the earlier one; with the variable gone too, the built-in address
    // must return.
    settings::overrideGameServerUrl("");
    unsetenv("KVLMA_GAME_SERVER");
    EXPECT_EQ(settings::gameServerUrl(), built);

    setenv("KVLMA_ASSET_SERVER", "http://127.0.0.1:5555/assets", 1);
    EXPECT_EQ(settings::assetServerUrl(), "http://127.0.0.1:5555/assets/");
    unsetenv("KVLMA_ASSET_SERVER");
}

}  // namespace
