/*
 * Brings up a private sway for a test and runs programs inside it. The constructor prepares
 * folders and a config, then StartSway launches the compositor and finds its sockets; with
 * windowed outputs an outer sway comes first and the inner one is its client. FSwaySocket and
 * FWaylandDisplay hold the newest sway's sockets, and Environment puts them into the commands As
 * builds, so Run, Capture and StartSaver reach that sway. The saver runs under a shell wrapper
 * whose note files SaverPid and SaverStatus read.
 */
#include "tests/wayland/SwaySession.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Mode 0755: the session's user may differ from the test's, and still has to enter the folder,
// read the configs and execute the wrapper.
fs::perms Open() {
    return fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
           fs::perms::others_read | fs::perms::others_exec;
}

// A binary PPM (P6, 8 bits a channel), as grim writes it.
TImage ReadPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int width = 0, height = 0, maximum = 0;
    file >> magic >> width >> height >> maximum;
    // Exactly one whitespace byte ends the header. Skipping whitespace here with >> could swallow
    // first pixels whose bytes happen to be blanks or newlines.
    file.get();
    TImage image;
    if (!file || magic != "P6" || maximum != 255 || width <= 0 || height <= 0) return image;
    // Widened to size_t before multiplying, so a large picture does not overflow int.
    std::vector<unsigned char> bytes(size_t(width) * size_t(height) * 3);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size())))
        return image;
    // The size is set after the whole read succeeded, so a truncated file gives an empty image,
    // not a half-filled one.
    image.Width = width;
    image.Height = height;
    image.Pixels.resize(size_t(width) * size_t(height));
    // Packs the bytes as 0xRRGGBB with the top byte zero: 10, 20, 30 in hex become 0x102030.
    for (size_t i = 0; i < image.Pixels.size(); ++i)
        image.Pixels[i] = uint32_t(bytes[i * 3]) << 16 | uint32_t(bytes[i * 3 + 1]) << 8 |
                          uint32_t(bytes[i * 3 + 2]);
    return image;
}

} // namespace

// Failures leave their reason in FProblem and return early; nothing is thrown for them here, so
// the caller has to look at Problem() before using the session.
TSwaySession::TSwaySession(const std::string& firstMode, TSwayOutputs outputs, int outputCount) {
    if (ProgramPath("sway").empty()) {
        FProblem = "sway is not installed (tools/install-deps.sh installs it)";
        return;
    }
    if (!FUser.Problem.empty()) {
        FProblem = FUser.Problem;
        return;
    }
    const fs::path root = FDir.Path();
    fs::permissions(root, Open());
    FHome = (root / "home").string();
    FRuntime = (root / "run").string();
    fs::create_directories(FHome);
    fs::create_directories(FRuntime);
    // libwayland-client keeps no frame pointers: the slower unwinder reaches the Qt frames
    // that the suppressions name for what Qt's Wayland plug-in keeps until exit.
    FLeakOptions = ReadableLeakOptions(root);
    // Appended only to options that exist, as an empty FLeakOptions makes Environment leave
    // LSAN_OPTIONS out.
    if (!FLeakOptions.empty()) FLeakOptions += ":fast_unwind_on_malloc=0";
    // A runtime folder must be closed to other users under the XDG rules, unlike the root folder
    // opened above.
    fs::permissions(FRuntime, fs::perms::owner_all);
    if (!FUser.HandOver(FHome) || !FUser.HandOver(FRuntime)) {
        FProblem = "cannot hand the session's folders to its user";
        return;
    }
    const std::string config = (root / "sway.config").string();
    if (outputs == TSwayOutputs::Headless) {
        // The temporary stream closes at the end of the statement, so the config is fully written
        // before sway reads it.
        std::ofstream(config) << "xwayland disable\n"
                              << "output HEADLESS-1 mode " << firstMode << "\n";
        fs::permissions(config, Open());
        FSway = StartSway(config, {}, "sway");
        return;
    }
    const std::string outerConfig = (root / "outer-sway.config").string();
    std::ofstream(outerConfig) << "xwayland disable\n"
                               << "output HEADLESS-1 mode " << firstMode << "\n";
    // No mode is set here: the inner outputs are windows, sized by the outer sway's tiling of its
    // one output.
    std::ofstream(config) << "xwayland disable\n";
    fs::permissions(outerConfig, Open());
    fs::permissions(config, Open());
    FOuterSway = StartSway(outerConfig, {}, "outer-sway");
    if (!FOuterSway) return;
    // Both names are copied now, because starting the inner sway overwrites FSwaySocket and
    // FWaylandDisplay with its own.
    FOuterSocket = FSwaySocket;
    const std::string outer = FWaylandDisplay;
    // These entries follow the defaults in Environment and so win: WLR_BACKENDS=wayland replaces
    // headless, and WAYLAND_DISPLAY names the outer sway.
    FSway = StartSway(config,
                      {"WAYLAND_DISPLAY=" + outer, "WLR_BACKENDS=wayland",
                       "WLR_WL_OUTPUTS=" + std::to_string(outputCount)},
                      "sway");
    // StartSway returns at the first active output; with an outputCount of 2 the second may still
    // be on its way.
    if (FSway && ActiveOutputs().size() != size_t(outputCount) &&
        !WaitUntil([&] { return ActiveOutputs().size() == size_t(outputCount); }, 5s))
        FProblem = "the inner sway did not make its outputs: " + ReadText(Log("sway"));
}

