#pragma once
// Play in a window, for the window program.

#include "app/app.h"

namespace citybus {

int playWindowed(const AppOptions& app, const PlayOptions& o);

}  // namespace citybus
