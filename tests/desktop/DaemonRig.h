#pragma once
// The installed saver as the real daemons run it: the program installed into a private
// prefix, with a wrapper that the daemon runs in the saver's place and that records how each
// run of the saver ended (its exit status, or 128 and the signal that killed it), all of it
// readable by the user the daemon runs as. The daemons refuse to run savers as root, so as
// root they run as "nobody".

#include "tests/desktop/DesktopSupport.h"

#include <sys/types.h>

#include <string>
#include <vector>

// Activate/deactivate cycles per run; OSTRELLE_DAEMON_CYCLES asks for more (a measurement).
int CycleCount();

bool Alive(pid_t pid);

// Whether the process catches SIGTERM now (/proc's SigCgt mask): from the moment the saver's
// main installed its handler. A daemon that stops a saver before then (while it is still
// being loaded) ends it by the signal, which no program can guard against.
bool CatchesSigterm(pid_t pid);

// The rows of the sea between the sky and the rocks on an 800x600 screen: they change from
// frame to frame while a saver draws.
inline TImage SeaBand(const TImage& screen) { return screen.Crop(0, 390, 800, 30); }

class TDaemonRig {
public:
    TDaemonRig();

    const std::string& Problem() const { return FProblem; }
    // The private folder: prefix/ (the install), home/, state/.
    std::string Root() const { return FDir.Path(); }
    std::string Prefix() const { return FDir.Path() + "/prefix"; }
    std::string Wrapper() const { return FDir.Path() + "/saver.sh"; }
    std::string Home() const { return FDir.Path() + "/home"; }
    std::string Log(const std::string& name) const { return FDir.Path() + "/" + name + ".log"; }
    // Makes path the daemon's user's (a folder for its own files); false when that failed.
    bool HandOver(const std::string& path) const;

    // The command words that run program as the daemon's user, with this environment.
    std::vector<std::string> As(const std::vector<std::string>& environment,
                                const std::vector<std::string>& command) const;
    // Runs a command as the daemon's user and waits for it; true when it exits with 0.
    bool Run(const std::vector<std::string>& environment, const std::vector<std::string>& command,
             const std::string& log) const;

    std::vector<std::string> Statuses() const;
    std::string SaverErrors() const;
    pid_t SaverPid() const;
    // The window the daemon gave the last run (XSCREENSAVER_WINDOW), as it wrote it.
    std::string SaverWindow() const;

private:
    TTempDir FDir;
    TSessionUser FUser = SessionUser();
    std::string FProblem;
};
