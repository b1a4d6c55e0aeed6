/*
 * Turns a parsed WAVE file into 16-bit samples. DecodeWaveSound picks the path by format tag:
 * DecodePcm converts the bytes directly, while MPEG data goes through DecodeMpegAudio and, unless
 * the decoder already trimmed it, is cut to the range ContainerTrim computes.
 */
#include "win32/WaveSound.h"

#include <algorithm>

namespace {

std::optional<TPcmSound> Fail(std::string* error, const char* why) {
    if (error) *error = why;
    return std::nullopt;
}

std::optional<TPcmSound> DecodePcm(const TWaveFile& wave, std::string* error) {
    const TWaveFormat& f = wave.Format;
    const size_t bytesPerSample = f.BitsPerSample / 8u;
    const size_t frameBytes = bytesPerSample * f.Channels;
    // ParseWaveFile admits 8 or 16 bits and one or two channels, so for its results frameBytes is
    // 1 to 4, not zero. A trailing partial frame is dropped: 7 bytes of 16-bit stereo give one
    // frame.
    const size_t frames = wave.Data.size() / frameBytes;
    if (frames == 0) return Fail(error, "no whole PCM sample frame");
    TPcmSound sound;
    sound.Rate = f.SamplesPerSec;
    sound.Channels = f.Channels;
    sound.Samples.resize(frames * f.Channels);
    const uint8_t* in = wave.Data.data();
    for (size_t i = 0; i < sound.Samples.size(); ++i) {
        // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
        // 32512.
        if (bytesPerSample == 1)
            sound.Samples[i] = int16_t((int(in[i]) - 128) * 256);
        else
            sound.Samples[i] = int16_t(uint16_t(in[2 * i] | (in[2 * i + 1] << 8)));
    }
    return sound;
}

} // namespace

TFrameRange ContainerTrim(size_t decodedFrames, uint16_t codecDelay,
                          std::optional<uint32_t> factSamples) {
    // The "fact" count of these files is the decoder's whole output, delay included.
    size_t last = decodedFrames;
    // A count of 0 is treated as absent. With 5000 decoded frames, a delay of 1000 and a count of
    // 4500 the result is [1000, 4500).
    if (factSamples && *factSamples > 0) last = std::min<size_t>(last, *factSamples);
    const size_t first = std::min<size_t>(codecDelay, last);
    return {first, last};
}

std::optional<TPcmSound> DecodeWaveSound(const TWaveFile& wave, std::string* error) {
    if (wave.Format.FormatTag == WAVE_FORMAT_PCM) return DecodePcm(wave, error);
    if (wave.Format.FormatTag != WAVE_FORMAT_MPEGLAYER3) return Fail(error, "unsupported format");

    std::string why;
    auto decoded = DecodeMpegAudio(wave.Data, &why);
    if (!decoded) {
        if (error) *error = why;
        return std::nullopt;
    }
    TPcmSound sound = std::move(decoded->Sound);
    if (!decoded->TrimmedByDecoder) {
        const TFrameRange keep = ContainerTrim(sound.Frames(), wave.CodecDelay, wave.FactSamples);
        if (keep.Last <= keep.First) return Fail(error, "nothing left after the codec delay");
        const size_t c = sound.Channels;
        // The tail goes first: erasing the front would shift the positions that keep.Last refers
        // to.
        sound.Samples.erase(sound.Samples.begin() + std::ptrdiff_t(keep.Last * c),
                            sound.Samples.end());
        sound.Samples.erase(sound.Samples.begin(),
                            sound.Samples.begin() + std::ptrdiff_t(keep.First * c));
    }
    return sound;
}
