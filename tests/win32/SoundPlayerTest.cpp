// The looping sound: the fill that wraps, and PlaySoundA end to end through SDL's "disk"
// audio driver, which writes what the device would play into a file; the stop, whose device
// closes beside its caller until SDL stops; and that PlaySoundA plays only with the user's
// one sound lock.

#include "win32/SoundPlayer.h"
#include "tests/win32/support/TempDir.h"
#include "tests/win32/support/WaveBuilder.h"
#include "win32/LinuxWin32.h"
#include "win32/SoundLock.h"
#include "win32/fake/FakeWindowApplication.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <strings.h>
#include <thread>

namespace {

// The sound needs no windows of the application.
IWindowApplication& FakeApplication() {
    static TFakeWindowApplication application;
    return application;
}

TEST(FillLooping, WrapsAroundTheSoundWithoutAGap) {
    const std::vector<int16_t> sound = {1, 2, 3, 4, 5};
    size_t position = 0;
    std::vector<int16_t> out(7);
    FillLooping(sound, position, out);
    EXPECT_EQ(out, (std::vector<int16_t>{1, 2, 3, 4, 5, 1, 2}));
    EXPECT_EQ(position, 2u);
    std::vector<int16_t> more(3);
    FillLooping(sound, position, more);
    EXPECT_EQ(more, (std::vector<int16_t>{3, 4, 5}));
    EXPECT_EQ(position, 0u); // wrapped exactly at the end
    std::vector<int16_t> longer(12);
    FillLooping(sound, position, longer);
    EXPECT_EQ(longer, (std::vector<int16_t>{1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2}));
}

TEST(FillLooping, AnEmptySoundFillsSilence) {
    size_t position = 3;
    std::vector<int16_t> out(4, 99);
    FillLooping({}, position, out);
    EXPECT_EQ(out, (std::vector<int16_t>(4, 0)));
}

// A sound whose every sample is distinct, so any skip, repeat or gap shows.
std::vector<int16_t> Ramp(size_t frames) {
    std::vector<int16_t> samples;
    for (size_t i = 0; i < frames; ++i) {
        samples.push_back(int16_t(i));
        samples.push_back(int16_t(-int(i) - 1));
    }
    return samples;
}

class DiskAudio : public ::testing::Test {
protected:
    void SetUp() override {
        FOutput = FDir.File("audio.raw");
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", FOutput.c_str(), 1);
        setenv("SDL_DISKAUDIODELAY", "1", 1); // milliseconds between writes: fast, not flat out
    }
    void TearDown() override {
        unsetenv("SDL_AUDIODRIVER");
        unsetenv("SDL_DISKAUDIOFILE");
        unsetenv("SDL_DISKAUDIODELAY");
    }

    TLinuxWin32::TOptions Resources(std::vector<uint8_t> wave) {
        FWave = std::move(wave);
        TLinuxWin32::TOptions options;
        options.FindResource =
            [this](std::string_view name,
                   std::string_view type) -> std::optional<std::span<const uint8_t>> {
            ++FLookups;
            if (strcasecmp(std::string(name).c_str(), "SoundName") != 0 || type != "WAVE")
                return std::nullopt;
            return std::span<const uint8_t>(FWave);
        };
        return options;
    }

    // What the device played, without the silence SDL's device thread writes while the device
    // is still paused between open and start (on a busy machine a buffer of it can come first).
    std::vector<int16_t> Played() {
        auto written = Written();
        size_t lead = 0;
        while (lead + 1 < written.size() && written[lead] == 0 && written[lead + 1] == 0) lead += 2;
        written.erase(written.begin(), written.begin() + std::ptrdiff_t(lead));
        return written;
    }

