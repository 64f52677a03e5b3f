#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class ActionInterval;
class Sequence;
}  // namespace engine

// Music and sound effects over the engine's audio engine, at the player's saved volumes
// ("bgm_volume", "se_volume", 0 to 100). At most one music track plays. While an important effect
// plays (a "sounds" row of the master data with importance above 0) music and effects are lowered
// to 75 % (ducking). The music is restarted when the audio engine reports an error, bullet and death
// sounds start at most once per rendered frame, and the music is faded through MusicFade.
// Game thread only.
class SoundManager {
public:
    // An effect that was started and has not reported its end yet.
    struct PlayingSE {
        int audioId;
        int importance;  // from the master data, 0 when the sound has no row
        std::string name;
    };

    // The tag of the fade sequence on its node.
    static constexpr int FADE_ACTION_TAG = 256;

    // Created on the first call (which also sets the audio engine's limit to 128 sounds).
    static SoundManager* getInstance();
    // Ends the instance (tests, between cases); the next getInstance makes a fresh one.
    static void destroyInstance();
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // ---- music ----
    // Plays the music `name` (see getFileName) at the saved music volume, replacing the current one.
    // With `resume` the new track starts at the remembered position, otherwise from its beginning.
    // An empty name, or the name already playing, changes nothing and answers -1.
    int playBGM(const std::string& name, bool loop, bool resume);
    void stopBGM();
    void pauseBGM();
    void resumeBGM();
    // Fade the music to silence, or to the saved music volume, over `seconds`.
    void fadeOut(float seconds);
    void fadeIn(float seconds);
    // Runs a fade on the second child of the running scene (tag FADE_ACTION_TAG), replacing a fade
    // that still runs. Ducking rests while it runs; nothing happens when there is no such node.
    void fade(engine::ActionInterval* action);

    // The saved "bgm_volume" (100 when never set).
    int getBgmVolume();
    // Engine volume v / 100 on the music, resp. on every effect now playing; nothing is saved.
    void setBgmVolume(int v);
    void setSeVolume(int v);
    // Back to the saved volumes, ducked.
    void resetVolume();

    // ---- effects ----
    // Plays an effect at the saved effect volume, ducked; answers its audio id, or -1 when nothing
    // plays ("" and "se/dummy.wav", a volume below 0.01, a file the audio engine cannot find).
    int playSE(const std::string& name, bool loop);
    int playUISE(const std::string& name);
    // The caller keeps the id to stop it with stopLoopSE.
    int playLoopSE(const std::string& name);
    // Stops the effect and forgets it, so an important loop does not keep the music down.
    void stopLoopSE(int audioId);
    // At most one bullet sound, and one death sound, per rendered frame.
    void playBulletSE(const std::string& name);
    void playDieSE(const std::string& name);
    // The interface clicks "se/on.wav" and "se/off.wav".
    static void playOn();
    static void playOff();

    // A music name without extension (or ending in ".mp3") names the ".m4a" file when one exists
    // on the search paths, else the ".mp3" one; otherwise, and for names with another extension,
    // the name is answered unchanged.
    static std::string getFileName(const std::string& name);

    // Once per frame: repairs the music after an engine error, follows its position and ducks.
    void update(float dt);
    // The application went to the background / came back: every sound pauses / resumes.
    void enterBackground();
    void enterForeground();

    // ---- state (the settings screen, tests) ----
    int getBgmId() const { return bgmId; }
    const std::string& getBgmName() const { return bgmName; }
    float getBgmPosition() const { return bgmPosition; }
    float getDuckFactor() const { return duckFactor; }
    bool isFadeRunning() const { return isFading; }
    const std::vector<PlayingSE>& getPlayingSEs() const { return playingSEs; }

protected:
    SoundManager();

private:
    void playSEFromFrameLimited(const std::string& name, std::int64_t& lastFrame);
    void forgetSE(int audioId);
    void endFade();
    static int importanceOf(const std::string& name);

    static SoundManager* instance;

    float bgmPosition = 0.0f;
    bool bgmLoop = false;
    float duckFactor = 1.0f;
    float appliedDuckFactor = 1.0f;
    int bgmId = -1;
    std::string bgmName;
    std::vector<PlayingSE> playingSEs;
    std::int64_t lastBulletSEFrame = 0;
    std::int64_t lastDieSEFrame = 0;
    bool isFading = false;
    std::vector<std::string> preloadedSEs;

    // The fade sequence now running (one reference held), and its number: a sequence clears the
    // fading flag only while it is the current one. When its node is cleaned up before the end the
    // sequence is dropped without running its last step; update() sees that and clears the flag.
    engine::Sequence* currentFade = nullptr;
    std::uint64_t currentFadeNumber = 0;
};
