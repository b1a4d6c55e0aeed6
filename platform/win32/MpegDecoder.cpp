#include "win32/MpegDecoder.h"
#include "win32/SoundSource.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// A decoded sound larger than this (about 25 minutes of 44.1 kHz stereo) is refused rather
// than allowed to eat memory on a hostile stream.
constexpr size_t kMaxSamples = size_t(128) << 20;

struct TMemoryStream {
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count) {
    auto& stream = *static_cast<TMemoryStream*>(handle);
    // Cut to what is left: with 100 bytes remaining and 4096 asked for, 100 are copied. At the end
    // n is 0, which the decoder takes as the end of the stream.
    const size_t n = std::min(count, stream.Bytes.size() - stream.Position);
    if (n) std::memcpy(buffer, stream.Bytes.data() + stream.Position, n);
    stream.Position += n;
    return mpg123_ssize_t(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence) {
    auto& stream = *static_cast<TMemoryStream*>(handle);
    int64_t base = 0;
    if (whence == SEEK_CUR)
        base = int64_t(stream.Position);
    else if (whence == SEEK_END)
        base = int64_t(stream.Bytes.size());
    else if (whence != SEEK_SET)
        return -1;
    // The end itself is a valid target, anything past it is not. In 1000 bytes, SEEK_END with -128
    // gives 872, while SEEK_SET with 1001 fails and leaves the position unchanged. ReadMemory
    // relies on this bound, as its subtraction would wrap for a position beyond the size.
    const int64_t target = base + int64_t(offset);
    if (target < 0 || target > int64_t(stream.Bytes.size())) return -1;
    stream.Position = size_t(target);
    return off_t(target);
}

struct TMpg123Deleter {
    void operator()(mpg123_handle* h) const {
        mpg123_close(h);
        mpg123_delete(h);
    }
};
using TMpg123 = std::unique_ptr<mpg123_handle, TMpg123Deleter>;

std::optional<TMpegDecodeResult> Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return std::nullopt;
}

// Only 16-bit signed output, at any of the decoder's native rates, so nothing is resampled.
bool SetOutputFormats(mpg123_handle* h) {
    // A new handle accepts many formats, so all are cleared first and only the wanted ones are
    // added back.
    if (mpg123_format_none(h) != MPG123_OK) return false;
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        if (mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16) !=
            MPG123_OK)
            return false;
    return true;
}

} // namespace

