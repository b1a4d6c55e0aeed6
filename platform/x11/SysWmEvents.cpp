/*
 * Turns the raw X11 messages SDL hands over as SDL_SYSWMEVENT into one of two answers: a change in
 * what can be seen of a window, or a window destroyed. SDL leaves that event type off by default,
 * so both readers find nothing until EnableSysWmEvents has run. They look for different X event
 * types, so at most one of them answers for an event.
 */
#include "x11/SysWmEvents.h"

#include <SDL.h>
#include <SDL_syswm.h>

void EnableSysWmEvents() { SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE); }

std::optional<TSightChange> SightChangeOf(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg) return std::nullopt;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = message.msg.x11.event;
    switch (x.type) {
    // Map and visibility changes come as separate X events, so each fills its own field and leaves
    // the other nullopt.
    case MapNotify: return TSightChange{HWND(x.xmap.window), true, std::nullopt};
    case UnmapNotify: return TSightChange{HWND(x.xunmap.window), false, std::nullopt};
    case VisibilityNotify: {
        const TWindowVisibility visibility = x.xvisibility.state == VisibilityFullyObscured
                                                 ? TWindowVisibility::FullyObscured
                                             : x.xvisibility.state == VisibilityPartiallyObscured
                                                 ? TWindowVisibility::PartiallyObscured
                                                 : TWindowVisibility::Unobscured;
        return TSightChange{HWND(x.xvisibility.window), std::nullopt, visibility};
    }
    default: return std::nullopt;
    }
}

std::optional<HWND> DestroyedWindowOf(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || !event.syswm.msg) return std::nullopt;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    if (message.subsystem != SDL_SYSWM_X11) return std::nullopt;
    const XEvent& x = message.msg.x11.event;
    if (x.type != DestroyNotify) return std::nullopt;
    return HWND(x.xdestroywindow.window);
}
