#pragma once
// A random source for tests: the gull flight draws exactly the values a case lists.

#include "scene/Gulls.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Hands out a fixed list of values, then the fallback; counts every draw.
class TScriptedRandom final : public TRandomSource {
public:
    explicit TScriptedRandom(std::vector<int32_t> values = {}, int32_t fallback = 0)
        : FValues(std::move(values)), FFallback(fallback) {}
    int32_t Next() override {
        const size_t index = FDraws++;
        return index < FValues.size() ? FValues[index] : FFallback;
    }
    size_t Draws() const { return FDraws; }
    size_t Remaining() const { return FDraws < FValues.size() ? FValues.size() - FDraws : 0; }

private:
    std::vector<int32_t> FValues;
    int32_t FFallback;
    size_t FDraws = 0;
};
