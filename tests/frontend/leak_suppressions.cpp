// The system's libraries keep a few one-time allocations to the end of the process; they are
// not the game's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\nleak:libdbus\nleak:swrast_dri\nleak:libLLVM\nleak:libX11\n"
         "leak:libGLX_mesa\n";
}
