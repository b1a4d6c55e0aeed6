#pragma once
// Checks the written sea sound the way the saver plays it: libmpg123 decodes
// the whole stream, the codec delay from "fmt " is dropped, the rest up to the
// "fact" count is looped. Compares that loop with the synthesised one.
#include <array>
#include <string>
#include <vector>

namespace artgen {

struct LoopJoinReport {
    long loopSamples = 0;                        // per channel, as played
    long lagWhole = 0, lagStart = 0, lagEnd = 0; // best alignment with the synthesis
    double correlation = 0;                      // at lag 0, whole loop
    double snrDb = 0;                            // synthesis against coding error
    double snrFirstDb = 0, snrLastDb = 0;        // the same over the first and last 90 ms
    std::array<double, 2> joinStep{};            // |last - first| per channel
    std::array<double, 2> stepP999{};            // 99.9th percentile of every other step
    std::array<double, 2> joinRank{};            // share of other steps smaller than the join's
    double firstRmsDb = 0, lastRmsDb = 0;        // first and last 90 ms against the rest
    // Above the encoder's low-pass the sound is nearly empty, so two coded
    // stretches that disagree where they meet show there as a tick: the peak
    // within 64 samples of the join, and the share of other 128-sample
    // stretches whose peak is smaller.
    std::array<double, 2> tick{}, tickRank{};

    bool Passed() const;
    std::string Describe() const;
};

// `wave` is the whole file; `loop` the synthesised loop, interleaved stereo.
LoopJoinReport CheckLoopJoin(const std::vector<unsigned char>& wave,
                             const std::vector<double>& loop);

} // namespace artgen
