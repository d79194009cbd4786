// The baseline of the start-up benchmark: a program that links only the engine, makes one and
// runs a frame. Whatever a headless command loads beyond this is its own.

#include "platform/engine.h"

int main() {
  citybus::Engine engine;
  engine.runFrame();
  return 0;
}
