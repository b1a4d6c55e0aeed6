#include "scene/Gulls.h"

GullState InitialGull(int index) {
    GullState gull;
    gull.X = 100 + 50 * index;
    gull.Y = 300 + 10 * index;
    gull.HorzState = index % 5;
    gull.HorzLimit = 20 + index;
    gull.HorzCount = 0;
    gull.VertState = 2;
    gull.VertLimit = 10 + 2 * index;
    gull.VertCount = 0;
    gull.Flapping = 1;
    gull.FlapLimit = 30;
    gull.FlapCount = 0;
    gull.Small = index % 2;
    return gull;
}

int32_t StepGull(GullState& gull, TRandomSource& random) {
    // All three counts go up before any of them is tested.
    ++gull.HorzCount;
    ++gull.VertCount;
    ++gull.FlapCount;

    if (gull.HorzCount > gull.HorzLimit) {
        if (random.Next() % 2 == 1) {
            gull.HorzState = gull.HorzState >= 5 ? gull.HorzState - 1 : gull.HorzState + 1;
        } else {
            gull.HorzState = gull.HorzState <= 1 ? gull.HorzState + 1 : gull.HorzState - 1;
        }
        gull.HorzLimit = random.Next() % 70 + 30;
        gull.HorzCount = 0;
    }

    if (gull.VertCount > gull.VertLimit) {
        gull.VertState = random.Next() % 2 + 1;
        gull.VertLimit = random.Next() % 80 + 1;
        gull.VertCount = 0;
    }

    // Only at the end of a whole wing beat, so the phase runs on from 7 to 0 without a jump.
    if (gull.FlapCount > gull.FlapLimit && gull.FlapCount % GullFramesPerGroup == 0) {
        gull.Flapping = random.Next() % 4 == 0 ? 1 : 0;
        gull.FlapLimit = random.Next() % 50 + 1;
        gull.FlapCount = 0;
    }

    int32_t dx = GullHorzStep(gull.HorzState);
    int32_t dy = gull.VertState == 1 ? -1 : +1;

    // A gull past a side bound turns about at the other size; a turn overrides this tick's
    // heading change.
    for (;;) {
        if (gull.X + dx < GullMinX) {
            gull.Small = 1 - gull.Small;
            gull.HorzState = 5;
            gull.HorzLimit = random.Next() % 80 + 100;
            gull.HorzCount = 0;
            dx = +GullTurnSpeed;
        } else if (gull.X + dx > GullMaxX) {
            gull.Small = 1 - gull.Small;
            gull.HorzState = 1;
            gull.HorzLimit = random.Next() % 80 + 100;
            gull.HorzCount = 0;
            dx = -GullTurnSpeed;
        } else {
            gull.X += dx;
            break;
        }
    }

    for (;;) {
        if (gull.Y + dy < GullMinY) {
            gull.VertState = 2;
            gull.VertLimit = random.Next() % 50 + 1;
            gull.VertCount = 0;
            dy = +1;
        } else if (gull.Y + dy > GullMaxY) {
            gull.VertState = 1;
            gull.VertLimit = random.Next() % 50 + 1;
            gull.VertCount = 0;
            dy = -1;
        } else {
            gull.Y += dy;
            break;
        }
    }

    const int32_t pose = GullPoseState(gull.HorzState);
    const int32_t phase = gull.FlapCount % GullFramesPerGroup;
    const int32_t group = GullFramesPerGroup * (pose - 1);
    // Only the slower states glide, and only while descending.
    const bool mayGlide = gull.VertState == 2 && pose >= 2 && pose <= 4;
    if (mayGlide && gull.Flapping == 0) return group + GullGlidePhase;
    return group + phase;
}
