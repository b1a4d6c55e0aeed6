#pragma once
// Plays one sound source in an endless loop on the default SDL audio device. The device's
// own thread pulls the samples; the caller returns at once. Stopping closes the device.

#include "win32/SoundSource.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

class TSoundPlayer {
public:
    TSoundPlayer() = default;
    TSoundPlayer(const TSoundPlayer&) = delete;
    TSoundPlayer& operator=(const TSoundPlayer&) = delete;
    ~TSoundPlayer();

    // Stops what plays, then starts source. False, silent, with error set, when there is no
    // audio device or no source.
    bool PlayLooping(std::unique_ptr<ISoundSource> source, std::string& error);
    // Stops the sound and closes the device; harmless when nothing plays.
    void Stop();
    bool Playing() const { return FDevice != 0; }

private:
    static void FillCallback(void* self, Uint8* stream, int length);

    std::unique_ptr<ISoundSource> FSource; // read by the device thread while it is open
    SDL_AudioDeviceID FDevice = 0;
    bool FAudioStarted = false;
};
