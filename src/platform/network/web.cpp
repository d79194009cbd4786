#include "platform/web.h"

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "platform/application.h"
#include "platform/curl_library.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/web_reply.h"

namespace citybus {

// What a request shows its caller. Written only on the frame thread (when the result is
// handed over, or at once for a request refused before it started); `dropped` is the one
// field the worker reads.
struct WebRequest::State {
  std::string url;
  bool picture = false;
  std::atomic<bool> dropped{false};
  bool done = false;
  std::string error;
  long status = 0;
  std::string text;
  std::shared_ptr<const Texture> texture;
};

WebRequest::~WebRequest() { state_->dropped = true; }
bool WebRequest::isDone() const { return state_->done; }
bool WebRequest::networkError() const { return state_->done && !state_->error.empty(); }
const std::string& WebRequest::error() const { return state_->error; }
long WebRequest::status() const { return state_->status; }
const std::string& WebRequest::text() const { return state_->text; }
const std::shared_ptr<const Texture>& WebRequest::texture() const { return state_->texture; }
const std::string& WebRequest::url() const { return state_->url; }

namespace {

using Clock = std::chrono::steady_clock;

// The library once a request has found it usable (`Web::get`): every later use comes after.
const CurlLibrary& curl() { return *curlLibrary(); }

}  // namespace

// One request on the worker: the easy handle of its current hop and the reply it is reading.
struct Web::Transfer {
  std::shared_ptr<WebRequest::State> state;
  Engine* engine = nullptr;
  NetworkPolicy policy;
  Limits limits;
  std::string url;  // the current hop
  int redirects = 0;
  Clock::time_point started;
  CURL* easy = nullptr;
  std::optional<WebReply> reply;
  bool refusedAddress = false;
  char curlError[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl().easy_cleanup(easy);
  }

  // curl stops the transfer when a callback takes less than it was handed.
  static size_t header(char* data, size_t size, size_t count, void* self) {
    const size_t n = size * count;
    return static_cast<Transfer*>(self)->reply->header(std::string_view(data, n)) ? n : 0;
  }
  static size_t write(char* data, size_t size, size_t count, void* self) {
    const size_t n = size * count;
    return static_cast<Transfer*>(self)->reply->body(std::string_view(data, n)) ? n : 0;
  }

  // The last word before a socket is made: the address it would reach, resolved.
  static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address) {
    auto* t = static_cast<Transfer*>(self);
    if (!t->policy.allowsAddress(address->addr)) {
      t->refusedAddress = true;
      log::info("network: not connecting to a resolved address of \"" +
                   printableForLog(t->url) + "\": this run reaches loopback addresses only");
      return CURL_SOCKET_BAD;
    }
    return socket(address->family, address->socktype, address->protocol);
  }

  long remainingMs() const {
    auto left = limits.timeoutMs -
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
    return left < 1 ? 1 : static_cast<long>(left);
  }

  // Makes the easy handle of the current hop; false when curl cannot.
  bool prepare() {
    if (easy) curl().easy_cleanup(easy);
    easy = curl().easy_init();
    if (!easy) return false;
    reply.emplace(url, state->picture, limits, redirects);
    curl().easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl().easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl().easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl().easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl().easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, so that each address passes the checks before
    // anything (even a name lookup) is sent toward it.
    curl().easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl().easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMs());
    // The reply reads only the server's own headers, not a proxy's answer to a tunnel.
    curl().easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl().easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::header);
    curl().easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl().easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl().easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl().easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Transfer::openSocket);
    curl().easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl().easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError);
    const std::string agent = "citybus/" + std::string(Application::version());
    curl().easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    // Offline, a proxy from the environment would be an address outside the policy.
    if (!policy.online()) curl().easy_setopt(easy, CURLOPT_PROXY, "");
    curlError[0] = '\0';
    return true;
  }

  // The reason a finished hop failed, from curl's result.
  std::string failure(CURLcode code) const {
    if (!reply->stopped().empty()) return reply->stopped();
    if (code == CURLE_OPERATION_TIMEDOUT)
      return "no complete reply within " + std::to_string(limits.timeoutMs) + " ms";
    if (refusedAddress) return "the address resolves outside what this run may reach";
    return curlError[0] ? curlError : curl().easy_strerror(code);
  }
};