std::unique_ptr<TSaverProcess> TSwaySession::StartSway(const std::string& config,
                                                       const std::vector<std::string>& extra,
                                                       const std::string& logName) {
    // Its sockets are the ones in the runtime folder that no sway before it made.
    const std::string takenIpc = FSwaySocket;
    // Before any sway runs, FWaylandDisplay is just its default, wayland-1. The first sway may
    // really take that name, so it must not count as taken.
    const std::string takenDisplay = FSway || FOuterSway ? FWaylandDisplay : "";
    auto sway = std::make_unique<TSaverProcess>(As({"sway", "-c", config}, extra),
                                                Environment(extra), Log(logName));
    std::string ipc, display;
    const bool up = WaitUntil(
        [&] {
            std::error_code ignored;
            // With the error code, a folder that cannot be opened gives an empty listing, and the
            // next round tries again.
            for (const auto& entry : fs::directory_iterator(FRuntime, ignored)) {
                const std::string name = entry.path().filename().string();
                // The ipc socket is kept as a full path, as SWAYSOCK needs it, and the display as
                // a bare name, looked up in XDG_RUNTIME_DIR. The test for a dot passes over lock
                // files such as wayland-1.lock.
                if (name.rfind("sway-ipc.", 0) == 0 && entry.path().string() != takenIpc)
                    ipc = entry.path().string();
                else if (name.rfind("wayland-", 0) == 0 && name.find('.') == std::string::npos &&
                         name != takenDisplay)
                    display = name;
            }
            if (ipc.empty() || display.empty()) return false;
            // Stored before the outputs are asked for: swaymsg finds the new sway through
            // SWAYSOCK, which Environment takes from FSwaySocket.
            FSwaySocket = ipc;
            FWaylandDisplay = display;
            return !ActiveOutputs().empty();
        },
        10s);
    if (!up) {
        FProblem = "sway did not start: " + ReadText(Log(logName));
        return nullptr;
    }
    return sway;
}

