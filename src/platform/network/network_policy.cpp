/*
 * Decides whether a run may reach a host or a resolved address. Hosts are judged as text, without
 * a name lookup, and addresses by their family; both end in the same IPv4 and IPv6 loopback tests.
 */
#include "platform/network_policy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "platform/log.h"

namespace citybus {

namespace {

// Only a complete pair is removed: "[::1]" becomes "::1", while "[::1" stays as it is and then
// fails to parse.
std::string_view unbracketed(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

// Only a is folded, so b must already be in lower case.
bool equalsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool loopback4(const in_addr& a) { return (ntohl(a.s_addr) >> 24) == 127; }

bool loopback6(const in6_addr& a) {
  if (IN6_IS_ADDR_LOOPBACK(&a)) return true;
  // An IPv4 address written as IPv6 (::ffff:127.0.0.1) reaches that IPv4 address.
  if (IN6_IS_ADDR_V4MAPPED(&a)) {
    // The IPv4 part is the last 4 of the 16 bytes, already in the network order loopback4 expects.
    in_addr v4;
    std::memcpy(&v4, a.s6_addr + 12, sizeof v4);
    return loopback4(v4);
  }
  return false;
}

}  // namespace

bool NetworkPolicy::isLoopbackHost(std::string_view host) {
  host = unbracketed(host);
  if (equalsNoCase(host, "localhost")) return true;
  // Only the plain forms: inet_pton takes neither "127.1" nor octal or hexadecimal parts, so
  // whatever it reads is the address a socket would reach.
  std::string literal(host);
  in_addr v4;
  if (inet_pton(AF_INET, literal.c_str(), &v4) == 1) return loopback4(v4);
  in6_addr v6;
  if (inet_pton(AF_INET6, literal.c_str(), &v6) == 1) return loopback6(v6);
  return false;
}

bool NetworkPolicy::isLoopbackAddress(const sockaddr& address) {
  if (address.sa_family == AF_INET)
    return loopback4(reinterpret_cast<const sockaddr_in&>(address).sin_addr);
  if (address.sa_family == AF_INET6)
    return loopback6(reinterpret_cast<const sockaddr_in6&>(address).sin6_addr);
  // Other families, such as Unix sockets, do not count as loopback.
  return false;
}

bool NetworkPolicy::allowsHost(std::string_view host) const {
  return online_ || isLoopbackHost(host);
}

bool NetworkPolicy::allowsAddress(const sockaddr& address) const {
  return online_ || isLoopbackAddress(address);
}

bool NetworkPolicy::permits(std::string_view what, std::string_view host) const {
  if (allowsHost(host)) return true;
  log::info("network: not sending " + std::string(what) + " to \"" + printableForLog(host) +
               "\": this run reaches loopback addresses only");
  return false;
}

// The limit counts bytes read, not written: 200 bytes that all need escapes give 800 characters,
// plus the dots if the text was cut.
std::string printableForLog(std::string_view text, size_t limit) {
  std::string out;
  const size_t shown = text.size() < limit ? text.size() : limit;
  out.reserve(shown + 8);
  for (size_t i = 0; i < shown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The backslash is escaped too, so that typed text cannot pass for an escape: a newline gives
    // \x0a, but a typed \x0a gives \x5cx0a.
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (shown < text.size()) out += "...";
  return out;
}

}  // namespace citybus
