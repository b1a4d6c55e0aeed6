/*
 * Turns decoded samples into an endless source: LoopPcm checks and wraps the sound, and each Fill
 * copies on from where the last one stopped.
 */
#include "win32/SoundSource.h"

#include <algorithm>
#include <cstring>

void FillLooping(std::span<const int16_t> sound, size_t& position, std::span<int16_t> out) {
    if (sound.empty()) {
        std::fill(out.begin(), out.end(), int16_t(0));
        return;
    }
    size_t done = 0;
    while (done < out.size()) {
        // Keeps the subtraction below from wrapping and n above zero, so the loop ends.
        if (position >= sound.size()) position = 0;
        // With 5 samples, position 3 and room for 7, this copies 2, then 5 from the start.
        const size_t n = std::min(out.size() - done, sound.size() - position);
        std::memcpy(out.data() + done, sound.data() + position, n * sizeof(int16_t));
        done += n;
        position += n;
    }
    if (position >= sound.size()) position = 0;
}

namespace {

class TPcmLoop final : public ISoundSource {
public:
    explicit TPcmLoop(std::shared_ptr<const TPcmSound> sound) : FSound(std::move(sound)) {}
    uint32_t Rate() const override { return FSound->Rate; }
    uint16_t Channels() const override { return FSound->Channels; }
    void Fill(std::span<int16_t> out) override { FillLooping(FSound->Samples, FPosition, out); }

private:
    std::shared_ptr<const TPcmSound> FSound;
    size_t FPosition = 0;
};

} // namespace

std::unique_ptr<ISoundSource> LoopPcm(std::shared_ptr<const TPcmSound> sound) {
    // Null is tested first because the other tests read through the pointer; TPcmLoop relies on
    // this and checks nothing itself.
    if (!sound || sound->Samples.empty() || sound->Channels == 0 || sound->Rate == 0)
        return nullptr;
    return std::make_unique<TPcmLoop>(std::move(sound));
}