Web::Web(Engine& engine) : engine_(engine) {}

Web::~Web() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl().multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
  }
  if (multi_) curl().multi_cleanup(static_cast<CURLM*>(multi_));
}

std::unique_ptr<WebRequest> Web::getText(const std::string& url) { return get(url, false); }
std::unique_ptr<WebRequest> Web::getPicture(const std::string& url) { return get(url, true); }

std::unique_ptr<WebRequest> Web::get(const std::string& url, bool picture) {
  auto state = std::make_shared<WebRequest::State>();
  state->url = url;
  state->picture = picture;
  auto request = std::make_unique<WebRequest>(state);
  const NetworkPolicy& policy = engine_.service<NetworkPolicy>();
  // Refused without opening libcurl where it can be, as every request of an offline run is.
  if (std::string why = plainWebRefusal(url, policy); !why.empty()) {
    state->error = std::move(why);
    state->done = true;
    return request;
  }
  std::string missing;
  if (!curlLibrary(&missing)) {
    state->error = "the web requests could not be set up: " + missing;
    state->done = true;
    return request;
  }
  if (std::string why = webRefusal(url, policy, false); !why.empty()) {
    state->error = std::move(why);
    state->done = true;
    return request;
  }
  auto t = std::make_unique<Transfer>();
  t->state = state;
  t->engine = &engine_;
  t->policy = policy;
  t->limits = limits_;
  t->url = url;
  t->started = Clock::now();
  if (!multi_) multi_ = curl().multi_init();
  if (!multi_) {
    state->error = "the web requests could not be set up";
    state->done = true;
    return request;
  }
  {
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(t));
  }
  if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
  curl().multi_wakeup(static_cast<CURLM*>(multi_));
  return request;
}

namespace {

struct Result {
  std::string error;
  long status = 0;
  std::string text;
  std::shared_ptr<const Texture> texture;
};

void handOver(Web::Transfer& t, Result result) {
  if (t.state->dropped) return;
  t.engine->post([state = t.state, r = std::move(result)]() mutable {
    state->error = std::move(r.error);
    state->status = r.status;
    state->text = std::move(r.text);
    state->texture = std::move(r.texture);
    state->done = true;
  });
}

}  // namespace

void Web::run() {
  log::Bind bind(engine_.log());
  auto* multi = static_cast<CURLM*>(multi_);
  std::vector<std::unique_ptr<Transfer>> active;

  // Takes the transfer over only when it starts.
  auto start = [&](std::unique_ptr<Transfer>& t, Result& failed) {
    if (!t->prepare()) {
      failed.error = "the request could not be set up";
      return false;
    }
    curl().multi_add_handle(multi, t->easy);
    active.push_back(std::move(t));
    return true;
  };

  for (;;) {
    std::vector<std::unique_ptr<Transfer>> fresh;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
      fresh.swap(incoming_);
    }
    for (auto& t : fresh) {
      Result failed;
      if (!start(t, failed)) handOver(*t, std::move(failed));
    }
    // A request its caller dropped is stopped where it stands.
    std::erase_if(active, [&](const std::unique_ptr<Transfer>& t) {
      if (!t->state->dropped) return false;
      curl().multi_remove_handle(multi, t->easy);
      return true;
    });

    int running = 0;
    curl().multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl().multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      const CURLcode code = message->data.result;
      curl().multi_remove_handle(multi, t->easy);
      auto owned = std::find_if(active.begin(), active.end(),
                                [t](const std::unique_ptr<Transfer>& a) { return a.get() == t; });
      std::unique_ptr<Transfer> done = std::move(*owned);
      active.erase(owned);

      Result result;
      if (code != CURLE_OK) {
        result.status = t->reply->status();
        result.error = t->failure(code);
        handOver(*t, std::move(result));
        continue;
      }
      WebReply::Outcome outcome = t->reply->finish(t->policy);
      if (!outcome.redirect.empty()) {
        ++t->redirects;
        t->url = std::move(outcome.redirect);
        if (start(done, result)) continue;
      }
      result.status = outcome.status;
      if (result.error.empty()) result.error = std::move(outcome.error);
      result.text = std::move(outcome.text);
      result.texture = std::move(outcome.texture);
      handOver(*t, std::move(result));
    }
    curl().multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  for (auto& t : active) curl().multi_remove_handle(multi, t->easy);
}

}  // namespace citybus
