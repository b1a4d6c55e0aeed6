// What the saver's own Wayland client does that a user meets in a real sway: the keyboard held
// against sway's own shortcuts, only a press ending it, the compositor's close request, no
// pointer over it, its objects destroyed in the protocol's order, two buffers a window, and
// frames on screen that are the frames composed (no stale rows).

#include "tests/desktop/SaverProcess.h"
#include "tests/desktop/SceneCheck.h"
#include "tests/wayland/SwaySession.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

#define SKIP_WITHOUT_SWAY(session)                                                                 \
    if (!(session).Problem().empty()) GTEST_SKIP() << (session).Problem()

bool ShowsScene(const TSwaySession& session, int width, int height) {
    std::string mismatch;
    const bool shown = WaitForScene([&] { return session.Capture("HEADLESS-1"); }, width, height,
                                    kDrawDeadline, mismatch);
    if (!shown) ADD_FAILURE() << mismatch;
    return shown;
}

std::optional<int> WaitForStatus(const TSwaySession& session, const std::string& name,
                                 std::chrono::milliseconds deadline = kEndDeadline) {
    std::optional<int> status;
    WaitUntil([&] { return (status = session.SaverStatus(name)).has_value(); }, deadline);
    return status;
}

// The saver's settings, stored before it starts (the session's home is its user's).
void StoreSettings(const TSwaySession& session, int gulls, bool clock) {
    const std::string folder = session.Home() + "/.config/ostrelle";
    fs::create_directories(folder);
    char values[256];
    std::snprintf(values, sizeof values,
                  "\"NumSeaGull\"=dword:%08x\n\"GammaCycle\"=dword:00000000\n"
                  "\"SetGamma\"=dword:00000032\n\"ColorClock\"=dword:000080ff\n"
                  "\"ShowClock\"=dword:%08x\n\"PlaySound\"=dword:00000000\n",
                  unsigned(gulls), clock ? 1u : 0u);
    std::ofstream(folder + "/user.reg")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\SOFTWARE\\Brenlow\\Ostrelle\\Setup]\n"
        << values;
    const TSessionUser user = SessionUser();
    for (const std::string& path : {session.Home() + "/.config", folder, folder + "/user.reg"})
        user.HandOver(path);
}

// The requests of a WAYLAND_DEBUG=client log, in the order sent.
struct TRequest {
    std::string Type;
    uint32_t Id = 0;
    std::string Name;
    std::string NewType; // the object it makes, if any
    uint32_t NewId = 0;
    std::vector<uint32_t> Objects; // the objects among its arguments
};

bool IsNameCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// One message of the log: "-> type@id.name(arguments)" for a request (sent), "] type@id.name
// (arguments)" for an event; false when the line holds none of that kind.
bool ParseMessage(const std::string& line, bool sent, TRequest& message, std::string& arguments) {
    const size_t arrow = line.find("-> "), bracket = line.find("] ");
    if (sent != (arrow != std::string::npos) || (!sent && bracket == std::string::npos))
        return false;
    const size_t start = sent ? arrow + 3 : bracket + 2;
    const size_t at = line.find('@', start), dot = line.find('.', at);
    const size_t open = line.find('(', dot), close = line.rfind(')');
    if (at == std::string::npos || dot == std::string::npos || open == std::string::npos ||
        close == std::string::npos || close < open)
        return false;
    message = {};
    message.Type = line.substr(start, at - start);
    message.Id = uint32_t(std::strtoul(line.c_str() + at + 1, nullptr, 10));
    message.Name = line.substr(dot + 1, open - dot - 1);
    arguments = line.substr(open + 1, close - open - 1);
    return true;
}

