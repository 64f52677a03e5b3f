#pragma once

#include <functional>
#include <string>
#include <vector>

// The engine's audio, headless: every sound keeps its state, volume and playing time as a real
// backend would, but nothing reaches a speaker. Time moves only through update(dt), which the
// Director calls once per frame on the game thread; finish callbacks fire from there. All calls
// belong to the game thread.
namespace engine {

enum class AudioState {
    Error,  // the sound cannot be played (a broken file, or put there by a test)
    Playing,
    Paused,
    Stopped,  // no such sound: never played, stopped, finished, or its id is unknown
};

class AudioEngine {
public:
    static constexpr int INVALID_AUDIO_ID = -1;
    static constexpr float TIME_UNKNOWN = -1.0f;
    static constexpr int DEFAULT_MAX_INSTANCES = 128;

    using FinishCallback = std::function<void(int audioId, const std::string& file)>;

    // Starts a sound found through the search paths; volume 0 to 1. Answers the new id, or
    // INVALID_AUDIO_ID when the file does not exist or the maximum number of simultaneous sounds
    // is reached. A file that exists but cannot be decoded plays in the Error state.
    static int play(const std::string& file, bool loop = false, float volume = 1.0f);
    // Ends a sound at once; its finish callback fires from the next update (see setFinishCallback).
    static void stop(int audioId);
    static void stopAll();
    static void pause(int audioId);
    static void resume(int audioId);
    static void pauseAll();   // every playing sound
    static void resumeAll();  // every paused sound

    static void setVolume(int audioId, float volume);
    static float getVolume(int audioId);  // 0 for an unknown id
    static void setLoop(int audioId, bool loop);
    static bool isLoop(int audioId);
    static AudioState getState(int audioId);
    // Seconds since the start of the sound (of the current round when looping); 0 for an unknown id.
    static float getCurrentTime(int audioId);
    // Moves a sound to a time; false for an unknown id, a negative time or one past its duration.
    static bool setCurrentTime(int audioId, float seconds);
    // From the WAV header; TIME_UNKNOWN for other formats and unknown ids.
    static float getDuration(int audioId);
    static std::string getFile(int audioId);  // as given to play; "" for an unknown id

    // Called exactly once for every sound that played, from the first update after it ended: by
    // itself (a sound that is not looping passed its duration), or through stop, stopAll or end.
    // So a caller that keeps a record per playing sound can always drop it in the callback; one
    // that needs to know why asks nothing else of the engine, it knows what it stopped.
    static void setFinishCallback(int audioId, FinishCallback callback);

    // Reads a file's header ahead of its first play; false when the file does not exist.
    static bool preload(const std::string& file);

    static bool setMaxAudioInstance(int maxInstances);  // false (and no change) for a value below 1
    static int getMaxAudioInstance();

    // Stops every sound (their finish callbacks fire from the next update) and returns the engine
    // to its initial settings: the maximum goes back to DEFAULT_MAX_INSTANCES and the file cache is
    // dropped. Ids keep counting, so an old id never names a new sound.
    static void end();
    // Back to the state of a fresh process (tests, between cases): no sounds, no files, ids from
    // the start, no recording; finish callbacks are dropped without running.
    static void resetStatics();

    // Advances every playing sound by dt seconds, then fires the finish callbacks of the sounds
    // that ended: first those stopped since the last update, in the order they were stopped, then
    // those that ended in this step, in id order. A callback may play or stop sounds; a sound it
    // stops is reported by the next update.
    static void update(float dt);

    // What a test can look at.
    struct Instance {
        int id = INVALID_AUDIO_ID;
        std::string file;
        std::string fullPath;
        bool loop = false;
        float volume = 0.0f;
        AudioState state = AudioState::Stopped;
        float currentTime = 0.0f;
        float duration = TIME_UNKNOWN;
    };
    static std::vector<Instance> instances();  // the live sounds in id order

    enum class CallKind { Play, Stop, StopAll, Pause, Resume, PauseAll, ResumeAll, SetVolume, Seek, Preload, End };
    struct Call {
        CallKind kind;
        int audioId = INVALID_AUDIO_ID;  // the answer of a Play
        std::string file;
        bool loop = false;
        float value = 0.0f;  // the volume of Play and SetVolume, the time of Seek
    };
    // While recording is on (it is off at start), every call made, in order, also those that
    // changed nothing. Switching it on clears what was recorded before.
    static void setCallRecording(bool on);
    static const std::vector<Call>& calls();
    static void clearCalls();

    // Test hooks: put a sound into the Error state; make a sound end by itself at the next update.
    static void putIntoErrorForTesting(int audioId);
    static void finishForTesting(int audioId);
};

}  // namespace engine
