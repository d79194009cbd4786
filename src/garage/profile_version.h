#pragma once
// The garage's start-up work on the profile, before anything in the menu reads it: a profile
// kept for another catalogue version is reset, with its gold kept on top of the new default,
// and a profile that has never had its first bus is given "bus_modern" as the current bus.
//
// A second call in the same start finds nothing to do, so every component that reads the
// profile when the menu starts calls this first, and the order in which they start does not
// matter (a daily reward paid before a reset would otherwise be wiped and paid again).

namespace citybus {

class Engine;

void checkProfileVersion(Engine& engine);

}  // namespace citybus