// Ends the clients before their server: the keyboard, then the inner sway, then the outer one
// whose windows it draws in. Each gets 3 s to leave by itself before Terminate.
TSwaySession::~TSwaySession() {
    if (FKeyboard) {
        // wtype itself (runuser, its parent when the test runs as root, would end it only two
        // seconds after a SIGTERM of its own).
        for (const pid_t wtype : ChildrenOf(FKeyboard->Pid())) kill(wtype, SIGTERM);
        if (!FKeyboard->WaitForEnd(3s).Ended) FKeyboard->Terminate(3s);
    }
    if (FSway && FSway->Running()) {
        // The command's result is ignored, since sway may close the connection before it answers;
        // WaitForEnd decides.
        Run({"swaymsg", "exit"});
        if (!FSway->WaitForEnd(3s).Ended) FSway->Terminate(3s);
    }
    if (FOuterSway && FOuterSway->Running()) {
        // SWAYSOCK points at the inner sway here, so the outer socket is named outright.
        Run({"swaymsg", "-s", FOuterSocket, "exit"});
        if (!FOuterSway->WaitForEnd(3s).Ended) FOuterSway->Terminate(3s);
    }
}

// The title is a regular expression anchored at both ends, so unplugging WL-1 leaves WL-10 alone.
// Headless sessions have no outer socket and get false.
bool TSwaySession::Unplug(const std::string& output) const {
    // wlroots names an output's window after it; closing the window destroys the output.
    return !FOuterSocket.empty() &&
           Run({"swaymsg", "-s", FOuterSocket, "[title=\"^wlroots - " + output + "$\"]", "kill"});
}

bool TSwaySession::PowerOutputs(bool on) const {
    if (FOuterSocket.empty()) return false;
    // The outer sway's first workspace holds the outputs' windows; its second is empty.
    const bool outer = Run({"swaymsg", "-s", FOuterSocket, "workspace", on ? "1" : "2"});
    // The outer result is tested last, so the inner sway gets its command even when the outer one
    // failed. No shell is involved, so the asterisk reaches sway as it stands.
    return Run({"swaymsg", "output", "*", "dpms", on ? "on" : "off"}) && outer;
}

std::vector<std::string> TSwaySession::Environment(const std::vector<std::string>& extra) const {
    std::vector<std::string> environment = {"HOME=" + FHome,
                                            "XDG_RUNTIME_DIR=" + FRuntime,
                                            "WAYLAND_DISPLAY=" + FWaylandDisplay,
                                            "WLR_BACKENDS=headless",
                                            "WLR_RENDERER=pixman",
                                            "WLR_LIBINPUT_NO_DEVICES=1",
                                            "SDL_AUDIODRIVER=dummy",
                                            "PATH=/usr/local/bin:/usr/bin:/bin"};
    if (!FSwaySocket.empty()) environment.push_back("SWAYSOCK=" + FSwaySocket);
    if (!FLeakOptions.empty()) environment.push_back("LSAN_OPTIONS=" + FLeakOptions);
    // Extras go last because env applies assignments in order and a later one for the same name
    // replaces the earlier.
    environment.insert(environment.end(), extra.begin(), extra.end());
    return environment;
}

// Builds the user-switching words, then env -i, the NAME=value entries, the program and its
// arguments. The command must hold at least one word.
std::vector<std::string> TSwaySession::As(const std::vector<std::string>& command,
                                          const std::vector<std::string>& extra) const {
    std::vector<std::string> words = FUser.RunAs();
    words.push_back(ProgramPath("env"));
    // Drops the inherited environment, so a DISPLAY or WAYLAND_DISPLAY of the test's own desktop
    // does not leak in.
    words.push_back("-i");
    const auto environment = Environment(extra);
    words.insert(words.end(), environment.begin(), environment.end());
    // A word with a slash is taken as a path; a bare name is looked up by ProgramPath.
    const std::string program = command.front().find('/') == std::string::npos
                                    ? ProgramPath(command.front())
                                    : command.front();
    words.push_back(program);
    words.insert(words.end(), command.begin() + 1, command.end());
    return words;
}