std::vector<TRequest> Requests(const std::string& log) {
    std::vector<TRequest> requests;
    std::istringstream lines(log);
    std::string line, arguments;
    TRequest request;
    while (std::getline(lines, line)) {
        if (!ParseMessage(line, true, request, arguments)) continue;
        // Every "type@id" among the arguments; "new id type@id" is the object made, and a
        // bind's, "[unknown]", is named by the interface argument before it.
        for (size_t at = arguments.find('@'); at != std::string::npos;
             at = arguments.find('@', at + 1)) {
            size_t begin = at;
            while (begin > 0 && (IsNameCharacter(arguments[begin - 1]) ||
                                 arguments[begin - 1] == '[' || arguments[begin - 1] == ']'))
                --begin;
            const std::string type = arguments.substr(begin, at - begin);
            const auto id = uint32_t(std::strtoul(arguments.c_str() + at + 1, nullptr, 10));
            if (begin >= 7 && arguments.compare(begin - 7, 7, "new id ") == 0) {
                request.NewType = type;
                request.NewId = id;
                const size_t quote = arguments.find('"');
                if (type == "[unknown]" && quote != std::string::npos)
                    request.NewType =
                        arguments.substr(quote + 1, arguments.find('"', quote + 1) - quote - 1);
            } else if (!type.empty()) {
                request.Objects.push_back(id);
            }
        }
        requests.push_back(request);
    }
    return requests;
}

// Every object destroyed while one it depends on is gone already: a toplevel after its
// xdg_surface, a role object, viewport or shortcuts inhibitor after its wl_surface.
std::vector<std::string> DestroyedOutOfOrder(const std::vector<TRequest>& requests,
                                             int& surfacesDestroyed) {
    std::map<uint32_t, std::string> live;              // id: type
    std::map<uint32_t, std::set<uint32_t>> dependents; // id: what must go before it
    std::vector<std::string> faults;
    surfacesDestroyed = 0;
    for (const TRequest& request : requests) {
        if (request.NewId != 0) {
            live[request.NewId] = request.NewType;
            dependents[request.NewId].clear();
            const bool onSurface = request.NewType == "xdg_surface" ||
                                   request.NewType == "wp_viewport" ||
                                   request.NewType == "zwp_keyboard_shortcuts_inhibitor_v1";
            if (request.Name == "get_toplevel") dependents[request.Id].insert(request.NewId);
            if (onSurface)
                for (uint32_t object : request.Objects)
                    if (live.count(object) && live[object] == "wl_surface")
                        dependents[object].insert(request.NewId);
        }
        if (request.Name != "destroy" || !live.count(request.Id)) continue;
        for (uint32_t dependent : dependents[request.Id])
            if (live.count(dependent))
                faults.push_back(request.Type + "@" + std::to_string(request.Id) +
                                 " destroyed before its " + live[dependent] + "@" +
                                 std::to_string(dependent));
        if (request.Type == "wl_surface") ++surfacesDestroyed;
        live.erase(request.Id);
        dependents.erase(request.Id);
    }
    return faults;
}

// The most wl_buffers alive at once for one wl_surface they were attached to.
int MostBuffersOfOneSurface(const std::vector<TRequest>& requests) {
    std::set<uint32_t> liveBuffers;
    std::map<uint32_t, uint32_t> surfaceOf; // buffer: the surface it went to
    int most = 0;
    for (const TRequest& request : requests) {
        if (request.NewType == "wl_buffer") liveBuffers.insert(request.NewId);
        if (request.Type == "wl_buffer" && request.Name == "destroy") {
            liveBuffers.erase(request.Id);
            surfaceOf.erase(request.Id);
        }
        if (request.Type == "wl_surface" && request.Name == "attach" && !request.Objects.empty())
            surfaceOf[request.Objects.front()] = request.Id;
        std::map<uint32_t, int> perSurface;
        for (const auto& [buffer, surface] : surfaceOf)
            if (liveBuffers.count(buffer)) most = std::max(most, ++perSurface[surface]);
    }
    return most;
}

int Count(const std::vector<TRequest>& requests, const std::string& type, const std::string& name) {
    int count = 0;
    for (const TRequest& request : requests) count += request.Type == type && request.Name == name;
    return count;
}

} // namespace

