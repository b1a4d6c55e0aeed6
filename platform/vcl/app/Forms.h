#pragma once
// The application object, forms and timers in one include.

#include "Application.h"
#include "Form.h"
#include "Timer.h"
