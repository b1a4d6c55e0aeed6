#pragma once
// Plays one sound source in an endless loop on the default SDL audio device. The device's
// own thread pulls the samples; the caller returns at once. Stopping ends the sound at once
// and closes the device on a thread of its own, which Finish waits for.

#include "win32/SoundSource.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

class TSoundPlayer {
public:
    TSoundPlayer() = default;
    TSoundPlayer(const TSoundPlayer&) = delete;
    TSoundPlayer& operator=(const TSoundPlayer&) = delete;
    ~TSoundPlayer();

    // Stops what plays, then starts source. False, silent, with error set, when there is no
    // audio device or no source.
    bool PlayLooping(std::unique_ptr<ISoundSource> source, std::string& error);
    // Ends the sound now and starts the device's close, which runs beside the caller;
    // harmless when nothing plays.
    void Stop();
    // Stops what plays and waits until the device is closed, then lets SDL's audio go:
    // nothing of it is left after this. Before SDL stops.
    void Finish();
    bool Playing() const { return FDevice != 0; }

private:
    static void FillCallback(void* source, Uint8* stream, int length);

    // Read by the device thread until the device has closed; kept till Finish.
    std::unique_ptr<ISoundSource> FSource;
    SDL_AudioDeviceID FDevice = 0;
    bool FAudioStarted = false;
    std::jthread FClosing; // closes a stopped device; joined by Finish (and the next start)
};
