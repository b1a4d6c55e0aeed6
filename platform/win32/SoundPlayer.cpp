/*
 * Feeds decoded samples to an SDL audio device in a loop. PlayLooping stores the sound and opens
 * the device, whose thread then calls FillCallback and moves FPosition on. The two fields the
 * thread uses are therefore changed only while no device is open.
 */
#include "win32/SoundPlayer.h"

#include <algorithm>
#include <cstring>

void FillLooping(std::span<const int16_t> sound, size_t& position, std::span<int16_t> out) {
    if (sound.empty()) {
        std::fill(out.begin(), out.end(), int16_t(0));
        return;
    }
    // A sound of 5 samples at position 3 fills 8 places with 2, then 5, then 1 sample, and leaves
    // position at 1.
    size_t done = 0;
    while (done < out.size()) {
        if (position >= sound.size()) position = 0;
        const size_t n = std::min(out.size() - done, sound.size() - position);
        std::memcpy(out.data() + done, sound.data() + position, n * sizeof(int16_t));
        done += n;
        position += n;
    }
    if (position >= sound.size()) position = 0;
}

TSoundPlayer::~TSoundPlayer() { Stop(); }

void TSoundPlayer::FillCallback(void* self, Uint8* stream, int length) {
    auto& player = *static_cast<TSoundPlayer*>(self);
    // SDL hands whole sample frames of 16-bit samples.
    std::span<int16_t> out(reinterpret_cast<int16_t*>(stream), size_t(length) / sizeof(int16_t));
    FillLooping(player.FSound->Samples, player.FPosition, out);
}

bool TSoundPlayer::PlayLooping(std::shared_ptr<const TPcmSound> sound, std::string& error) {
    Stop();
    if (!sound || sound->Samples.empty() || sound->Channels == 0 || sound->Rate == 0) {
        error = "empty sound";
        return false;
    }
    if (!FAudioStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return false;
        }
        FAudioStarted = true;
    }
    // Set before the device is opened, because the callback reads both.
    FSound = std::move(sound);
    FPosition = 0;
    SDL_AudioSpec want{};
    want.freq = int(FSound->Rate);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(FSound->Channels);
    want.samples = 2048;
    want.callback = &TSoundPlayer::FillCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the device really runs at.
    FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (FDevice == 0) {
        // The message is copied before Stop, whose SDL calls could replace it.
        error = SDL_GetError();
        Stop();
        return false;
    }
    // SDL opens a device paused; this starts the callbacks.
    SDL_PauseAudioDevice(FDevice, 0);
    return true;
}

void TSoundPlayer::Stop() {
    if (FDevice != 0) {
        SDL_CloseAudioDevice(FDevice); // waits for the device thread to finish
        FDevice = 0;
    }
    // Released only after the device is closed, since the callback uses FSound without a check.
    FSound.reset();
    FPosition = 0;
    // Quits the audio subsystem only if this player started it, which keeps SDL's count of starts
    // balanced.
    if (FAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FAudioStarted = false;
    }
}
