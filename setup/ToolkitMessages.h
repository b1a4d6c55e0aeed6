#pragma once
// Qt's own messages while Setup runs. Qt ends the process with abort() after a fatal message
// (no display to connect to, a platform plugin that cannot start, whatever made the first
// look for a display pass a moment too early); Setup mode ends with 0 in every case and says
// why in one line. While an object of this class lives, a fatal message ends the process that
// way. The messages that come while the application starts are held back: when it cannot
// start, the first of them (the cause) goes into that one line instead of a page of advice;
// when it starts, Started() lets them out as Qt would have written them.

#include <string>

class TToolkitMessages {
public:
    TToolkitMessages();
    ~TToolkitMessages();
    TToolkitMessages(const TToolkitMessages&) = delete;
    TToolkitMessages& operator=(const TToolkitMessages&) = delete;

    // The application is up: the held messages are written, later ones pass straight on.
    void Started();
};

// The one line a fatal message ends Setup with: what was held back names the cause when
// there is any, else the fatal message's first line does.
std::string FatalToolkitLine(bool started, const std::string& firstHeld, const std::string& fatal);

// Whether a message of Qt's says that its connection to the compositor broke, after which Qt
// would end the process with 1.
bool IsLostConnectionMessage(const std::string& text);