bool TSwaySession::Run(const std::vector<std::string>& command, std::string* output) const {
    static int runs = 0;
    // The counter is shared by all sessions in the process and gives each command a log of its
    // own: run1, run2 and so on.
    const std::string log = Log("run" + std::to_string(++runs));
    TSaverProcess process(As(command), {"PATH=/usr/bin:/bin"}, log);
    const TSaverProcess::TEnd end = process.WaitForEnd(10s);
    // Handed over even when the command fails or runs out of time, so the caller can show it.
    if (output) *output = process.Output();
    return end.Ended && !end.Signalled && end.ExitCode == 0;
}

// A failed swaymsg is not reported: the caller gets whatever was printed, and the parsers below
// then find nothing in it.
std::string TSwaySession::Message(const std::vector<std::string>& words) const {
    std::vector<std::string> command = {"swaymsg"};
    command.insert(command.end(), words.begin(), words.end());
    std::string output;
    Run(command, &output);
    return output;
}

std::vector<std::string> TSwaySession::ActiveOutputs() const {
    // swaymsg's plain listing: "Output NAME '...'" and, for a disabled one, "(inactive)".
    std::istringstream lines(Message({"-p", "-t", "get_outputs"}));
    std::vector<std::string> names;
    std::string line;
    // The name starts after the 7 characters of "Output " and runs to the next space: in "Output
    // HEADLESS-1 '...'" that space is at 17, which leaves 10 characters.
    while (std::getline(lines, line))
        if (line.rfind("Output ", 0) == 0 && line.find("(inactive)") == std::string::npos)
            names.push_back(line.substr(7, line.find(' ', 7) - 7));
    return names;
}

bool TSwaySession::PlugKeyboard() {
    if (FKeyboard) return true;
    // Counts by searching the JSON text, so it depends on swaymsg's spacing after the colon.
    const auto keyboards = [&] {
        const std::string inputs = Message({"-t", "get_inputs"});
        int count = 0;
        for (size_t at = inputs.find("\"type\": \"keyboard\""); at != std::string::npos;
             at = inputs.find("\"type\": \"keyboard\"", at + 1))
            ++count;
        return count;
    };
    // Taken before wtype starts, so that keyboards already listed are not mistaken for the new
    // one.
    const int before = keyboards();
    // wtype makes its keyboard before it runs its commands: here, a sleep longer than any test.
    FKeyboard = std::make_unique<TSaverProcess>(As({"wtype", "-s", "3600000"}),
                                                std::vector<std::string>{"PATH=/usr/bin:/bin"},
                                                Log("keyboard"));
    return WaitUntil([&] { return keyboards() > before; }, 10s);
}

// Puts the focus condition inside the caller's brackets: [app_id=x] becomes [app_id=x
// con_id=__focused__]. The criteria must therefore end with the closing bracket. The nop command
// changes nothing, so only the match decides.
bool TSwaySession::Focused(const std::string& criteria) const {
    // Criteria that match no window make the command fail.
    return Run(
        {"swaymsg", criteria.substr(0, criteria.size() - 1) + " con_id=__focused__]", "nop"});
}

int TSwaySession::SaverWindows() const {
    const std::string tree = Message({"-t", "get_tree"});
    int count = 0;
    for (size_t at = tree.find("\"app_id\": \"ostrelle\""); at != std::string::npos;
         at = tree.find("\"app_id\": \"ostrelle\"", at + 1))
        ++count;
    return count;
}

TImage TSwaySession::Capture(const std::string& output) const {
    const std::string path = FDir.Path() + "/capture-" + output + ".ppm";
    std::error_code ignored;
    fs::remove(path, ignored);
    // grim runs as the session's user; it writes to stdout, which the log file takes.
    static int captures = 0;
    const std::string log = Log("grim" + std::to_string(++captures));
    TSaverProcess grim(As({"grim", "-t", "ppm", "-o", output, "-"}), {"PATH=/usr/bin:/bin"}, log);
    const auto end = grim.WaitForEnd(10s);
    if (!end.Ended || end.ExitCode != 0) return {};
    // The log is the picture itself; if it does not begin with a P6 header, ReadPpm gives an empty
    // image.
    return ReadPpm(log);
}

