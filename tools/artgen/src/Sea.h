#pragma once
// The sea seen from the shore: a sum of travelling waves, foreshortened, that
// reflects the sky and scatters the low sun into a glittering path. Every wave
// completes a whole number of cycles over the loop, so the last frame leads
// back into the first.
#include "Image.h"
#include "Sky.h"

#include <vector>

namespace artgen {

class Sea {
public:
    explicit Sea(const Sky& sky);

    // Renders screen rows [firstRow, firstRow + rows) at loop times
    // 0, 1/frames, ... into one picture per frame (linear light).
    std::vector<FloatImage> Render(int firstRow, int rows, int frames) const;

private:
    struct Wave {
        double kx, kz;    // wave vector, radians per metre
        double amplitude; // metres
        int cycles;       // whole periods per loop
        double phase;
    };

    void RenderRow(int screenRow, int frames, std::vector<std::vector<Rgb>>& out) const;

    const Sky& sky_;
    std::vector<Wave> waves_;
};

} // namespace artgen
