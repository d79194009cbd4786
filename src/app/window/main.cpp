// `citybus-window`: the `citybus` command with play in a window, which `citybus play` runs.

#include "app/app.h"
#include "app/window/play_windowed.h"

int main(int argc, char** argv) { return citybus::runCommand(argc, argv, citybus::playWindowed); }
