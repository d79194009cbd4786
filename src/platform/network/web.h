#pragma once
// Web requests (`engine.service<Web>()`): an HTTP GET whose body is text, and one whose body is
// decoded as a picture. Each is a pending request a routine can wait for; the transfers run on
// one worker thread of the engine and their results are handed to the frame thread, where
// they appear at the start of a frame.
//
// What a request may do is held tight, since the other end is not ours: http and https only,
// also when redirected; at most 5 redirects, each passing the network policy like the first
// address; 10 s in all; a text body of at most 64 KiB, a picture of at most 4 MiB and 4096 x
// 4096 pixels once decoded. A refusal by the policy, a network fault, a status outside 2xx,
// a body over its limit or not of the length it declared, or a picture that does not decode
// all end as a network error, with the reason. A request dropped by its caller while in
// flight is stopped and its result thrown away. What a reply means is read by WebReply
// (web_reply.h), apart from the transfer.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/scheduler.h"
#include "platform/rendering.h"

namespace citybus {

class Engine;

class WebRequest : public Pending {
 public:
  struct State;

  explicit WebRequest(std::shared_ptr<State> state) : state_(std::move(state)) {}
  ~WebRequest() override;
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  bool isDone() const override;
  // Whether the request ended without a usable body (see above); the reason in error().
  bool networkError() const;
  const std::string& error() const;
  // The last HTTP status that came back, 0 when none did.
  long status() const;
  // The body of a text request, empty on an error.
  const std::string& text() const;
  // The picture of a picture request, null on an error.
  const std::shared_ptr<const Texture>& texture() const;
  // The address asked for.
  const std::string& url() const;

 private:
  std::shared_ptr<State> state_;
};

class Web {
 public:
  struct Limits {
    long timeoutMs = 10000;
    int maxRedirects = 5;
    size_t maxText = 64 * 1024;
    size_t maxPicture = 4 * 1024 * 1024;
    int maxPictureSide = 4096;
  };

  explicit Web(Engine& engine);
  ~Web();
  Web(const Web&) = delete;
  Web& operator=(const Web&) = delete;

  std::unique_ptr<WebRequest> getText(const std::string& url);
  std::unique_ptr<WebRequest> getPicture(const std::string& url);

  // For tests: tighter limits (a short time-out) for the requests made after.
  void setLimits(const Limits& limits) { limits_ = limits; }
  const Limits& limits() const { return limits_; }

  struct Transfer;

 private:
  std::unique_ptr<WebRequest> get(const std::string& url, bool picture);
  void run();

  Engine& engine_;
  Limits limits_;
  void* multi_ = nullptr;  // the transfers' multi handle, used by the worker only
  std::mutex mutex_;
  std::vector<std::unique_ptr<Transfer>> incoming_;
  bool stopping_ = false;
  std::thread worker_;
};

}  // namespace citybus
