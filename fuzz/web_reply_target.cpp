#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/web_reply.h"
#include "targets.h"

namespace citybus::fuzz {

namespace {

// Addresses a request may have been made to, each a hop the policy lets through.
constexpr const char* kAddresses[] = {
    "http://127.0.0.1:8080/promo/link.txt?lang=en",
    "https://localhost/a/b/",
    "http://[::1]:9/",
    "http://127.0.0.1/",
};
constexpr size_t kChunks[] = {1, 3, 16, 100, 700, 4096, 8192, 1 << 20};

bool printable(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) return false;
  return true;
}

}  // namespace

int webReply(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (log::setEcho(log::Echo::Nothing), true);
  (void)quiet;
  log::clear();
  if (size < 2) return 0;
  const bool picture = data[0] & 1;
  const int redirects = (data[0] >> 1) & 7;
  const size_t chunk = kChunks[(data[0] >> 4) % std::size(kChunks)];
  const std::string address = kAddresses[data[1] % std::size(kAddresses)];
  std::string_view reply(reinterpret_cast<const char*>(data + 2), size - 2);

  // Small limits, so that short inputs pass them with and without a declared length.
  Web::Limits limits;
  limits.maxText = 256;
  limits.maxPicture = 4096;
  limits.maxPictureSide = 64;
  const size_t cap = picture ? limits.maxPicture : limits.maxText;
  WebReply r(address, picture, limits, redirects);

  // The header lines one at a time, as curl hands them over, until the headers end; the rest
  // is the body, in pieces.
  bool going = true;
  while (going && !r.headersDone() && !reply.empty()) {
    const size_t end = reply.find('\n');
    const size_t n = end == std::string_view::npos ? reply.size() : end + 1;
    going = r.header(reply.substr(0, n));
    reply.remove_prefix(n);
  }
  std::string accepted;
  while (going && !reply.empty()) {
    const std::string_view piece = reply.substr(0, chunk);
    going = r.body(piece);
    if (going) accepted += piece;
    reply.remove_prefix(piece.size());
  }
  if (going != r.stopped().empty()) std::abort();
  if (!going && (r.header("X: y\r\n") || r.body("z"))) std::abort();
  if (accepted.size() > cap) std::abort();

  const NetworkPolicy offline;
  WebReply::Outcome out = r.finish(offline);
  if (out.status != 0 && (out.status < 100 || out.status > 999)) std::abort();
  if (!out.error.empty()) {
    // An error, named in words a log line can show, and nothing else.
    if (!printable(out.error) || !out.redirect.empty() || !out.text.empty() || out.texture)
      std::abort();
  } else if (!out.redirect.empty()) {
    // A redirect within the count to an address that would pass as a first request.
    if (out.status < 300 || out.status > 399 || redirects + 1 > limits.maxRedirects ||
        !printable(out.redirect) || out.redirect.find(' ') != std::string::npos ||
        !webRefusal(out.redirect, offline, false).empty() || !out.text.empty() || out.texture)
      std::abort();
  } else {
    if (out.status < 200 || out.status > 299 || !going) std::abort();
    if (picture) {
      if (!out.texture || !out.text.empty() || out.texture->width() <= 0 ||
          out.texture->height() <= 0 || out.texture->width() > limits.maxPictureSide ||
          out.texture->height() > limits.maxPictureSide)
        std::abort();
    } else if (out.texture || out.text != accepted) {
      std::abort();
    }
  }
  return 0;
}

}  // namespace citybus::fuzz