    // Waits (bounded) until the device has played at least samples of sound.
    bool WaitForPlayed(size_t samples) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (Played().size() >= samples) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::vector<int16_t> Written() {
        std::ifstream in(FOutput, std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        std::vector<int16_t> samples(bytes.size() / 2);
        if (!samples.empty()) // the file may not exist yet
            std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    TTempDir FDir;
    std::string FOutput;
    std::vector<uint8_t> FWave;
    int FLookups = 0;
};

constexpr DWORD kLoopFlags = SND_RESOURCE | SND_LOOP | SND_ASYNC;

TEST_F(DiskAudio, PlaysTheResourceSoundLoopingUntilStopped) {
    const auto sound = Ramp(3000);
    TFakeWindowApplication application;
    TLinuxWin32 win32(application, Resources(BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)},
                                                        {"data", Samples16(sound)}})));
    ASSERT_EQ(win32.PlaySoundA("soundname", nullptr, kLoopFlags), TRUE); // any case
    const bool played = WaitForPlayed(sound.size() * 3);
    EXPECT_EQ(win32.PlaySoundA(nullptr, nullptr, 0), TRUE);
    application.FinishSdlWork(); // as the application does before SDL stops
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    ASSERT_TRUE(played);

    // What the device played: the sound, looping, then only silence (a frame of the ramp is
    // never silent, so the silence is where the sound ended).
    auto heard = Played();
    while (heard.size() >= 2 && heard[heard.size() - 2] == 0 && heard.back() == 0)
        heard.resize(heard.size() - 2);
    ASSERT_GE(heard.size(), sound.size() * 3);
    for (size_t i = 0; i < heard.size(); ++i)
        ASSERT_EQ(heard[i], sound[i % sound.size()]) << "sample " << i;
    // Stopped means stopped: once the device has closed the file no longer grows.
    const auto size = std::filesystem::file_size(FOutput);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(std::filesystem::file_size(FOutput), size);
}

// A source that counts the samples the device asked of it and tells when it goes.
class TCountingSource : public ISoundSource {
public:
    TCountingSource(std::atomic<size_t>& filled, std::atomic<bool>& gone)
        : FFilled(filled), FGone(gone) {}
    ~TCountingSource() override { FGone = true; }
    uint32_t Rate() const override { return 22050; }
    uint16_t Channels() const override { return 2; }
    void Fill(std::span<int16_t> out) override {
        std::fill(out.begin(), out.end(), int16_t(1000));
        FFilled += out.size();
    }

private:
    std::atomic<size_t>& FFilled;
    std::atomic<bool>& FGone;
};

// Whether SDL's device thread (named "SDLAudioP<device>") is still there.
bool AudioDeviceThreadRuns() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        if (name.starts_with("SDLAudioP")) return true;
    }
    return false;
}

// The player itself, on a counting source, from the moment the device has asked for samples.
class CountedSound : public DiskAudio {
protected:
    void Start(size_t samples) {
        std::string error;
        ASSERT_TRUE(FPlayer.PlayLooping(std::make_unique<TCountingSource>(FFilled, FGone), error))
            << error;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (FFilled < samples && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_GE(FFilled.load(), samples);
    }

    std::atomic<size_t> FFilled{0};
    std::atomic<bool> FGone{false};
    TSoundPlayer FPlayer; // after what its source counts into
};

// The sound ends with the stop, not with the close that follows it: from the stop on the
// device thread never asks the source again, and the source goes once the device is closed.
TEST_F(CountedSound, AfterTheStopTheSourceIsNeverAskedAgain) {
    ASSERT_NO_FATAL_FAILURE(Start(4096));
    FPlayer.Stop();
    EXPECT_FALSE(FPlayer.Playing());
    const size_t atStop = FFilled;
    FPlayer.Finish(); // the device thread went on a buffer and two more buffers' time
    EXPECT_EQ(FFilled.load(), atStop);
    EXPECT_TRUE(FGone);
}

// SDL's close waits for the device thread to wind down, here from inside a whole second's
// buffer: the stop leaves that to run beside its caller, and Finish (the application's end,
// before SDL stops) waits for it and lets SDL's audio go.
TEST_F(CountedSound, TheStopReturnsWhileTheDeviceClosesAndFinishWaitsForIt) {
    setenv("SDL_DISKAUDIODELAY", "1000", 1); // the device thread sleeps a second per buffer
    // Once the source has been asked, the device thread sleeps out that buffer.
    ASSERT_NO_FATAL_FAILURE(Start(1));
    FPlayer.Stop();
    EXPECT_TRUE(AudioDeviceThreadRuns());
    EXPECT_FALSE(FGone); // held until the device is closed
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);

    FPlayer.Finish();
    EXPECT_FALSE(AudioDeviceThreadRuns());
    EXPECT_TRUE(FGone);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(DiskAudio, DecodesTheSoundOnlyOnce) {
    TLinuxWin32 win32(FakeApplication(), Resources(BuildRiff({{"fmt ", PcmFormat(1, 11025, 16)},
                                                              {"data", Samples16(Ramp(500))}})));
    ASSERT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), TRUE);
    win32.PlaySoundA(nullptr, nullptr, 0);
    ASSERT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), TRUE);
    win32.PlaySoundA(nullptr, nullptr, 0);
    EXPECT_EQ(FLookups, 1);
}

