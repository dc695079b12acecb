#pragma once
// The one place the engine reads the system clock. Tests and the command line replace it to
// fix "now".

#include <functional>

#include "base/date_time.h"

namespace orvane {

/// Current UTC date and time, whole seconds, from the installed clock source.
DateTime CurrentUtcDateTime();

/// Installs a clock source; an empty function restores the system clock.
void SetClockSource(std::function<DateTime()> source);

/// The system clock read as UTC.
DateTime SystemUtcDateTime();

}  // namespace orvane