// Writes the wrapper once per name and reuses it afterwards. Give each run its own name, as the
// old notes stay until new ones replace them.
std::string TSwaySession::SaverCommand(const std::string& name) const {
    const fs::path root = FDir.Path();
    const fs::path wrapper = root / (name + ".sh");
    if (!fs::exists(wrapper)) {
        // The shell forwards TERM and INT to the saver. A signal also cuts wait short: after TERM
        // it returns 143 while the saver still runs, so kill -0 succeeds and the loop waits again
        // for the real status. That status is written last, so a filled file means the saver has
        // ended.
        std::ofstream(wrapper) << "#!/bin/sh\n"
                               << "\"" << Program << "\" \"$@\" 2>\"" << Log(name) << "\" &\n"
                               << "saver=$!\n"
                               << "echo $saver > \"" << root.string() << "/" << name << ".pid\"\n"
                               << "trap 'kill -TERM $saver 2>/dev/null' TERM INT\n"
                               << "while :; do\n"
                               << "    wait $saver; status=$?\n"
                               << "    kill -0 $saver 2>/dev/null || break\n"
                               << "done\n"
                               << "echo $status > \"" << root.string() << "/" << name
                               << ".status\"\n";
        fs::permissions(wrapper, Open());
        // The wrapper's notes are written as the session's user.
        for (const char* suffix : {".pid", ".status"}) std::ofstream(root / (name + suffix));
        // Append mode creates the log without emptying anything. The test owns these files, so
        // they are opened to all for the wrapper's redirections to work as another user.
        for (const char* suffix : {".pid", ".status", ".log"}) {
            std::ofstream(root / (name + suffix), std::ios::app);
            fs::permissions(root / (name + suffix), fs::perms::all);
        }
    }
    return wrapper.string();
}

// The process returned is the wrapper, with a log apart from the saver's own; use SaverPid to
// signal the saver itself.
std::unique_ptr<TSaverProcess>
TSwaySession::StartSaver(const std::vector<std::string>& arguments, const std::string& name,
                         const std::vector<std::string>& extra) const {
    std::vector<std::string> command = {"/bin/sh", SaverCommand(name)};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return std::make_unique<TSaverProcess>(
        As(command, extra), std::vector<std::string>{"PATH=/usr/bin:/bin"}, Log(name + "-wrapper"));
}

pid_t TSwaySession::SaverPid(const std::string& name) const {
    const std::string text = ReadText(FDir.Path() + "/" + name + ".pid");
    return text.empty() ? 0 : pid_t(std::atol(text.c_str()));
}

std::optional<int> TSwaySession::SaverStatus(const std::string& name) const {
    const std::string text = ReadText(FDir.Path() + "/" + name + ".status");
    // An empty file means still running, which must stay distinct from an exit status of 0. A
    // saver killed by a signal shows as 128 plus its number, 143 for SIGTERM.
    if (text.empty()) return std::nullopt;
    return std::atoi(text.c_str());
}

bool ShowsScene(const TSwaySession& session, const std::string& output, int width, int height,
                std::string& mismatch) {
    // A function is passed rather than a picture, so that a fresh capture can be taken while
    // waiting.
    return WaitForScene([&] { return session.Capture(output); }, width, height, kDrawDeadline,
                        mismatch);
}

std::optional<int> EndWith(const TSwaySession& session, int signal, const std::string& name) {
    const pid_t pid = session.SaverPid(name);
    // A pid of 0 would make kill signal the test's own process group.
    if (pid <= 0) return std::nullopt;
    kill(pid, signal);
    std::optional<int> status;
    // The assignment inside the condition keeps the status found; when the deadline passes first,
    // it stays empty.
    WaitUntil([&] { return (status = session.SaverStatus(name)).has_value(); }, kEndDeadline);
    return status;
}
