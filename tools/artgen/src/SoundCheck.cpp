/*
 * Decodes a finished wave file, cuts out the part that is looped and measures how well its end
 * meets its start. CheckLoopJoin drives it all: SplitWave finds the MP3 data and the two counts,
 * DecodeAll turns the data into samples, and the cut is compared with the synthesis brought to the
 * same 16-bit scale. Alignment, level, step size and high-frequency peak go into a LoopJoinReport,
 * which Passed judges and Describe prints. Stereo data is interleaved throughout, so positions and
 * counts are in frames and are doubled to index a vector. A malformed file, a decoder error or a
 * wrong length throws; a poor join is merely reported.
 */
#include "SoundCheck.h"

#include "FileIo.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace artgen {
namespace {

constexpr int kRate = 22050;
// Integer division makes this 1984 frames, from 1984.5.
constexpr long kEdgeSamples = kRate * 90 / 1000; // the 90 ms either side of the join
constexpr long kLagRange = 1500;                 // wider than either delay, 1393 or 1105
// Applies in both directions: an edge may have roughly 0.71 to 1.41 times the RMS amplitude of the
// middle.
constexpr double kEdgeToleranceDb = 3.0;
constexpr double kHighPassHz = 8600; // lame's low-pass here is about 8 kHz
constexpr long kTickHalfWidth = 64;
// The join may be no more than the odd coding artefact: at least 1 in 1000
// stretches elsewhere ticks louder.
constexpr double kTickRankLimit = 0.999;

struct WaveParts {
    unsigned codecDelay = 0;
    long factSamples = 0;
    std::vector<unsigned char> data;
};

// Walks the chunks in whatever order they come; unknown tags are skipped and a repeated one
// replaces the earlier value. Without a "fact" chunk the count stays 0, which CheckLoopJoin then
// rejects as a wrong length for any non-empty loop.
WaveParts SplitWave(const std::vector<unsigned char>& wave) {
    if (wave.size() < 12 ||
        std::string_view(reinterpret_cast<const char*>(wave.data()), 4) != "RIFF")
        throw std::runtime_error("not a RIFF file");
    WaveParts parts;
    for (std::size_t at = 12; at + 8 <= wave.size();) {
        const std::string_view tag(reinterpret_cast<const char*>(&wave[at]), 4);
        const std::size_t size = Get32(wave, at + 4);
        const std::size_t body = at + 8;
        if (body + size > wave.size()) throw std::runtime_error("chunk runs past the end");
        // The codec delay is the last field of the MP3 format record: 18 bytes of general wave
        // format, then 2 + 4 + 2 + 2 bytes before it, which makes offset 28.
        if (tag == "fmt ")
            parts.codecDelay = Get16(wave, body + 28); // the MPEG record's codec delay
        else if (tag == "fact")
            parts.factSamples = static_cast<long>(Get32(wave, body));
        else if (tag == "data")
            parts.data.assign(wave.begin() + static_cast<std::ptrdiff_t>(body),
                              wave.begin() + static_cast<std::ptrdiff_t>(body + size));
        // RIFF pads odd-sized chunks to an even length without counting the pad byte: a size of 5
        // moves on by 6.
        at = body + size + size % 2;
    }
    return parts;
}

// Every sample the stream decodes to, 16-bit interleaved stereo.
std::vector<std::int16_t> DecodeAll(const std::vector<unsigned char>& mp3) {
#if MPG123_API_VERSION < 46
    // From API version 46 on the library needs no such call.
    mpg123_init();
#endif
    int error = 0;
    std::unique_ptr<mpg123_handle, decltype(&mpg123_delete)> handle(mpg123_new(nullptr, &error),
                                                                    &mpg123_delete);
    if (!handle) throw std::runtime_error("mpg123_new failed");
    mpg123_handle* h = handle.get();
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    // Clearing the accepted formats and then allowing a single one fixes the output layout, which
    // the byte handling below takes for granted.
    mpg123_format_none(h);
    mpg123_format(h, kRate, MPG123_STEREO, MPG123_ENC_SIGNED_16);
    mpg123_open_feed(h);
    std::vector<std::int16_t> out;
    std::vector<unsigned char> chunk(1 << 16);
    std::size_t done = 0;
    // The whole stream goes in with the first call; the later calls pass no input and just drain
    // what is buffered.
    int rc = mpg123_decode(h, mp3.data(), mp3.size(), chunk.data(), chunk.size(), &done);
    for (;;) {
        const std::size_t old = out.size();
        // Output is stored before rc is looked at, because a call can deliver its last bytes
        // together with a status that ends the loop. Done counts bytes, hence the halving.
        out.resize(old + done / 2);
        for (std::size_t i = 0; i < done / 2; ++i)
            out[old + i] = static_cast<std::int16_t>(chunk[2 * i] | (chunk[2 * i + 1] << 8));
        if (rc == MPG123_ERR)
            throw std::runtime_error(std::string("mpg123: ") + mpg123_strerror(h));
        // Nothing more will be fed, so a request for more input means the stream is used up.
        if (rc == MPG123_NEED_MORE || rc == MPG123_DONE) break;
        rc = mpg123_decode(h, nullptr, 0, chunk.data(), chunk.size(), &done);
    }
    return out;
}

// The synthesis as the encoder was given it: 16-bit values.
std::vector<double> Quantised(const std::vector<double>& loop) {
    std::vector<double> q(loop.size());
    // Uses the same scale, rounding and limits as LoopedPcm16, so 0.5 becomes 16384 and the
    // difference from the decoded samples is coding error rather than rounding.
    for (std::size_t i = 0; i < loop.size(); ++i)
        q[i] = static_cast<double>(std::clamp(std::lround(loop[i] * 32767.0), -32768L, 32767L));
    return q;
}

// The lag that best matches played[from, from + count) with the reference
// shifted by that lag, the reference taken round the loop.
long BestLag(const std::vector<double>& played, const std::vector<double>& reference, long from,
             long count) {
    // The caller must keep from + count within the loop, and the loop must be at least kLagRange
    // frames long for the modulo below to stay non-negative.
    const auto length = static_cast<long>(reference.size() / 2);
    // The reference from -kLagRange to length + kLagRange, so no index wraps.
    std::vector<double> around(static_cast<std::size_t>(length + 2 * kLagRange) * 2);
    for (long k = 0; k < length + 2 * kLagRange; ++k)
        for (std::size_t c = 0; c < 2; ++c)
            around[static_cast<std::size_t>(k) * 2 + c] =
                reference[static_cast<std::size_t>((k - kLagRange + length) % length) * 2 + c];
    long best = 0;
    double bestScore = -1e300;
    // Scores each shift by the plain sum of products over both channels. A result of 0 means
    // aligned; if 1105 frames of delay were left at the front, played[k] would match reference[k -
    // 1105] and the result would be -1105. On a tie the smallest lag stays.
    for (long lag = -kLagRange; lag <= kLagRange; ++lag) {
        const double* p = &played[static_cast<std::size_t>(from) * 2];
        const double* r = &around[static_cast<std::size_t>(from + lag + kLagRange) * 2];
        double score = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(count) * 2; ++i) score += p[i] * r[i];
        if (score > bestScore) {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

// Takes both channels together, hence the division by twice the frame count.
double Rms(const std::vector<double>& s, long from, long count) {
    double sum = 0;
    for (long k = from; k < from + count; ++k) {
        const auto i = static_cast<std::size_t>(k) * 2;
        sum += s[i] * s[i] + s[i + 1] * s[i + 1];
    }
    return std::sqrt(sum / (2.0 * static_cast<double>(count)));
}

// One channel of the loop high-passed, round the loop: a windowed-sinc FIR.
std::vector<double> HighPassed(const std::vector<double>& s, std::size_t channel) {
    constexpr int kHalf = 50;
    constexpr double kPi = 3.14159265358979323846;
    // Cutoff as a fraction of the sample rate, about 0.39; the band that passes runs from there up
    // to 0.5.
    const double fc = kHighPassHz / kRate;
    std::vector<double> taps(2 * kHalf + 1);
    for (int k = -kHalf; k <= kHalf; ++k) {
        const double x = static_cast<double>(k);
        const double sinc = k == 0 ? 2 * fc : std::sin(2 * kPi * fc * x) / (kPi * x);
        const double w =
            0.42 + 0.5 * std::cos(kPi * x / kHalf) + 0.08 * std::cos(2 * kPi * x / kHalf);
        // A unit impulse minus a low-pass leaves the high-pass. The centre tap is 1 - 0.78 = 0.22,
        // and the Blackman window brings the outermost taps to zero. The taps are symmetric, so
        // the output is not delayed and the join stays at index 0.
        taps[static_cast<std::size_t>(k + kHalf)] = (k == 0 ? 1.0 : 0.0) - sinc * w;
    }
    const auto n = static_cast<long>(s.size() / 2);
    std::vector<double> out(static_cast<std::size_t>(n));
    // Indices wrap, so filtering near either end sees across the join just as continuous looped
    // playback would.
    for (long i = 0; i < n; ++i) {
        double sum = 0;
        for (long k = -kHalf; k <= kHalf; ++k)
            sum += taps[static_cast<std::size_t>(k + kHalf)] *
                   s[static_cast<std::size_t>((i + k + n) % n) * 2 + channel];
        out[static_cast<std::size_t>(i)] = sum;
    }
    return out;
}

// Covers [centre - halfWidth, centre + halfWidth) round the loop: centre 0 with 64 takes the last
// 64 samples and the first 64.
double PeakAround(const std::vector<double>& s, long centre, long halfWidth) {
    const auto n = static_cast<long>(s.size());
    double peak = 0;
    for (long k = centre - halfWidth; k < centre + halfWidth; ++k)
        peak = std::max(peak, std::abs(s[static_cast<std::size_t>((k + n) % n)]));
    return peak;
}

// For amplitude ratios, hence 20; SnrDb compares energies and uses 10.
double Db(double ratio) { return 20 * std::log10(ratio); }

double SnrDb(const std::vector<double>& played, const std::vector<double>& reference, long from,
             long count) {
    double signal = 0, error = 0;
    for (auto i = static_cast<std::size_t>(from) * 2;
         i < static_cast<std::size_t>(from + count) * 2; ++i) {
        signal += reference[i] * reference[i];
        error += (played[i] - reference[i]) * (played[i] - reference[i]);
    }
    // An exact match divides by zero and gives infinity, which affects the printed report but not
    // Passed.
    return 10 * std::log10(signal / error);
}

} // namespace

// Demands exact alignment in all three windows, plus limits on step, tick and edge level.
// Correlation, SNR and joinRank are for information and take no part.
bool LoopJoinReport::Passed() const {
    bool ok = lagWhole == 0 && lagStart == 0 && lagEnd == 0;
    for (std::size_t c = 0; c < 2; ++c)
        ok = ok && joinStep[c] <= stepP999[c] && tickRank[c] <= kTickRankLimit;
    // If the middle were silent the levels would be infinite or NaN, and these comparisons would
    // then fail the check.
    return ok && std::abs(firstRmsDb) <= kEdgeToleranceDb &&
           std::abs(lastRmsDb) <= kEdgeToleranceDb;
}

std::string LoopJoinReport::Describe() const {
    char text[768];
    std::snprintf(
        text, sizeof text,
        "loop %ld samples; best lag: whole %ld, first 0.5 s %ld, last 0.5 s %ld; "
        "correlation at lag 0 %.4f, SNR %.1f dB (first 90 ms %.1f dB, last 90 ms %.1f dB)\n"
        "join step L %.0f R %.0f (larger than %.1f%% and %.1f%% of other steps); "
        "99.9th percentile of other steps L %.0f R %.0f\n"
        "RMS of first 90 ms %+.1f dB, last 90 ms %+.1f dB against the rest\n"
        "tick above %.0f Hz at the join L %.0f R %.0f (larger than %.1f%% and %.1f%% of "
        "other 128-sample stretches)\n",
        loopSamples, lagWhole, lagStart, lagEnd, correlation, snrDb, snrFirstDb, snrLastDb,
        joinStep[0], joinStep[1], 100 * joinRank[0], 100 * joinRank[1], stepP999[0], stepP999[1],
        firstRmsDb, lastRmsDb, kHighPassHz, tick[0], tick[1], 100 * tickRank[0], 100 * tickRank[1]);
    return text;
}

LoopJoinReport CheckLoopJoin(const std::vector<unsigned char>& wave,
                             const std::vector<double>& loop) {
    const WaveParts parts = SplitWave(wave);
    const std::vector<std::int16_t> decoded = DecodeAll(parts.data);
    // As the player does it: the fact count includes the delay.
    const long last = std::min(static_cast<long>(decoded.size() / 2), parts.factSamples);
    // Frames before this are the codec delay. With a delay of 1105 and a count of 1105 + N, the
    // loop is the N frames that follow.
    const long first = static_cast<long>(parts.codecDelay);
    LoopJoinReport report;
    report.loopSamples = last - first;
    // Everything below indexes both signals with the same n, so unequal lengths must stop here. A
    // stream that decodes to fewer frames than the count promises is caught as well.
    if (report.loopSamples * 2 != static_cast<long>(loop.size()))
        throw std::runtime_error("played loop is " + std::to_string(report.loopSamples) +
                                 " samples, the synthesis " + std::to_string(loop.size() / 2));
    const long n = report.loopSamples;
    std::vector<double> played(decoded.begin() + first * 2, decoded.begin() + last * 2);
    const std::vector<double> reference = Quantised(loop);

    // Four seconds from the start stand for the whole loop, as the search tries 3001 lags over
    // every sample in its window.
    report.lagWhole = BestLag(played, reference, 0, kRate * 4);
    report.lagStart = BestLag(played, reference, 0, kRate / 2);
    report.lagEnd = BestLag(played, reference, n - kRate / 2, kRate / 2);

    double cross = 0, playedEnergy = 0, referenceEnergy = 0;
    for (std::size_t i = 0; i < played.size(); ++i) {
        cross += played[i] * reference[i];
        playedEnergy += played[i] * played[i];
        referenceEnergy += reference[i] * reference[i];
    }
    // Normalised, so a pure change of loudness does not show here but does in the SNR: played at
    // half amplitude, the correlation is still 1 while the SNR is about 6 dB.
    report.correlation = cross / std::sqrt(playedEnergy * referenceEnergy);
    report.snrDb = SnrDb(played, reference, 0, n);
    report.snrFirstDb = SnrDb(played, reference, 0, kEdgeSamples);
    report.snrLastDb = SnrDb(played, reference, n - kEdgeSamples, kEdgeSamples);

    for (std::size_t c = 0; c < 2; ++c) {
        std::vector<double> steps;
        steps.reserve(static_cast<std::size_t>(n));
        // Stops one frame short, which leaves the step across the join out of the statistics it is
        // compared with.
        for (long k = 0; k + 1 < n; ++k)
            steps.push_back(std::abs(played[static_cast<std::size_t>(k + 1) * 2 + c] -
                                     played[static_cast<std::size_t>(k) * 2 + c]));
        const auto at = static_cast<std::size_t>(0.999 * static_cast<double>(steps.size()));
        // Puts just the element at this rank in its sorted place, which is cheaper than a full
        // sort; the count below does not depend on order.
        std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at),
                         steps.end());
        report.stepP999[c] = steps[at];
        report.joinStep[c] = std::abs(played[c] - played[static_cast<std::size_t>(n - 1) * 2 + c]);
        const auto smaller = std::count_if(steps.begin(), steps.end(),
                                           [&](double s) { return s < report.joinStep[c]; });
        report.joinRank[c] = static_cast<double>(smaller) / static_cast<double>(steps.size());
    }

    for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<double> high = HighPassed(played, c);
        report.tick[c] = PeakAround(high, 0, kTickHalfWidth);
        long stretches = 0, smaller = 0;
        // The first stretch covers samples 64 to 191, starting right where the one around the join
        // ends, and each next one follows without a gap. Equal peaks do not count as smaller.
        for (long centre = 2 * kTickHalfWidth; centre + kTickHalfWidth <= n;
             centre += 2 * kTickHalfWidth) {
            ++stretches;
            smaller += PeakAround(high, centre, kTickHalfWidth) < report.tick[c] ? 1 : 0;
        }
        report.tickRank[c] = static_cast<double>(smaller) / static_cast<double>(stretches);
    }

    // The reference level leaves out both edges, so a dip or swell at the join cannot shift the
    // level it is measured against.
    const double middle = Rms(played, kEdgeSamples, n - 2 * kEdgeSamples);
    report.firstRmsDb = Db(Rms(played, 0, kEdgeSamples) / middle);
    report.lastRmsDb = Db(Rms(played, n - kEdgeSamples, kEdgeSamples) / middle);
    return report;
}

} // namespace artgen
