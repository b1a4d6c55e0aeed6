#include "win32/SoundPlayer.h"

#include <algorithm>
#include <cstring>

namespace {

// The device buffer's length in frames at rate: the power of two nearest 12 ms (22 kHz: 256).
Uint16 DeviceFrames(uint32_t rate) {
    const uint64_t wanted = uint64_t(rate) * 12 / 1000;
    uint32_t frames = 64;
    while (frames < 8192 && frames * 3 / 2 < wanted) frames *= 2;
    return Uint16(frames);
}

} // namespace

TSoundPlayer::~TSoundPlayer() { Stop(); }

void TSoundPlayer::FillCallback(void* self, Uint8* stream, int length) {
    auto& player = *static_cast<TSoundPlayer*>(self);
    // SDL hands whole sample frames of 16-bit samples.
    std::span<int16_t> out(reinterpret_cast<int16_t*>(stream), size_t(length) / sizeof(int16_t));
    player.FSource->Fill(out);
}

bool TSoundPlayer::PlayLooping(std::unique_ptr<ISoundSource> source, std::string& error) {
    Stop();
    if (!source || source->Channels() == 0 || source->Rate() == 0) {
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
    FSource = std::move(source);
    SDL_AudioSpec want{};
    want.freq = int(FSource->Rate());
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(FSource->Channels());
    // Closing the device waits for its thread to play out the buffer in hand and then two
    // more buffers' time, so the buffer's length sets how long the end takes with the sound
    // on: 2048 frames (93 ms at 22 kHz) made it about 280 ms. About 12 ms keeps the end
    // within 30-40 ms and is still the length games commonly run with.
    want.samples = DeviceFrames(FSource->Rate());
    want.callback = &TSoundPlayer::FillCallback;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the device really runs at.
    FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (FDevice == 0) {
        error = SDL_GetError();
        Stop();
        return false;
    }
    SDL_PauseAudioDevice(FDevice, 0);
    return true;
}

void TSoundPlayer::Stop() {
    if (FDevice != 0) {
        // Paused first, so that nothing more of the sound is queued while the device thread
        // winds down.
        SDL_PauseAudioDevice(FDevice, 1);
        SDL_CloseAudioDevice(FDevice); // waits for the device thread to finish
        FDevice = 0;
    }
    FSource.reset();
    if (FAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FAudioStarted = false;
    }
}
