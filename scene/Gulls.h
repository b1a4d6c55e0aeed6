#pragma once
// The seagull flight model: one gull's state, its start values, and one tick of flight
// (three independent random walks for heading, height and wing beat, with turns and bounces
// at the flight bounds). Drawing is the caller's; StepGull only says which frame to show.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

struct GullState {
    int32_t X = 0;         // left edge of the sprite, -100..900
    int32_t Y = 0;         // top edge of the sprite, 200..400
    int32_t HorzState = 0; // 1..5 (0 for gulls 0 and 5 until their first change)
    int32_t HorzLimit = 0; // ticks before the next heading change
    int32_t HorzCount = 0;
    int32_t VertState = 0; // 1 climbing, 2 descending
    int32_t VertLimit = 0;
    int32_t VertCount = 0;
    int32_t Flapping = 0; // 1: a descending gull beats its wings, 0: it glides
    int32_t FlapLimit = 0;
    int32_t FlapCount = 0; // FlapCount mod 8 is the wing phase
    int32_t Small = 0;     // 0 big sprite, 1 small sprite

    friend bool operator==(const GullState&, const GullState&) = default;
};

constexpr int32_t GullTableSize = 10;

// Flight bounds, both ends included.
constexpr int32_t GullMinX = -100;
constexpr int32_t GullMaxX = 900;
constexpr int32_t GullMinY = 200;
constexpr int32_t GullMaxY = 400;

constexpr int32_t GullFramesPerGroup = 8;
constexpr int32_t GullGlidePhase = 2;
constexpr int32_t GullTurnSpeed = 3; // the step a turned gull leaves with

// Step in x per tick for horizontal states 1..5. Three states go left, two right.
constexpr int32_t GullHorzSteps[6] = {
    -1, // state 0, held only by gulls 0 and 5 before their first heading change: they drift
        // like state 3 (slowly to the left) and show its pose
    -3, -2, -1, +2, +3};

// The state whose step and frame group a horizontal state uses: itself for 1..5, the slow
// left state for anything else (only the start state 0 occurs), so no frame outside the
// strip is ever chosen.
constexpr int32_t GullPoseState(int32_t horzState) {
    return horzState >= 1 && horzState <= 5 ? horzState : 3;
}
constexpr int32_t GullHorzStep(int32_t horzState) {
    return GullHorzSteps[GullPoseState(horzState)];
}

// Gull index's start record (index 0..9).
GullState InitialGull(int index);

// A source of non-negative pseudo-random integers 0..32767.
class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    virtual int32_t Next() = 0;
};

// The classic C run-time generator, as an object: the same sequence for the same seed.
class TCrtRandom final : public TRandomSource {
public:
    explicit TCrtRandom(uint32_t seed = 1) : FState(seed) {}
    void Seed(uint32_t seed) { FState = seed; }
    int32_t Next() override {
        FState = FState * 214013u + 2531011u;
        return int32_t((FState >> 16) & 0x7FFFu);
    }

private:
    uint32_t FState;
};

// One tick of one gull: counts, heading change, vertical change, wing-beat change, the steps,
// the horizontal turn loop, the vertical bounce loop. Returns the strip frame to draw, 0..39.
int32_t StepGull(GullState& gull, TRandomSource& random);
