#pragma once
// The cursor display count: starts at 0, each hide lowers it and each show raises it by
// one, and the cursor shows while it is not negative. Balanced calls restore the start.

class TCursorCount {
public:
    // Applies one ShowCursor call and returns the new count.
    int Change(bool show) { return show ? ++FCount : --FCount; }
    int Count() const { return FCount; }
    bool CursorShown() const { return FCount >= 0; }

private:
    int FCount = 0;
};