TEST_F(DiskAudio, AMissingOrDamagedSoundStaysSilent) {
    auto damaged = BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", Samples16(Ramp(100))}});
    damaged.resize(damaged.size() - 10);
    TLinuxWin32 win32(FakeApplication(), Resources(damaged));
    EXPECT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), FALSE);
    EXPECT_EQ(win32.PlaySoundA("OtherName", nullptr, kLoopFlags), FALSE);
    EXPECT_FALSE(std::filesystem::exists(FOutput));
    EXPECT_EQ(win32.PlaySoundA(nullptr, nullptr, 0), TRUE); // stopping nothing is fine
}

TEST_F(DiskAudio, NoAudioDeviceMeansFalseAndSilence) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    TLinuxWin32 win32(FakeApplication(), Resources(BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)},
                                                              {"data", Samples16(Ramp(100))}})));
    EXPECT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), FALSE);
    EXPECT_EQ(win32.PlaySoundA(nullptr, nullptr, 0), TRUE);
}

TEST_F(DiskAudio, OnlyTheLoopingResourceCallIsSupported) {
    TLinuxWin32 win32(FakeApplication(), Resources(BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)},
                                                              {"data", Samples16(Ramp(100))}})));
    EXPECT_EQ(win32.PlaySoundA("SoundName", nullptr, SND_ASYNC), FALSE);
    EXPECT_EQ(FLookups, 0);
}

// --- Whether this process may play at all ----------------------------------------------------

enum class TLockState { NotAsked, Free, HeldElsewhere, CannotOpen, NoPlace };

struct TSoundLockCase {
    const char* Name;
    TLockState Lock;
    bool Plays;
};

class SoundLockRuleTest : public DiskAudio, public testing::WithParamInterface<TSoundLockCase> {};

TEST_P(SoundLockRuleTest, PlaysOnlyWithTheLock) {
    const TSoundLockCase& c = GetParam();
    TLinuxWin32::TOptions options =
        Resources(BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", Samples16(Ramp(2000))}}));
    const std::string lockPath = FDir.File("sound.lock");
    switch (c.Lock) {
    case TLockState::NotAsked: break;
    case TLockState::Free:
    case TLockState::HeldElsewhere: options.SoundLockPath = lockPath; break;
    case TLockState::CannotOpen: options.SoundLockPath = FDir.File("missing/sound.lock"); break;
    case TLockState::NoPlace: options.SoundLockPath = ""; break;
    }
    TSoundLock elsewhere(lockPath); // a lock of its own open file: as another process's
    if (c.Lock == TLockState::HeldElsewhere) ASSERT_TRUE(elsewhere.Acquire());

    TLinuxWin32 win32(FakeApplication(), std::move(options));
    EXPECT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), c.Plays ? TRUE : FALSE);
    if (c.Plays) {
        EXPECT_TRUE(WaitForPlayed(2000));
    } else {
        // Silent before anything is decoded or opened.
        EXPECT_FALSE(std::filesystem::exists(FOutput));
        EXPECT_EQ(FLookups, 0);
    }
    EXPECT_EQ(win32.PlaySoundA(nullptr, nullptr, 0), TRUE);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SoundLockRuleTest,
    testing::Values(TSoundLockCase{"no_lock_asked", TLockState::NotAsked, true},
                    TSoundLockCase{"lock_free", TLockState::Free, true},
                    TSoundLockCase{"lock_held_elsewhere", TLockState::HeldElsewhere, false},
                    TSoundLockCase{"lock_file_cannot_open", TLockState::CannotOpen, false},
                    TSoundLockCase{"no_place_for_the_lock", TLockState::NoPlace, false}),
    [](const testing::TestParamInfo<TSoundLockCase>& param) {
        return std::string(param.param.Name);
    });

// The lock is held exactly while the sound plays: another saver can take it once it stops.
TEST_F(DiskAudio, TheLockIsHeldWhileTheSoundPlays) {
    TLinuxWin32::TOptions options =
        Resources(BuildRiff({{"fmt ", PcmFormat(2, 22050, 16)}, {"data", Samples16(Ramp(500))}}));
    options.SoundLockPath = FDir.File("sound.lock");
    TLinuxWin32 win32(FakeApplication(), std::move(options));
    TSoundLock other(FDir.File("sound.lock"));

    ASSERT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), TRUE);
    EXPECT_FALSE(other.Acquire());
    ASSERT_EQ(win32.PlaySoundA(nullptr, nullptr, 0), TRUE);
    ASSERT_TRUE(other.Acquire());
    // Now the other one plays: this one stays silent, and a later try succeeds again.
    EXPECT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), FALSE);
    other.Release();
    EXPECT_EQ(win32.PlaySoundA("SoundName", nullptr, kLoopFlags), TRUE);
    EXPECT_EQ(win32.PlaySoundA(nullptr, nullptr, 0), TRUE);
}

} // namespace
