/*
 * Registers the shared display with GoogleTest during static initialization.
 */
#include "frontend/virtual_display.h"

// GoogleTest owns and deletes this object; never delete it here.
VirtualDisplay* VirtualDisplay::instance =
    static_cast<VirtualDisplay*>(::testing::AddGlobalTestEnvironment(new VirtualDisplay));