std::optional<TMpegDecodeResult> DecodeMpegAudio(std::span<const uint8_t> stream,
                                                 std::string* error) {
    if (stream.empty()) return Fail(error, "no MPEG audio data");
#if MPG123_API_VERSION < 46
    // Library versions before this API number need the explicit initialisation before a handle is
    // made.
    mpg123_init();
#endif
    int code = MPG123_OK;
    TMpg123 handle(mpg123_new(nullptr, &code));
    if (!handle) return Fail(error, std::string("mpg123: ") + mpg123_plain_strerror(code));
    mpg123_handle* h = handle.get();
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
    // Not every build has gapless support; without it the caller trims by the container.
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0);
    if (!SetOutputFormats(h)) return Fail(error, std::string("mpg123: ") + mpg123_strerror(h));

    TMemoryStream memory{stream, 0};
    if (mpg123_replace_reader_handle(h, ReadMemory, SeekMemory, nullptr) != MPG123_OK ||
        mpg123_open_handle(h, &memory) != MPG123_OK)
        return Fail(error, std::string("mpg123: ") + mpg123_strerror(h));

    TMpegDecodeResult result;
    TPcmSound& sound = result.Sound;
    std::vector<unsigned char> chunk(64 * 1024);
    for (;;) {
        size_t done = 0;
        code = mpg123_read(h, chunk.data(), chunk.size(), &done);
        // A format notice is no error and may come without samples. It is handled before the
        // samples of the same read, so that Channels is known when they are stored.
        if (code == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(h, &rate, &channels, &encoding);
            if (encoding != MPG123_ENC_SIGNED_16 || rate <= 0 || channels < 1 || channels > 2)
                return Fail(error, "unsupported MPEG output format");
            // A repeated notice with the same format passes; Rate 0 means that none has come yet.
            if (sound.Rate != 0 && (sound.Rate != uint32_t(rate) || sound.Channels != channels))
                return Fail(error, "MPEG stream changes format midway");
            sound.Rate = uint32_t(rate);
            sound.Channels = uint16_t(channels);
        }
        if (done > 0) {
            if (sound.Channels == 0) return Fail(error, "MPEG samples before a format");
            // done counts bytes, so a full chunk of 65536 holds 32768 samples, both channels
            // counted. The limit is tested before the buffer grows.
            const size_t count = done / sizeof(int16_t);
            if (sound.Samples.size() + count > kMaxSamples)
                return Fail(error, "MPEG stream too long");
            const size_t old = sound.Samples.size();
            sound.Samples.resize(old + count);
            std::memcpy(sound.Samples.data() + old, chunk.data(), count * sizeof(int16_t));
        }
        // Tested only after the copy, so samples delivered together with the end notice are kept.
        if (code == MPG123_DONE) break;
        if (code != MPG123_OK && code != MPG123_NEW_FORMAT)
            return Fail(error, std::string("mpg123: ") + mpg123_strerror(h));
    }
    // A partial frame at the end (impossible from a sane decoder) is dropped.
    if (sound.Channels) sound.Samples.resize(sound.Frames() * sound.Channels);
    if (sound.Samples.empty()) return Fail(error, "no decodable MPEG frame");

    long encoderDelay = -1;
    double unused = 0;
    // The delay stays negative when the stream names none. That, like a failed query, leaves
    // TrimmedByDecoder false, which tells the caller that nothing was cut.
    if (mpg123_getstate(h, MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK)
        result.TrimmedByDecoder = encoderDelay >= 0;
    return result;
}

// --- Decoded as it plays ---------------------------------------------------------------------

namespace {

// Each pass opens the stream afresh and keeps the decoded sample frames [First, Last) of it,
// as DecodeWaveSound keeps them of the whole decode; Last is open-ended where the stream's
// end decides.
class TMpegLoop final : public ISoundSource {
public:
    explicit TMpegLoop(std::shared_ptr<const TMpegWave> wave)
        : FWave(std::move(wave)), FMemory{FWave->Stream, 0} {}

    // Opens the first pass and decodes until the first kept samples (or fails).
    bool Start(std::string* why) {
        int code = MPG123_OK;
        FHandle.reset(mpg123_new(nullptr, &code));
        if (!FHandle) return Failed(why, std::string("mpg123: ") + mpg123_plain_strerror(code));
        mpg123_handle* h = FHandle.get();
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
        mpg123_param(h, MPG123_REMOVE_FLAGS, MPG123_AUTO_RESAMPLE, 0);
        mpg123_param(h, MPG123_ADD_FLAGS, MPG123_GAPLESS, 0);
        if (!SetOutputFormats(h) ||
            mpg123_replace_reader_handle(h, ReadMemory, SeekMemory, nullptr) != MPG123_OK)
            return Failed(why, std::string("mpg123: ") + mpg123_strerror(h));
        if (!Rewind()) return Failed(why, std::string("mpg123: ") + mpg123_strerror(h));
        while (FKept.empty())
            if (!DecodeMore()) return Failed(why, "no decodable MPEG frame after the delay");
        return true;
    }

    uint32_t Rate() const override { return FRate; }
    uint16_t Channels() const override { return FChannels; }

    void Fill(std::span<int16_t> out) override {
        size_t done = 0;
        bool rewound = false; // a pass that ends with nothing kept since the last rewind
        while (done < out.size()) {
            if (FKeptAt < FKept.size()) {
                const size_t n = std::min(out.size() - done, FKept.size() - FKeptAt);
                std::memcpy(out.data() + done, FKept.data() + FKeptAt, n * sizeof(int16_t));
                done += n;
                FKeptAt += n;
                rewound = false;
                continue;
            }
            if (DecodeMore()) continue;
            // The pass is over: the next begins, unless even a fresh pass gives nothing.
            if (rewound || !Rewind()) break;
            rewound = true;
        }
        std::fill(out.begin() + std::ptrdiff_t(done), out.end(), int16_t(0));
    }

private:
    static bool Failed(std::string* why, const std::string& text) {
        if (why) *why = text;
        return false;
    }

