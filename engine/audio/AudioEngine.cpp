/*
 * Keeps the books of sound playback without sending anything to an audio device: each sound is a
 * record with a state and a clock that only update moves on. play resolves the file, reads its
 * duration through a cache and files the sound under a new id; later calls find it by that id, and
 * an id that is gone is ignored or gets a neutral answer. Sounds that are stopped or run out leave
 * the map, and their finish callbacks run from update. All of this lives in one State without
 * locks, so calls belong on one thread.
 */
#include "engine/audio/AudioEngine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <map>
#include <unordered_map>

#include "engine/base/FileUtils.h"
#include "engine/base/Log.h"

namespace engine {

namespace {

// What inspect learned about a file. An unknown duration with broken false means a format that is
// not measured; broken means a RIFF file whose chunks could not be used, with the reason in
// problem.
struct FileInfo {
    float duration = AudioEngine::TIME_UNKNOWN;
    bool broken = false;
    std::string problem;
};

struct Sound {
    std::string file;
    std::string fullPath;
    bool loop = false;
    float volume = 1.0f;
    AudioState state = AudioState::Playing;
    double time = 0.0;
    float duration = AudioEngine::TIME_UNKNOWN;
    // Makes the next update end the sound whatever its state, even when it is paused, looping or
    // in Error.
    bool finishRequested = false;
    AudioEngine::FinishCallback onFinish;
};

struct State {
    // Ordered by id, and ids only grow, so walking the map visits sounds in the order they were
    // started.
    std::map<int, Sound> sounds;
    std::vector<std::pair<int, Sound>> ended;         // stopped since the last update, to be reported
    std::unordered_map<std::string, FileInfo> files;  // by full path
    std::vector<AudioEngine::Call> calls;
    // Ids are not reused when sounds end, nor after end(), so an old id cannot reach a newer
    // sound; only resetStatics starts again from 0.
    int nextId = 0;
    int maxInstances = AudioEngine::DEFAULT_MAX_INSTANCES;
    bool recording = false;
};

State& state() {
    static State s;
    return s;
}

Sound* soundOf(int id) {
    auto& sounds = state().sounds;
    auto it = sounds.find(id);
    return it == sounds.end() ? nullptr : &it->second;
}

float clampVolume(float v) { return v >= 0.0f ? std::min(v, 1.0f) : 0.0f; }  // NaN gives 0

// Builds the value byte by byte, so the result does not depend on the machine's byte order: 10 27
// 00 00 in hex gives 10000.
std::uint32_t little32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A RIFF/WAVE file gives its duration as the size of its "data" chunk over the byte rate of its
// "fmt " chunk. Other formats are played with an unknown duration.
FileInfo inspect(const std::string& fullPath) {
    FileInfo info;
    std::ifstream in(fullPath, std::ios::binary);
    unsigned char riff[12];
    // A file that cannot be opened or has fewer than 12 bytes also lands here: it is not marked
    // broken, and its duration stays unknown.
    if (!in.read(reinterpret_cast<char*>(riff), sizeof riff) ||
        std::string_view(reinterpret_cast<char*>(riff), 4) != "RIFF")
        return info;  // not a WAV file
    auto broken = [&](const char* why) {
        info.broken = true;
        info.problem = why;
        return info;
    };
    if (std::string_view(reinterpret_cast<char*>(riff) + 8, 4) != "WAVE") return broken("RIFF file is not WAVE");
    std::uint32_t byteRate = 0;
    bool haveFormat = false;
    // Walks the chunks, each an 8-byte header (four letters and a size) followed by its body,
    // until the data chunk settles the duration or something is wrong. Chunks with other names are
    // skipped.
    for (;;) {
        unsigned char header[8];
        if (!in.read(reinterpret_cast<char*>(header), sizeof header))
            return broken(haveFormat ? "no data chunk" : "no fmt chunk");
        const std::string_view id(reinterpret_cast<char*>(header), 4);
        const std::uint32_t size = little32(header + 4);
        if (id == "fmt ") {
            if (size < 16) return broken("fmt chunk is too short");
            unsigned char fmt[16];
            if (!in.read(reinterpret_cast<char*>(fmt), sizeof fmt)) return broken("fmt chunk is truncated");
            // The byte rate sits at offset 8 of the fmt body; 16-bit stereo at 44100 Hz has
            // 176400. Rejecting 0 keeps the division below valid.
            byteRate = little32(fmt + 8);
            if (byteRate == 0) return broken("byte rate is 0");
            haveFormat = true;
            // 16 bytes are already read, so only the rest is skipped, plus the pad byte that RIFF
            // puts after an odd-sized chunk: a size of 18 skips 2 more bytes.
            in.seekg(static_cast<std::streamoff>(size - 16 + (size & 1)), std::ios::cur);
        } else if (id == "data") {
            if (!haveFormat) return broken("data chunk before the fmt chunk");
            // A writer that never finished may leave the size at its maximum: count what is there.
            const std::streamoff here = in.tellg();
            in.seekg(0, std::ios::end);
            const std::streamoff available = in.tellg() - here;
            // At 176400 bytes per second, a chunk that claims 352800 bytes lasts 2 seconds, but
            // only 1 second if the file holds just 176400 of them.
            const double bytes = std::min<double>(size, static_cast<double>(std::max<std::streamoff>(available, 0)));
            info.duration = static_cast<float>(bytes / byteRate);
            return info;
        } else {
            in.seekg(static_cast<std::streamoff>(size + (size & 1)), std::ios::cur);
        }
        if (!in) return broken("chunk runs past the end of the file");
    }
}

const FileInfo& infoOf(const std::string& fullPath) {
    auto& files = state().files;
    auto it = files.find(fullPath);
    // Each full path is inspected once, broken files included, and the result holds until end() or
    // resetStatics. References into an unordered_map survive later insertions, so callers may keep
    // the result while other files are added.
    if (it == files.end()) it = files.emplace(fullPath, inspect(fullPath)).first;
    return it->second;
}

void record(AudioEngine::CallKind kind, int id = AudioEngine::INVALID_AUDIO_ID, std::string file = {},
            bool loop = false, float value = 0.0f) {
    // The public calls record before they look up the id, so calls with an unknown id show up in
    // the list as well.
    if (state().recording) state().calls.push_back({kind, id, std::move(file), loop, value});
}

}  // namespace

int AudioEngine::play(const std::string& file, bool loop, float volume) {
    auto& s = state();
    volume = clampVolume(volume);
    // A refused play is still recorded, with the invalid id, so that the list shows what was asked
    // for.
    auto refuse = [&](const char* why) {
        log("AudioEngine: cannot play %s: %s", file.c_str(), why);
        record(CallKind::Play, INVALID_AUDIO_ID, file, loop, volume);
        return INVALID_AUDIO_ID;
    };
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(file);
    if (fullPath.empty()) return refuse("file not found");
    // Paused sounds and those in Error count towards the limit, as they stay in the map; sounds
    // waiting in ended do not.
    if (static_cast<int>(s.sounds.size()) >= s.maxInstances) return refuse("too many sounds at once");

    const FileInfo& info = infoOf(fullPath);
    const int id = s.nextId++;
    Sound sound;
    sound.file = file;
    sound.fullPath = fullPath;
    sound.loop = loop;
    sound.volume = volume;
    sound.duration = info.duration;
    // A broken file still gets an id and a place. Its clock does not run, so the sound stays in
    // Error until it is stopped or told to finish.
    if (info.broken) {
        sound.state = AudioState::Error;
        log("AudioEngine: %s: %s", file.c_str(), info.problem.c_str());
    }
    s.sounds.emplace(id, std::move(sound));
    record(CallKind::Play, id, file, loop, volume);
    return id;
}

namespace {

void endAll() {
    auto& s = state();
    // The sounds are moved, callbacks included, so that the next update can report them.
    for (auto& entry : s.sounds) s.ended.emplace_back(entry.first, std::move(entry.second));
    s.sounds.clear();
}

}  // namespace

void AudioEngine::stop(int audioId) {
    record(CallKind::Stop, audioId);
    auto& s = state();
    auto it = s.sounds.find(audioId);
    if (it == s.sounds.end()) return;
    // The callback does not run inside stop but in the next update, while getState answers Stopped
    // at once. A callback set after this point is ignored, because the id is no longer in the map.
    s.ended.emplace_back(it->first, std::move(it->second));
    s.sounds.erase(it);
}

void AudioEngine::stopAll() {
    record(CallKind::StopAll);
    endAll();
}

void AudioEngine::pause(int audioId) {
    record(CallKind::Pause, audioId);
    // Only a playing sound can be paused, so one in Error keeps its state; resume mirrors this for
    // paused sounds.
    if (Sound* s = soundOf(audioId); s && s->state == AudioState::Playing) s->state = AudioState::Paused;
}

void AudioEngine::resume(int audioId) {
    record(CallKind::Resume, audioId);
    if (Sound* s = soundOf(audioId); s && s->state == AudioState::Paused) s->state = AudioState::Playing;
}

void AudioEngine::pauseAll() {
    record(CallKind::PauseAll);
    for (auto& [id, s] : state().sounds)
        if (s.state == AudioState::Playing) s.state = AudioState::Paused;
}

void AudioEngine::resumeAll() {
    record(CallKind::ResumeAll);
    for (auto& [id, s] : state().sounds)
        if (s.state == AudioState::Paused) s.state = AudioState::Playing;
}

void AudioEngine::setVolume(int audioId, float volume) {
    volume = clampVolume(volume);
    record(CallKind::SetVolume, audioId, {}, false, volume);
    if (Sound* s = soundOf(audioId)) s->volume = volume;
}

float AudioEngine::getVolume(int audioId) {
    const Sound* s = soundOf(audioId);
    return s ? s->volume : 0.0f;
}

void AudioEngine::setLoop(int audioId, bool loop) {
    if (Sound* s = soundOf(audioId)) s->loop = loop;
}

bool AudioEngine::isLoop(int audioId) {
    const Sound* s = soundOf(audioId);
    return s && s->loop;
}

AudioState AudioEngine::getState(int audioId) {
    const Sound* s = soundOf(audioId);
    return s ? s->state : AudioState::Stopped;
}

float AudioEngine::getCurrentTime(int audioId) {
    const Sound* s = soundOf(audioId);
    return s ? static_cast<float>(s->time) : 0.0f;
}

bool AudioEngine::setCurrentTime(int audioId, float seconds) {
    record(CallKind::Seek, audioId, {}, false, seconds);
    Sound* s = soundOf(audioId);
    // Written as a negated comparison so that NaN is refused along with negative times.
    if (!s || !(seconds >= 0.0f)) return false;
    // Seeking exactly to the end is allowed; a playing sound that does not loop then finishes in
    // the next update.
    if (s->duration != TIME_UNKNOWN && seconds > s->duration) return false;
    s->time = seconds;
    return true;
}

float AudioEngine::getDuration(int audioId) {
    const Sound* s = soundOf(audioId);
    return s ? s->duration : TIME_UNKNOWN;
}

std::string AudioEngine::getFile(int audioId) {
    const Sound* s = soundOf(audioId);
    return s ? s->file : std::string();
}

void AudioEngine::setFinishCallback(int audioId, FinishCallback callback) {
    if (Sound* s = soundOf(audioId)) s->onFinish = std::move(callback);
}

bool AudioEngine::preload(const std::string& file) {
    record(CallKind::Preload, INVALID_AUDIO_ID, file);
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(file);
    if (fullPath.empty()) {
        log("AudioEngine: cannot preload %s: file not found", file.c_str());
        return false;
    }
    // Only fills the cache, so a broken file still preloads with true and shows its problem when
    // it is played.
    infoOf(fullPath);
    return true;
}

bool AudioEngine::setMaxAudioInstance(int maxInstances) {
    if (maxInstances < 1) return false;
    // Lowering the limit stops nothing; new plays are refused until the number of sounds falls
    // below it.
    state().maxInstances = maxInstances;
    return true;
}

int AudioEngine::getMaxAudioInstance() { return state().maxInstances; }

void AudioEngine::end() {
    auto& s = state();
    record(CallKind::End);
    // The callbacks of the sounds ended here stay queued for the next update. The id counter, the
    // recorded calls and the recording switch are kept too.
    endAll();
    s.files.clear();
    s.maxInstances = DEFAULT_MAX_INSTANCES;
}

void AudioEngine::resetStatics() {
    State fresh;
    // The old state is destroyed on return, after the fresh one is in place. Finish callbacks
    // still waiting in it are dropped without being called.
    std::swap(state(), fresh);
}

void AudioEngine::update(float dt) {
    auto& s = state();
    // A negative or NaN step counts as 0: no clock moves, but requested finishes and stopped
    // sounds are still reported.
    const double step = dt > 0.0f ? dt : 0.0;
    std::vector<std::pair<int, Sound>> finished;
    // Taking the queue over first means that a sound stopped from within a callback goes into the
    // emptied queue and is reported by the next update, not this one.
    finished.swap(s.ended);
    for (auto it = s.sounds.begin(); it != s.sounds.end();) {
        Sound& sound = it->second;
        bool ended = sound.finishRequested;
        if (!ended && sound.state == AudioState::Playing) {
            sound.time += step;
            // With an unknown duration a sound never runs out by itself and needs a stop or a
            // finish request. A loop of 2 seconds that reaches 2.2 wraps to 0.2, keeping the
            // overshoot; a loop of length 0 is held at 0, since fmod by 0 would give NaN.
            if (sound.duration != TIME_UNKNOWN) {
                if (!sound.loop && sound.time >= sound.duration)
                    ended = true;
                else if (sound.loop && sound.duration > 0.0f && sound.time >= sound.duration)
                    sound.time = std::fmod(sound.time, static_cast<double>(sound.duration));
                else if (sound.loop && sound.duration <= 0.0f)
                    sound.time = 0.0;
            }
        }
        if (ended) {
            finished.emplace_back(it->first, std::move(sound));
            it = s.sounds.erase(it);
        } else {
            ++it;
        }
    }
    // Callbacks run only after the walk over the map, so they may play or stop sounds without
    // upsetting the iteration. Stopped sounds come first, in the order they were stopped, then
    // those that ended in this update, by id.
    for (auto& [id, sound] : finished)
        if (sound.onFinish) sound.onFinish(id, sound.file);
}

std::vector<AudioEngine::Instance> AudioEngine::instances() {
    // Copies, in id order, so the result stays as it was when sounds change later; stopped sounds
    // waiting for their report are not in it.
    std::vector<Instance> out;
    for (const auto& [id, s] : state().sounds)
        out.push_back({id, s.file, s.fullPath, s.loop, s.volume, s.state, static_cast<float>(s.time), s.duration});
    return out;
}

void AudioEngine::setCallRecording(bool on) {
    state().recording = on;
    // Switching on starts an empty list, even if recording was already on; switching off keeps the
    // list for reading.
    if (on) state().calls.clear();
}

// This is the live list, not a copy: it grows with further recorded calls and empties with
// clearCalls.
const std::vector<AudioEngine::Call>& AudioEngine::calls() { return state().calls; }

void AudioEngine::clearCalls() { state().calls.clear(); }

void AudioEngine::putIntoErrorForTesting(int audioId) {
    if (Sound* s = soundOf(audioId)) s->state = AudioState::Error;
}

void AudioEngine::finishForTesting(int audioId) {
    // Only leaves a request; the sound stays in the map, and its callback runs in the next update.
    if (Sound* s = soundOf(audioId)) s->finishRequested = true;
}

}  // namespace engine
