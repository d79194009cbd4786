#include "platform/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <thread>

#include "platform/log.h"

extern char** environ;

namespace citybus {

namespace {

constexpr size_t kMaxAddress = 2048;

bool startsWithScheme(std::string_view address, std::string_view scheme) {
  if (address.size() <= scheme.size()) return false;
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
  return true;
}

// Why the address may not be opened, or null when it may.
const char* refusal(std::string_view address) {
  if (!startsWithScheme(address, "https://") && !startsWithScheme(address, "market://"))
    return "only https and store addresses are opened";
  if (address.size() > kMaxAddress) return "it is too long";
  for (char c : address) {
    const auto u = static_cast<unsigned char>(c);
    // Beyond ASCII a byte may be a control character or half a letter; an address spells such
    // letters percent-encoded.
    if (u <= 0x20 || u >= 0x7f)
      return "it holds a space, a control character or a byte beyond ASCII";
  }
  return nullptr;
}

// The address as a log line may show it, control characters replaced.
std::string printable(std::string_view address) {
  std::string out(address.substr(0, kMaxAddress));
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

// The opener runs on its own; a thread waits for it, so that no finished child is left behind.
bool startOpener(const std::string& address) {
  char opener[] = "xdg-open";
  std::string arg = address;
  char* argv[] = {opener, arg.data(), nullptr};
  pid_t child = 0;
  const int failed = posix_spawnp(&child, opener, nullptr, nullptr, argv, environ);
  if (failed != 0) {
    log::warning("cannot open \"" + address + "\": " + std::strerror(failed));
    return false;
  }
  std::thread([child, address] {
    int status = 0;
    if (waitpid(child, &status, 0) == child && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
      log::warning("the system's opener failed on \"" + address + "\"");
  }).detach();
  return true;
}

}  // namespace

std::string_view Application::identifier() { return CITYBUS_APP_ID; }
std::string_view Application::version() { return CITYBUS_VERSION; }

bool Application::openAddress(std::string_view address) {
  if (const char* why = refusal(address)) {
    log::warning("not opening \"" + printable(address) + "\": " + why);
    return false;
  }
  opened_.emplace_back(address);
  return !systemOpener_ || startOpener(opened_.back());
}

}  // namespace citybus