    bool Rewind() {
        mpg123_handle* h = FHandle.get();
        mpg123_close(h);
        FMemory.Position = 0;
        FPassFrames = 0;
        FKept.clear();
        FKeptAt = 0;
        return mpg123_open_handle(h, &FMemory) == MPG123_OK;
    }

    // Decodes the next piece of the pass into FKept (possibly nothing kept, when it lies in
    // the codec delay). False at the pass's end, on an error or a change of format.
    bool DecodeMore() {
        mpg123_handle* h = FHandle.get();
        if (FLast && FPassFrames >= *FLast) return false;
        size_t bytes = 0;
        const int code = mpg123_read(h, FChunk.data(), FChunk.size(), &bytes);
        if (code == MPG123_NEW_FORMAT && !TakeFormat()) return false;
        if (code != MPG123_OK && code != MPG123_NEW_FORMAT && code != MPG123_DONE) return false;
        if (FChannels == 0) return bytes == 0 && code != MPG123_DONE;
        const size_t frames = bytes / sizeof(int16_t) / FChannels;
        const size_t first = std::max(FPassFrames, FFirst);
        const size_t last = std::min(FPassFrames + frames, FLast.value_or(SIZE_MAX));
        FKept.clear();
        FKeptAt = 0;
        if (last > first) {
            const auto* samples = reinterpret_cast<const int16_t*>(FChunk.data());
            FKept.assign(samples + (first - FPassFrames) * FChannels,
                         samples + (last - FPassFrames) * FChannels);
        }
        FPassFrames += frames;
        return code != MPG123_DONE || !FKept.empty();
    }

    // The first pass's format sets the loop's; a later pass must bring the same.
    bool TakeFormat() {
        mpg123_handle* h = FHandle.get();
        long rate = 0;
        int channels = 0, encoding = 0;
        mpg123_getformat(h, &rate, &channels, &encoding);
        if (encoding != MPG123_ENC_SIGNED_16 || rate <= 0 || channels < 1 || channels > 2)
            return false;
        if (FRate != 0) return FRate == uint32_t(rate) && FChannels == channels;
        FRate = uint32_t(rate);
        FChannels = uint16_t(channels);
        // Where the stream carries its own delay and padding the decoder trims; otherwise
        // the container's delay and sample count do.
        long encoderDelay = -1;
        double unused = 0;
        const bool decoderTrims =
            mpg123_getstate(h, MPG123_ENC_DELAY, &encoderDelay, &unused) == MPG123_OK &&
            encoderDelay >= 0;
        if (!decoderTrims) {
            FFirst = FWave->CodecDelay;
            if (FWave->FactSamples && *FWave->FactSamples > 0) FLast = *FWave->FactSamples;
        }
        return true;
    }

    std::shared_ptr<const TMpegWave> FWave;
    TMemoryStream FMemory;
    TMpg123 FHandle;
    std::vector<unsigned char> FChunk = std::vector<unsigned char>(16 * 1024);
    std::vector<int16_t> FKept; // the kept samples of the last piece decoded
    size_t FKeptAt = 0;
    size_t FPassFrames = 0; // sample frames decoded in this pass, kept or not
    size_t FFirst = 0;
    std::optional<size_t> FLast;
    uint32_t FRate = 0;
    uint16_t FChannels = 0;
};

} // namespace

std::unique_ptr<ISoundSource> LoopMpeg(std::shared_ptr<const TMpegWave> wave, std::string* error) {
    if (!wave || wave->Stream.empty()) {
        if (error) *error = "no MPEG audio data";
        return nullptr;
    }
#if MPG123_API_VERSION < 46
    mpg123_init();
#endif
    auto loop = std::make_unique<TMpegLoop>(std::move(wave));
    if (!loop->Start(error)) return nullptr;
    return loop;
}
