#pragma once
// The application object, forms and timers in one include.

#include "vcl/app/Application.h"
#include "vcl/app/Form.h"
#include "vcl/app/Timer.h"
