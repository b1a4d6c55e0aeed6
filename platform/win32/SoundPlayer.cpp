#include "win32/SoundPlayer.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <utility>

namespace {

// The device buffer's length in frames at rate: the power of two nearest 12 ms (22 kHz: 256).
Uint16 DeviceFrames(uint32_t rate) {
    const uint64_t wanted = uint64_t(rate) * 12 / 1000;
    uint32_t frames = 64;
    while (frames < 8192 && frames * 3 / 2 < wanted) frames *= 2;
    return Uint16(frames);
}

} // namespace

TSoundPlayer::~TSoundPlayer() { Finish(); }

void TSoundPlayer::FillCallback(void* source, Uint8* stream, int length) {
    // SDL hands whole sample frames of 16-bit samples.
    std::span<int16_t> out(reinterpret_cast<int16_t*>(stream), size_t(length) / sizeof(int16_t));
    static_cast<ISoundSource*>(source)->Fill(out);
}

bool TSoundPlayer::PlayLooping(std::unique_ptr<ISoundSource> source, std::string& error) {
    Finish(); // a device still closing is closed before the next opens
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
    // more buffers' time: 2048 frames (93 ms at 22 kHz) made that about 280 ms. About 12 ms
    // keeps it near 30 ms (which Stop lets run beside the rest of the end) and is still the
    // length games commonly run with; shorter would wake the device thread more often.
    want.samples = DeviceFrames(FSource->Rate());
    want.callback = &TSoundPlayer::FillCallback;
    want.userdata = FSource.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the device really runs at.
    FDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (FDevice == 0) {
        error = SDL_GetError();
        Finish();
        return false;
    }
    SDL_PauseAudioDevice(FDevice, 0);
    return true;
}

void TSoundPlayer::Stop() {
    if (FDevice == 0) return;
    // No more of the sound from here: once the pause returns, the device thread has left the
    // callback for good and hands the device only silence while it winds down (what the
    // audio server holds already, about a buffer, still plays).
    SDL_PauseAudioDevice(FDevice, 1);
    // SDL's close waits for the device thread, which ends only a buffer and two more buffers'
    // time later (SDL 2's wait for the device to drain): that runs beside the caller's own
    // teardown instead of before it.
    const SDL_AudioDeviceID device = std::exchange(FDevice, 0);
    try {
        FClosing = std::jthread([device] { SDL_CloseAudioDevice(device); });
    } catch (const std::system_error&) {
        SDL_CloseAudioDevice(device); // no thread to be had: closed here
    }
}

void TSoundPlayer::Finish() {
    Stop();
    if (FClosing.joinable()) FClosing.join();
    FSource.reset(); // the device thread held it until the device closed
    if (FAudioStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        FAudioStarted = false;
    }
}
