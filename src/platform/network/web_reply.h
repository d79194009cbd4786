#pragma once
// What the web requests make of one reply, apart from the transfer that brings it: the header
// lines as curl hands them over (a status line, its headers, a blank line; informational 1xx
// blocks before the final one; trailers after the body), the body in chunks, and at the end
// what the request does next: follow a redirect, or end with its text, its picture or an error.
// Nothing here touches a socket.
//
// The body is held to its limit twice: a declared length over it stops the transfer once the
// headers are in, before any of the body comes; without one, the chunk that would pass it
// does. A body of another size than it declared is an error, not a text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/rendering.h"
#include <optional>
#include <string>

#include "platform/web.h"

namespace citybus {

class NetworkPolicy;

// The host libcurl reads in an http or https address, the reading every request goes by;
// nothing when it cannot read one (or libcurl cannot be opened).
std::optional<std::string> webHostOf(const std::string& address);

// Why a request may not go to `address`, or "" when it may; logs the policy's refusal. With
// `redirect`, the reason reads "redirected to ...".
std::string webRefusal(const std::string& address, const NetworkPolicy& policy, bool redirect);

// The same refusal, decided without libcurl where that can be done for certain, so that a run
// whose requests are all refused never loads the library: a scheme other than http and https,
// and a host the policy refuses in an address of the plain form "scheme://name/...", where the
// name is letters, digits, dots and hyphens and cannot be read as a number, and the rest is
// printable ASCII. It only ever refuses: "" means it cannot tell, and webRefusal decides.
std::string plainWebRefusal(const std::string& address, const NetworkPolicy& policy);

class WebReply {
 public:
  // `address` is the hop asked for (relative redirects resolve against it); `redirects` how
  // many were followed before it.
  WebReply(std::string address, bool picture, const Web::Limits& limits, int redirects);

  // One header line, with its line break; false when the transfer is to stop here.
  bool header(std::string_view line);
  // One piece of the body; false when the transfer is to stop here.
  bool body(std::string_view chunk);

  // Why the reply stopped the transfer, "" while it has not.
  const std::string& stopped() const { return stopped_; }
  // The status of the final reply, 0 before its status line came.
  long status() const { return status_; }
  // Whether the final reply's headers are all in, so that what comes now is its body.
  bool headersDone() const { return phase_ == Phase::Body; }

  struct Outcome {
    long status = 0;
    std::string error;     // set when the request ends in an error
    std::string redirect;  // the next hop, resolved and allowed, when it is followed
    std::string text;
    std::shared_ptr<const Texture> texture;
  };
  // What the request does once the transfer ended without a fault of its own; it uses the
  // body. The policy judges a redirect's address.
  Outcome finish(const NetworkPolicy& policy);

 private:
  enum class Phase { Status, Headers, Body };

  std::string address_;
  bool picture_;
  Web::Limits limits_;
  int redirects_;
  size_t cap_;
  Phase phase_ = Phase::Status;
  long status_ = 0;
  std::string location_;
  bool hasLocation_ = false;
  bool declared_ = false;
  size_t declaredLength_ = 0;
  bool chunked_ = false;
  std::string body_;
  std::string stopped_;
};

}  // namespace citybus
