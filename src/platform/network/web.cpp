#include "platform/web.h"

#include <curl/curl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>

#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/picture_decoder.h"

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

void initialiseCurl() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The scheme of an address, lower case, or "" when it has none.
std::string schemeOf(std::string_view address) {
  std::string scheme;
  for (char c : address) {
    if (c == ':') return scheme;
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(other && !scheme.empty())) return "";
    scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
  return "";
}

// The host of an http or https address, or nothing when curl cannot read it.
std::optional<std::string> hostOf(const std::string& address) {
  CURLU* u = curl_url();
  if (!u) return std::nullopt;
  std::optional<std::string> out;
  char* host = nullptr;
  if (curl_url_set(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK &&
      curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK)
    out = host;
  curl_free(host);
  curl_url_cleanup(u);
  return out;
}

// Why a request may not go to `address`, or "" when it may; logs the policy's refusal.
std::string refusal(const std::string& address, const NetworkPolicy& policy, bool redirect) {
  const std::string what = redirect ? "redirected to " : "";
  const std::string scheme = schemeOf(address);
  if (scheme != "http" && scheme != "https") {
    if (scheme.empty()) return what + "not an http or https address";
    return what + "a " + printableForLog(scheme, 20) + ": address, which is not fetched";
  }
  std::optional<std::string> host = hostOf(address);
  if (!host) return what + "an address that cannot be read";
  if (!policy.permits("a web request", *host))
    return what + "\"" + printableForLog(*host) + "\", which this run may not reach";
  return "";
}

}  // namespace

// One request on the worker: the easy handle of its current hop and what it gathered.
struct Web::Transfer {
  std::shared_ptr<WebRequest::State> state;
  Engine* engine = nullptr;
  NetworkPolicy policy;
  Limits limits;
  std::string url;  // the current hop
  int redirects = 0;
  Clock::time_point started;
  CURL* easy = nullptr;
  std::string body;
  size_t cap = 0;
  bool overflow = false;
  bool refusedAddress = false;
  char curlError[CURL_ERROR_SIZE] = {};

  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
  }

  static size_t write(char* data, size_t size, size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const size_t n = size * count;
    if (t->body.size() + n > t->cap) {
      t->overflow = true;
      return 0;
    }
    t->body.append(data, n);
    return n;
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
    if (easy) curl_easy_cleanup(easy);
    easy = curl_easy_init();
    if (!easy) return false;
    body.clear();
    overflow = false;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Redirects are followed here, hop by hop, so that each address passes the checks before
    // anything (even a name lookup) is sent toward it.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, remainingMs());
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::write);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Transfer::openSocket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, curlError);
    const std::string agent = "citybus/" + std::string(Application::version());
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    // Offline, a proxy from the environment would be an address outside the policy.
    if (!policy.online()) curl_easy_setopt(easy, CURLOPT_PROXY, "");
    curlError[0] = '\0';
    return true;
  }

  // The reason a finished hop failed, from curl's result.
  std::string failure(CURLcode code) const {
    if (overflow || code == CURLE_FILESIZE_EXCEEDED)
      return "the body is larger than " + std::to_string(cap) + " bytes";
    if (code == CURLE_OPERATION_TIMEDOUT)
      return "no complete reply within " + std::to_string(limits.timeoutMs) + " ms";
    if (refusedAddress) return "the address resolves outside what this run may reach";
    return curlError[0] ? curlError : curl_easy_strerror(code);
  }
};

Web::Web(Engine& engine) : engine_(engine) {}

Web::~Web() {
  if (worker_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
  }
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::unique_ptr<WebRequest> Web::getText(const std::string& url) { return get(url, false); }
std::unique_ptr<WebRequest> Web::getPicture(const std::string& url) { return get(url, true); }

std::unique_ptr<WebRequest> Web::get(const std::string& url, bool picture) {
  auto state = std::make_shared<WebRequest::State>();
  state->url = url;
  state->picture = picture;
  auto request = std::make_unique<WebRequest>(state);
  const NetworkPolicy& policy = engine_.service<NetworkPolicy>();
  initialiseCurl();
  if (std::string why = refusal(url, policy, false); !why.empty()) {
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
  t->cap = picture ? limits_.maxPicture : limits_.maxText;
  if (!multi_) multi_ = curl_multi_init();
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
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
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
    curl_multi_add_handle(multi, t->easy);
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
      curl_multi_remove_handle(multi, t->easy);
      return true;
    });

    int running = 0;
    curl_multi_perform(multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      Transfer* t = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&t));
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi, t->easy);
      auto owned = std::find_if(active.begin(), active.end(),
                                [t](const std::unique_ptr<Transfer>& a) { return a.get() == t; });
      std::unique_ptr<Transfer> done = std::move(*owned);
      active.erase(owned);

      Result result;
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &result.status);
      if (code != CURLE_OK) {
        result.error = t->failure(code);
        handOver(*t, std::move(result));
        continue;
      }
      char* location = nullptr;
      if (result.status >= 300 && result.status < 400 &&
          curl_easy_getinfo(t->easy, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        std::string next = location;
        if (++t->redirects > t->limits.maxRedirects) {
          result.error = "more than " + std::to_string(t->limits.maxRedirects) + " redirects";
        } else if (std::string why = refusal(next, t->policy, true); !why.empty()) {
          result.error = std::move(why);
        } else {
          t->url = std::move(next);
          if (start(done, result)) continue;
        }
        handOver(*t, std::move(result));
        continue;
      }
      if (result.status < 200 || result.status > 299) {
        result.error = "HTTP status " + std::to_string(result.status);
      } else if (t->state->picture) {
        DecodedPicture picture = decodePicture(
            std::span(reinterpret_cast<const uint8_t*>(t->body.data()), t->body.size()),
            PictureLimits{t->limits.maxPictureSide});
        result.texture = std::move(picture.texture);
        result.error = std::move(picture.error);
      } else {
        result.text = std::move(t->body);
      }
      handOver(*t, std::move(result));
    }
    curl_multi_poll(multi, nullptr, 0, 50, nullptr);
  }
  for (auto& t : active) curl_multi_remove_handle(multi, t->easy);
}

}  // namespace citybus
