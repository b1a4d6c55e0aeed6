#pragma once
// Plays one decoded sound in an endless loop on the default SDL audio device. The device's
// own thread pulls the samples; the caller returns at once. Stopping closes the device.

#include "win32/MpegDecoder.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

// Fills out from sound starting at position, wrapping to the start at the end; position is
// left where the next fill continues. An empty sound fills silence.
void FillLooping(std::span<const int16_t> sound, size_t& position, std::span<int16_t> out);

class TSoundPlayer {
public:
    TSoundPlayer() = default;
    TSoundPlayer(const TSoundPlayer&) = delete;
    TSoundPlayer& operator=(const TSoundPlayer&) = delete;
    ~TSoundPlayer();

    // Stops what plays, then starts sound. False, silent, with error set, when there is no
    // audio device or the sound is empty.
    bool PlayLooping(std::shared_ptr<const TPcmSound> sound, std::string& error);
    // Stops the sound and closes the device; harmless when nothing plays.
    void Stop();
    bool Playing() const { return FDevice != 0; }

private:
    static void FillCallback(void* self, Uint8* stream, int length);

    std::shared_ptr<const TPcmSound> FSound; // read by the device thread while it is open
    size_t FPosition = 0;
    SDL_AudioDeviceID FDevice = 0;
    bool FAudioStarted = false;
};
