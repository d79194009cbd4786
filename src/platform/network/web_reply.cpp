#include "platform/web_reply.h"

#include <initializer_list>
#include <optional>
#include <span>

#include "platform/curl_library.h"
#include "platform/network_policy.h"
#include "platform/picture_decoder.h"

namespace citybus {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsNoCase(std::string_view a, std::string_view lowered) {
  if (a.size() != lowered.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lowered[i]) return false;
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool digit(char c) { return c >= '0' && c <= '9'; }

// The scheme of an address, lower case, or "" when it has none.
std::string schemeOf(std::string_view address) {
  std::string scheme;
  for (char c : address) {
    if (c == ':') return scheme;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = digit(c) || c == '+' || c == '-' || c == '.';
    if (!letter && !(other && !scheme.empty())) return "";
    scheme += lower(c);
  }
  return "";
}

// The `part` of the address libcurl reads from `addresses` set in turn (each later one read
// against the one before); nothing when libcurl is missing or cannot read one of them.
std::optional<std::string> curlUrlPart(std::initializer_list<const char*> addresses,
                                       CURLUPart part) {
  const CurlLibrary* curl = curlLibrary();
  CURLU* u = curl ? curl->url() : nullptr;
  if (!u) return std::nullopt;
  bool read = true;
  for (const char* a : addresses) read = read && curl->url_set(u, CURLUPART_URL, a, 0) == CURLUE_OK;
  std::optional<std::string> out;
  char* got = nullptr;
  if (read && curl->url_get(u, part, &got, 0) == CURLUE_OK) out = got;
  curl->free(got);
  curl->url_cleanup(u);
  return out;
}

// The address curl reads `address` as, resolved against `base` when it is relative; nothing
// when curl cannot read it. Bytes past ASCII are written as %XX first, as a browser writes
// them: curl would keep them as they came, and the next request would send them so.
std::optional<std::string> readAddress(std::string_view address, const std::string& base) {
  std::string ascii;
  for (char c : address) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      ascii += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      ascii += {'%', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return curlUrlPart({base.c_str(), ascii.c_str()}, CURLUPART_URL);
}

// The host of `address` when it is in the plain form plainWebRefusal reads, which libcurl
// reads the same way; nothing otherwise. A host that is or may be a number (libcurl reads
// "127.1" and "0x7f.1" as 127.0.0.1) has no label beginning with a letter, and is left to it.
std::optional<std::string_view> plainHostOf(std::string_view address) {
  constexpr size_t kLongest = 2048;
  if (address.size() > kLongest) return std::nullopt;
  for (char c : address)
    if (c <= ' ' || c > '~') return std::nullopt;
  const size_t colon = address.find(':');
  if (colon == std::string_view::npos || address.substr(colon, 3) != "://") return std::nullopt;
  std::string_view rest = address.substr(colon + 3);
  const std::string_view host = rest.substr(0, rest.find_first_of("/?#"));
  bool labelStart = true, named = false;
  for (char c : host) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter && !digit(c) && c != '.' && c != '-') return std::nullopt;
    if (labelStart && letter) named = true;
    labelStart = c == '.';
  }
  if (!named) return std::nullopt;
  return host;
}

// The status of a status line ("HTTP/1.1 200 OK", "HTTP/2 404"), or nothing when it is not one.
std::optional<long> statusOf(std::string_view line) {
  if (line.substr(0, 5) != "HTTP/") return std::nullopt;
  line.remove_prefix(5);
  size_t version = 0;
  while (version < line.size() && (digit(line[version]) || line[version] == '.')) ++version;
  if (version == 0 || line.size() < version + 4 || line[version] != ' ') return std::nullopt;
  std::string_view code = line.substr(version + 1, 3);
  if (!digit(code[0]) || !digit(code[1]) || !digit(code[2]) || code[0] == '0') return std::nullopt;
  if (line.size() > version + 4 && line[version + 4] != ' ') return std::nullopt;
  return (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
}

// A declared length ("1234", or the same number repeated as "1234, 1234"); a number past what
// a size holds reads as the largest one. Nothing when it is not a length.
std::optional<size_t> lengthOf(std::string_view value) {
  std::optional<size_t> length;
  while (true) {
    const size_t comma = value.find(',');
    std::string_view one = trimmed(value.substr(0, comma));
    if (one.empty()) return std::nullopt;
    size_t n = 0;
    for (char c : one) {
      if (!digit(c)) return std::nullopt;
      const size_t d = static_cast<size_t>(c - '0');
      n = n > (SIZE_MAX - d) / 10 ? SIZE_MAX : n * 10 + d;
    }
    if (length && *length != n) return std::nullopt;
    length = n;
    if (comma == std::string_view::npos) return length;
    value.remove_prefix(comma + 1);
  }
}

std::string tooLarge(size_t cap) { return "the body is larger than " + std::to_string(cap) + " bytes"; }

}  // namespace

namespace {

std::string refusedHost(const std::string& what, std::string_view host) {
  return what + "\"" + printableForLog(host) + "\", which this run may not reach";
}

// What the two refusals share, up to where one needs libcurl: "" when it cannot tell yet.
std::string refusalWithoutLibrary(const std::string& address, const NetworkPolicy& policy,
                                  const std::string& what) {
  const std::string scheme = schemeOf(address);
  if (scheme != "http" && scheme != "https") {
    if (scheme.empty()) return what + "not an http or https address";
    return what + "a " + printableForLog(scheme, 20) + ": address, which is not fetched";
  }
  std::optional<std::string_view> host = plainHostOf(address);
  if (host && !policy.permits("a web request", *host)) return refusedHost(what, *host);
  return "";
}

}  // namespace

std::optional<std::string> webHostOf(const std::string& address) {
  return curlUrlPart({address.c_str()}, CURLUPART_HOST);
}

std::string plainWebRefusal(const std::string& address, const NetworkPolicy& policy) {
  return refusalWithoutLibrary(address, policy, "");
}

std::string webRefusal(const std::string& address, const NetworkPolicy& policy, bool redirect) {
  const std::string what = redirect ? "redirected to " : "";
  if (std::string why = refusalWithoutLibrary(address, policy, what); !why.empty()) return why;
  std::optional<std::string> host = webHostOf(address);
  if (!host) return what + "an address that cannot be read";
  if (!policy.permits("a web request", *host)) return refusedHost(what, *host);
  return "";
}

WebReply::WebReply(std::string address, bool picture, const Web::Limits& limits, int redirects)
    : address_(std::move(address)),
      picture_(picture),
      limits_(limits),
      redirects_(redirects),
      cap_(picture ? limits.maxPicture : limits.maxText) {}

bool WebReply::header(std::string_view line) {
  if (!stopped_.empty()) return false;
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  switch (phase_) {
    case Phase::Status: {
      std::optional<long> status = statusOf(line);
      if (!status) {
        stopped_ = "the reply does not begin with an HTTP status line";
        return false;
      }
      status_ = *status;
      hasLocation_ = declared_ = chunked_ = false;
      location_.clear();
      phase_ = Phase::Headers;
      return true;
    }
    case Phase::Headers: {
      if (line.empty()) {
        // An informational reply is followed by another; the last one is the reply.
        if (status_ < 200) {
          phase_ = Phase::Status;
          return true;
        }
        phase_ = Phase::Body;
        if (declared_ && !chunked_ && declaredLength_ > cap_) {
          stopped_ = tooLarge(cap_);
          return false;
        }
        return true;
      }
      const size_t colon = line.find(':');
      // A folded line continues a header none of those read here is made of.
      if (colon == std::string_view::npos || line.front() == ' ' || line.front() == '\t')
        return true;
      const std::string_view name = line.substr(0, colon);
      const std::string_view value = trimmed(line.substr(colon + 1));
      if (equalsNoCase(name, "location")) {
        if (!hasLocation_ && !value.empty()) {
          location_ = value;
          hasLocation_ = true;
        }
      } else if (equalsNoCase(name, "content-length")) {
        std::optional<size_t> length = lengthOf(value);
        if (!length || (declared_ && declaredLength_ != *length)) {
          stopped_ = "the reply declares its length as \"" + printableForLog(value, 40) + "\"";
          return false;
        }
        declared_ = true;
        declaredLength_ = *length;
      } else if (equalsNoCase(name, "transfer-encoding")) {
        // The body's own framing then says where it ends; a declared length does not count.
        chunked_ = true;
      }
      return true;
    }
    case Phase::Body:
      // Trailers after the body change nothing of what the reply was.
      return true;
  }
  return true;
}

bool WebReply::body(std::string_view chunk) {
  if (!stopped_.empty()) return false;
  if (phase_ != Phase::Body) {
    stopped_ = "the body came before the headers ended";
    return false;
  }
  if (chunk.size() > cap_ - body_.size()) {
    stopped_ = tooLarge(cap_);
    return false;
  }
  body_.append(chunk);
  return true;
}

WebReply::Outcome WebReply::finish(const NetworkPolicy& policy) {
  Outcome out;
  out.status = status_;
  if (!stopped_.empty()) {
    out.error = stopped_;
  } else if (phase_ != Phase::Body) {
    out.error = "the reply ended before its headers did";
  } else if (status_ >= 300 && status_ < 400 && hasLocation_) {
    if (redirects_ + 1 > limits_.maxRedirects) {
      out.error = "more than " + std::to_string(limits_.maxRedirects) + " redirects";
    } else if (!schemeOf(location_).empty() && schemeOf(location_) != "http" &&
               schemeOf(location_) != "https") {
      // Named as it stands: curl would not read it against an http address.
      out.error = webRefusal(location_, policy, true);
    } else if (std::optional<std::string> next = readAddress(location_, address_); !next) {
      out.error = "redirected to an address that cannot be read";
    } else if (std::string why = webRefusal(*next, policy, true); !why.empty()) {
      out.error = std::move(why);
    } else {
      out.redirect = std::move(*next);
    }
  } else if (status_ < 200 || status_ > 299) {
    out.error = "HTTP status " + std::to_string(status_);
  } else if (declared_ && !chunked_ && body_.size() != declaredLength_) {
    out.error = "the body has " + std::to_string(body_.size()) + " bytes, not the " +
                std::to_string(declaredLength_) + " it declared";
  } else if (picture_) {
    DecodedPicture picture = decodePicture(
        std::span(reinterpret_cast<const uint8_t*>(body_.data()), body_.size()),
        PictureLimits{limits_.maxPictureSide});
    out.texture = std::move(picture.texture);
    out.error = std::move(picture.error);
  } else {
    out.text = std::move(body_);
  }
  return out;
}

}  // namespace citybus
