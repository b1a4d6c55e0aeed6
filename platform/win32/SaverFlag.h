#pragma once
// The system-wide "a screen saver is running" flag. Setting it returns the previous state,
// which the caller gets back through the scratch word of SystemParametersInfoA.

class TSaverFlag {
public:
    bool Set(bool running) {
        const bool previous = FRunning;
        FRunning = running;
        return previous;
    }
    bool Running() const { return FRunning; }

private:
    bool FRunning = false;
};
