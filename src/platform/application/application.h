#pragma once
// The application itself (`engine.service<Application>()`): its identifier and version, a
// request to quit, and opening an address outside the game (a store page, the maker's page).
//
// Only https addresses and the store's own "market://" scheme are opened, of at most 2048
// visible ASCII characters (no spaces, no control characters); anything else is refused with
// a warning. A window that is online (`citybus play --online`) hands an accepted
// address to the system's opener as one argument of its own (no shell sees it); any other run
// opens nothing, since a browser would reach beyond this machine. Either way every accepted
// address is recorded, so a test can see what would have opened.

#include <string>
#include <string_view>
#include <vector>

namespace citybus {

class Application {
 public:
  // The package identifier the stores know the game by, and the build's version.
  static std::string_view identifier();
  static std::string_view version();

  // Asks the run to end; the window's loop ends it at the end of its frame.
  void quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Opens the address (see above); false, with a warning naming it, when it is refused or the
  // opener cannot be started.
  bool openAddress(std::string_view address);
  // Every address accepted so far, oldest first.
  const std::vector<std::string>& openedAddresses() const { return opened_; }

  // Set by a window that is online: hand addresses to the system's opener.
  void setSystemOpener(bool on) { systemOpener_ = on; }
  bool systemOpener() const { return systemOpener_; }

 private:
  bool quitRequested_ = false;
  bool systemOpener_ = false;
  std::vector<std::string> opened_;
};

}  // namespace citybus