TEST(WaylandClientTest, SwaysOwnBindingDoesNotFireOverTheSaverAndTheKeyEndsIt) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    const std::string fired = session.Home() + "/binding-fired";
    ASSERT_TRUE(session.Run({"swaymsg", "bindsym", "a", "exec", "touch " + fired}));
    // The saver takes on the seat's keyboard as it starts; the keys come through it.
    ASSERT_TRUE(session.PlugKeyboard());
    // Without the saver the binding fires: the key is one sway acts on.
    ASSERT_TRUE(session.Run({"wtype", "-k", "a"}));
    ASSERT_TRUE(WaitUntil([&] { return fs::exists(fired); }, 3s)) << "sway's binding never fired";
    fs::remove(fired);

    auto saver = session.StartSaver({});
    ASSERT_TRUE(ShowsScene(session, 1024, 768));
    session.Run({"wtype", "-k", "a"});
    EXPECT_EQ(WaitForStatus(session, "saver"), 0) << ReadText(session.Log("saver"));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(fired)) << "sway's binding fired over the saver";
}

TEST(WaylandClientTest, AKeyHeldWhileItStartsDoesNotEndItWhenLetGo) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    // The seat keeps a keyboard when the holding one goes, so the saver keeps its own.
    ASSERT_TRUE(session.PlugKeyboard());
    // One wtype holds "a" down over the saver's start and lets it go seconds later.
    TSaverProcess hold(session.As({"wtype", "-P", "a", "-s", "6000", "-p", "a"}),
                       {"PATH=/usr/bin:/bin"}, session.Log("hold"));
    ASSERT_TRUE(hold.Started());
    std::this_thread::sleep_for(1s);
    auto saver = session.StartSaver({});
    ASSERT_TRUE(ShowsScene(session, 1024, 768));
    ASSERT_TRUE(hold.Running()) << "the key was let go before the saver showed";
    EXPECT_TRUE(hold.WaitForEnd(10s).Ended);
    std::this_thread::sleep_for(1s);
    EXPECT_FALSE(session.SaverStatus("saver").has_value())
        << "letting go of a key held at the start ended the saver";
    // A press still ends it.
    session.Run({"wtype", "-k", "b"});
    EXPECT_EQ(WaitForStatus(session, "saver"), 0) << ReadText(session.Log("saver"));
}

TEST(WaylandClientTest, TheCompositorsCloseRequestEndsItWithZeroAndNoWord) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto saver = session.StartSaver({});
    ASSERT_TRUE(ShowsScene(session, 1024, 768));
    ASSERT_TRUE(session.Run({"swaymsg", "[app_id=\"ostrelle\"]", "kill"}));
    EXPECT_EQ(WaitForStatus(session, "saver"), 0);
    EXPECT_EQ(ReadText(session.Log("saver")), "");
    EXPECT_EQ(session.SaverWindows(), 0);
}

TEST(WaylandClientTest, ThePointerIsHiddenWhereverItComesOverTheSaver) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(ShowsScene(session, 1024, 768));
    // A pointer joins the seat over the middle of the output, then one over a corner.
    for (const char* x : {"500", "10"}) {
        std::string output;
        const bool moved = session.Run({VIRTUAL_POINTER, x, x, "300"}, &output);
        ASSERT_TRUE(moved) << "no virtual pointer: " << output;
    }
    EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0);

    // Each time the pointer enters, the saver sets no cursor image (a null surface) for it.
    std::set<std::string> entered, hidden;
    std::istringstream lines(ReadText(session.Log("saver")));
    std::string line, arguments;
    TRequest message;
    while (std::getline(lines, line)) {
        const bool sent = line.find("-> ") != std::string::npos;
        if (!ParseMessage(line, sent, message, arguments) || message.Type != "wl_pointer") continue;
        const std::string key =
            std::to_string(message.Id) + " serial " + arguments.substr(0, arguments.find(','));
        if (!sent && message.Name == "enter") entered.insert(key);
        if (sent && message.Name == "set_cursor" && arguments.find(", nil, ") != std::string::npos)
            hidden.insert(key);
    }
    ASSERT_FALSE(entered.empty()) << "the pointer never came over the saver";
    for (const std::string& enter : entered)
        EXPECT_TRUE(hidden.count(enter)) << "no cursor hidden after " << enter;
}

