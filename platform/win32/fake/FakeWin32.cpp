/*
 * Each operating-system call first goes through Record, which appends its name and arguments to
 * Calls and runs the OnCall hook, and then answers from fields the test can set. Because the hook
 * runs before the answer is worked out, a hook that changes such a field affects the call in
 * progress. Module handles and device contexts are pointers to objects the fake itself owns, so
 * they stay valid as long as it lives. Drawing goes to memory, where a test reads it back through
 * DCOf.
 */
#include "win32/fake/FakeWin32.h"

#include <strings.h>

#include <algorithm>

namespace {

std::string Num(long long value) { return std::to_string(value); }
std::string Handle(HWND window) { return std::to_string(window); }
std::string Str(const char* text) { return text ? std::string(text) : std::string("<null>"); }
// Pointers are recorded as a fixed word and not as an address, so the expected text is the same on
// every run.
std::string Ptr(const void* p) { return p ? std::string("<ptr>") : std::string("<null>"); }

} // namespace

std::string TFakeCall::Text() const {
    std::string text = Name + "(";
    for (size_t i = 0; i < Args.size(); ++i) text += (i ? ", " : "") + Args[i];
    return text + ")";
}

// ---- TFakeWindowDC ----

TFakeWindowDC::TFakeWindowDC(int width, int height)
    : FWidth(std::max(width, 0)), FHeight(std::max(height, 0)),
      FPixels(size_t(FWidth) * size_t(FHeight), RGB(255, 255, 255)) {}

COLORREF TFakeWindowDC::GetPixel(int x, int y) {
    // Pixels lie row after row: at width 1024, (5, 2) is entry 2 * 1024 + 5 = 2053. The range
    // check comes first because x = 1024 would otherwise land on the start of the next row.
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return CLR_INVALID;
    return FPixels[size_t(y) * size_t(FWidth) + size_t(x)];
}

COLORREF TFakeWindowDC::SetPixel(int x, int y, COLORREF color) {
    if (x < 0 || y < 0 || x >= FWidth || y >= FHeight) return CLR_INVALID;
    // The mask keeps the 24 colour bits, so a stored pixel can never equal CLR_INVALID, the answer
    // for a point outside.
    return FPixels[size_t(y) * size_t(FWidth) + size_t(x)] = color & 0xFFFFFFu;
}

int TFakeWindowDC::SetBkMode(int mode) {
    const int previous = FBkMode;
    FBkMode = mode;
    return previous;
}

COLORREF TFakeWindowDC::SetTextColor(COLORREF color) {
    const COLORREF previous = FTextColor;
    FTextColor = color;
    return previous;
}

BOOL TFakeWindowDC::TextOut(int x, int y, std::string_view text) {
    // The colour and mode of this moment are copied into the record, so later changes leave it
    // alone. No pixels are painted for text.
    Texts.push_back({x, y, std::string(text), FTextColor, FBkMode});
    return TRUE;
}

BOOL TFakeWindowDC::DrawImage(int x, int y, const TBgrImage& image) {
    // The record keeps the full size and position even when part of the image falls outside;
    // SetPixel drops those pixels one by one.
    Images.push_back({x, y, image.Width, image.Height});
    for (int32_t row = 0; row < image.Height; ++row) {
        const uint8_t* in = image.Row(row);
        for (int32_t col = 0; col < image.Width; ++col, in += 3)
            SetPixel(x + col, y + row, RGB(in[2], in[1], in[0]));
    }
    return TRUE;
}

// ---- TFakeWin32 ----

TFakeWin32::TFakeWin32() {
    // On this platform the saver's password check passes at once; a test of the password library
    // must set another dwPlatformId.
    Version.dwMajorVersion = 6;
    Version.dwMinorVersion = 1;
    Version.dwPlatformId = VER_PLATFORM_WIN32_NT;
}

TFakeWin32::~TFakeWin32() = default;

void TFakeWin32::Record(std::string name, std::vector<std::string> args) {
    Calls.push_back({std::move(name), std::move(args)});
    // The hook's argument refers into Calls, so it holds only until another call is recorded.
    if (OnCall) OnCall(Calls.back());
}

std::vector<std::string> TFakeWin32::CallNames() const {
    std::vector<std::string> names;
    for (const TFakeCall& call : Calls) names.push_back(call.Name);
    return names;
}

std::vector<TFakeCall> TFakeWin32::CallsOf(const std::string& name) const {
    std::vector<TFakeCall> found;
    for (const TFakeCall& call : Calls)
        if (call.Name == name) found.push_back(call);
    return found;
}

size_t TFakeWin32::CountOf(const std::string& name) const {
    return size_t(std::count_if(Calls.begin(), Calls.end(),
                                [&](const TFakeCall& c) { return c.Name == name; }));
}

int TFakeWin32::OpenLibraryCount() const {
    int open = 0;
    for (const TFakeLibrary& library : FLibraries) open += library.OpenCount;
    return open;
}

void TFakeWin32::AddLibrary(const std::string& name, std::map<std::string, FARPROC> procedures) {
    // A name added twice is kept twice, but LoadLibraryA stops at the first match, so the later
    // entry is never opened.
    FLibraries.push_back({name, std::move(procedures), 0});
}

TFakeWindowDC* TFakeWin32::DCOf(HWND window) const {
    auto it = FDCs.find(window);
    // Null until GetDC has succeeded once for this window.
    return it == FDCs.end() ? nullptr : it->second.get();
}

