#pragma once
// The desktop of the display server chosen (ChooseDisplayServer): the one place that knows
// every backend. Never null: where none answers, the null desktop names why in one line.

#include "vcl/app/Desktop.h"

#include <functional>
#include <memory>

// wakeFd: an eventfd the wait also ends on; stop: a signal came, give up connecting.
std::unique_ptr<IDesktop> OpenDesktop(TDisplayServerChoice choice, int wakeFd,
                                      const std::function<bool()>& stop);