TEST(WaylandClientTest, WindowsAreTakenDownInTheProtocolsOrderOnUnplugAndAtTheEnd) {
    // Two outputs that are windows of an outer sway: one is unplugged while it runs (its
    // window goes), then a key ends it (the other goes).
    TSwaySession session("1600x600", TSwayOutputs::Windows, 2);
    SKIP_WITHOUT_SWAY(session);
    ASSERT_TRUE(session.PlugKeyboard());
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == 2; }, kDrawDeadline));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(session.Unplug("WL-2"));
    ASSERT_TRUE(WaitUntil([&] { return session.SaverWindows() == 1; }, 5s));
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(session.Run({"wtype", "-k", "q"}));
    EXPECT_EQ(WaitForStatus(session, "saver"), 0);

    const auto requests = Requests(ReadText(session.Log("saver")));
    const int surfaces = Count(requests, "wl_compositor", "create_surface");
    ASSERT_GE(surfaces, 2);
    int surfacesDestroyed = 0;
    const auto faults = DestroyedOutOfOrder(requests, surfacesDestroyed);
    EXPECT_TRUE(faults.empty()) << faults.front();
    // Every window went, with every role object.
    EXPECT_EQ(surfacesDestroyed, surfaces);
    EXPECT_EQ(Count(requests, "xdg_toplevel", "destroy"), surfaces);
    EXPECT_EQ(Count(requests, "xdg_surface", "destroy"), surfaces);
    EXPECT_EQ(Count(requests, "wp_viewport", "destroy"), surfaces);
}

TEST(WaylandClientTest, AWindowHasAtMostTwoBuffersWhenTheCompositorHoldsThemAndAcrossAScale) {
    TSwaySession session;
    SKIP_WITHOUT_SWAY(session);
    // Shown twice a second, the output keeps each buffer for half a second (the saver sends a
    // frame when the compositor asks for one).
    ASSERT_TRUE(session.Run({"swaymsg", "output", "HEADLESS-1", "mode", "1024x768@2Hz"}));
    auto saver = session.StartSaver({}, "saver", {"WAYLAND_DEBUG=client"});
    ASSERT_TRUE(ShowsScene(session, 1024, 768));
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(session.Run({"swaymsg", "output", "HEADLESS-1", "scale", "2"}));
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0);

    const auto requests = Requests(ReadText(session.Log("saver")));
    EXPECT_GT(Count(requests, "wl_surface", "commit"), 6);
    // (Under a viewport the buffers keep the picture's size; without one they are remade.)
    EXPECT_GE(Count(requests, "wl_shm_pool", "create_buffer"), 2);
    EXPECT_LE(MostBuffersOfOneSurface(requests), 2);
}

TEST(WaylandClientTest, EachPictureOfTheClockOnScreenComesOnceAndNeverAgain) {
    // The clock changes once a second and nothing else moves over the rocks around it (no
    // gulls). The compositor holds the buffer last sent until the next one comes, so frames
    // go to the two buffers in turn, each caught up on the changes it missed; a row it missed
    // stays wrong in that buffer until the clock changes again, and the screen shows it every
    // other frame. Read as fast as grim can, each picture of the clock then comes once, for
    // a while, and never again.
    TSwaySession session("800x600");
    SKIP_WITHOUT_SWAY(session);
    StoreSettings(session, 0, true);
    auto saver = session.StartSaver({});
    ASSERT_TRUE(ShowsScene(session, 800, 600));
    std::vector<TImage> seen; // each picture as it came, a run of equal ones as one
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
        const TImage clock = session.Capture("HEADLESS-1").Crop(700, 560, 100, 40);
        ASSERT_EQ(clock.Pixels.size(), 100u * 40u);
        if (seen.empty() || seen.back().Pixels != clock.Pixels) seen.push_back(clock);
    }
    EXPECT_GE(seen.size(), 4u) << "the clock did not change every second";
    for (size_t later = 0; later < seen.size(); ++later)
        for (size_t earlier = 0; earlier + 1 < later; ++earlier)
            EXPECT_NE(seen[earlier].Pixels, seen[later].Pixels)
                << "picture " << earlier << " came back as picture " << later << " of "
                << seen.size();
    EXPECT_EQ(EndWith(session, SIGTERM, "saver"), 0);
}