TFakeWin32::TFakeLibrary* TFakeWin32::FindModule(HMODULE module) {
    // Only addresses are compared and the handle is never followed, so an unknown one simply gives
    // null.
    for (TFakeLibrary& library : FLibraries)
        if (&library == module) return &library;
    return nullptr;
}

int TFakeWin32::MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
    Record("MessageBoxA", {Handle(owner), Str(text), Str(caption), Num(type)});
    return MessageBoxAnswer;
}

int TFakeWin32::ShowCursor(BOOL show) {
    Record("ShowCursor", {Num(show)});
    // Answers the new count: from 0, hiding gives -1 and showing again gives 0.
    return show ? ++FCursorCount : --FCursorCount;
}

BOOL TFakeWin32::SystemParametersInfoA(UINT action, UINT param, void* value, UINT winIni) {
    Record("SystemParametersInfoA", {Num(action), Num(param), Ptr(value), Num(winIni)});
    if (action != SPI_SETSCREENSAVERRUNNING) return FALSE;
    const bool previous = FSaverRunning;
    FSaverRunning = param != 0;
    // The state before this call is handed back, so the first switch to TRUE writes FALSE.
    if (value) *static_cast<UINT*>(value) = previous ? TRUE : FALSE;
    return TRUE;
}

BOOL TFakeWin32::IsWindowVisible(HWND window) {
    Record("IsWindowVisible", {Handle(window)});
    // With FALSE, FALSE queued and the default TRUE, a caller polling for visibility gets two
    // refusals and then succeeds.
    if (VisibleAnswers.empty()) return VisibleDefault;
    const BOOL answer = VisibleAnswers.front();
    VisibleAnswers.pop_front();
    return answer;
}

HDC TFakeWin32::GetDC(HWND window) {
    Record("GetDC", {Handle(window)});
    if (GetDCFails) return nullptr;
    auto& dc = FDCs[window];
    // One context is made per window and reused, so drawing accumulates over several GetDC calls.
    // Changing WindowWidth or WindowHeight later does not resize it.
    if (!dc) dc = std::make_unique<TFakeWindowDC>(WindowWidth, WindowHeight);
    return dc.get();
}

int TFakeWin32::ReleaseDC(HWND window, HDC dc) {
    Record("ReleaseDC", {Handle(window), Ptr(dc)});
    auto it = FDCs.find(window);
    // Only checks that the pair belongs together; the context stays in FDCs, so releasing it again
    // also answers 1.
    return it != FDCs.end() && it->second.get() == dc ? 1 : 0;
}

BOOL TFakeWin32::PlaySoundA(const char* name, HMODULE module, DWORD flags) {
    Record("PlaySoundA", {Str(name), Ptr(module), Num(flags)});
    // A null name stops the sound and succeeds whatever PlaySoundAnswer says.
    if (!name) {
        FSoundPlaying = false;
        return TRUE;
    }
    FSoundPlaying = PlaySoundAnswer != FALSE;
    return PlaySoundAnswer;
}

DWORD TFakeWin32::timeGetTime() {
    Record("timeGetTime", {});
    const DWORD now = Milliseconds;
    // The clock moves after the reading is taken: from 100 with a step of 50, successive calls
    // give 100, 150, 200.
    Milliseconds += MillisecondsStep;
    return now;
}

void TFakeWin32::GetLocalTime(SYSTEMTIME* time) {
    Record("GetLocalTime", {Ptr(time)});
    if (time) *time = LocalTime;
}

BOOL TFakeWin32::GetVersionExA(OSVERSIONINFOA* info) {
    Record("GetVersionExA", {info ? Num(info->dwOSVersionInfoSize) : Str(nullptr)});
    if (!info || info->dwOSVersionInfoSize != OSVERSIONINFOA_SIZE) return FALSE;
    *info = Version;
    // The copy above overwrote the caller's size with the one in Version, which the constructor
    // does not set, so it is put back.
    info->dwOSVersionInfoSize = OSVERSIONINFOA_SIZE;
    return TRUE;
}

HMODULE TFakeWin32::LoadLibraryA(const char* name) {
    Record("LoadLibraryA", {Str(name)});
    if (!name) return nullptr;
    for (TFakeLibrary& library : FLibraries) {
        if (strcasecmp(library.Name.c_str(), name) == 0) {
            // Loading again gives the same handle and raises the count, so each load needs its own
            // FreeLibrary.
            ++library.OpenCount;
            return &library;
        }
    }
    return nullptr;
}

FARPROC TFakeWin32::GetProcAddress(HMODULE module, const char* name) {
    Record("GetProcAddress", {Ptr(module), Str(name)});
    TFakeLibrary* library = FindModule(module);
    // A handle whose loads have all been freed finds nothing, though its library is still listed.
    // Unlike library names, procedure names must match in case.
    if (!library || library->OpenCount == 0 || !name) return nullptr;
    auto it = library->Procedures.find(name);
    return it == library->Procedures.end() ? nullptr : it->second;
}

BOOL TFakeWin32::FreeLibrary(HMODULE module) {
    Record("FreeLibrary", {Ptr(module)});
    TFakeLibrary* library = FindModule(module);
    // Refusing at zero keeps the count from going negative and hiding a leak of another library in
    // OpenLibraryCount.
    if (!library || library->OpenCount == 0) return FALSE;
    --library->OpenCount;
    return TRUE;
}

HINSTANCE TFakeWin32::ShellExecuteA(HWND owner, const char* operation, const char* file,
                                    const char* parameters, const char* directory,
                                    int showCommand) {
    Record("ShellExecuteA", {Handle(owner), Str(operation), Str(file), Str(parameters),
                             Str(directory), Num(showCommand)});
    return ShellAnswer;
}
