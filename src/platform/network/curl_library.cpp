/*
 * Opens libcurl at run time and fills a table of pointers to its functions. The first curlLibrary
 * call does the work and keeps either a usable table or the reason there is none; later calls
 * repeat that answer without another try.
 */
#include "platform/curl_library.h"

#include <dlfcn.h>

namespace citybus {

namespace {

struct Opened {
  CurlLibrary library{};
  std::string why;  // empty when the library is usable
};

// F is deduced from the field, whose type comes from curl's own prototype. Only the first missing
// name is kept in why.
template <class F>
bool find(void* handle, const char* name, F& into, std::string& why) {
  into = reinterpret_cast<F>(dlsym(handle, name));
  if (!into && why.empty()) why = std::string("libcurl has no ") + name;
  return into != nullptr;
}

Opened open() {
  Opened o;
  // The library's own name for its version 4 interface, the one <curl/curl.h> declares.
  void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // Reading dlerror also clears it, so it is read once, and a null result must not reach the
    // string.
    const char* error = dlerror();
    o.why = std::string("libcurl cannot be loaded: ") + (error ? error : "unknown error");
    return o;
  }
  CurlLibrary& l = o.library;
  // Needed only during opening, so it stays out of the table.
  decltype(&::curl_global_init) globalInit = nullptr;
  find(handle, "curl_global_init", globalInit, o.why);
  find(handle, "curl_easy_init", l.easy_init, o.why);
  find(handle, "curl_easy_setopt", l.easy_setopt, o.why);
  find(handle, "curl_easy_getinfo", l.easy_getinfo, o.why);
  find(handle, "curl_easy_cleanup", l.easy_cleanup, o.why);
  find(handle, "curl_easy_strerror", l.easy_strerror, o.why);
  find(handle, "curl_multi_init", l.multi_init, o.why);
  find(handle, "curl_multi_add_handle", l.multi_add_handle, o.why);
  find(handle, "curl_multi_remove_handle", l.multi_remove_handle, o.why);
  find(handle, "curl_multi_perform", l.multi_perform, o.why);
  find(handle, "curl_multi_info_read", l.multi_info_read, o.why);
  find(handle, "curl_multi_poll", l.multi_poll, o.why);
  find(handle, "curl_multi_wakeup", l.multi_wakeup, o.why);
  find(handle, "curl_multi_cleanup", l.multi_cleanup, o.why);
  find(handle, "curl_url", l.url, o.why);
  find(handle, "curl_url_set", l.url_set, o.why);
  find(handle, "curl_url_get", l.url_get, o.why);
  find(handle, "curl_url_cleanup", l.url_cleanup, o.why);
  find(handle, "curl_free", l.free, o.why);
  // An empty reason proves that every lookup succeeded, so globalInit is not null when it is
  // called.
  if (o.why.empty() && globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    o.why = "libcurl could not be initialised";
  // Kept open for the rest of the run: the handles it made may live until the very end.
  return o;
}

}  // namespace

const CurlLibrary* curlLibrary(std::string* why) {
  // A local static is initialised once even when threads race: the others wait for the first. A
  // failure therefore lasts for the whole run.
  static const Opened opened = open();
  if (!opened.why.empty()) {
    if (why) *why = opened.why;
    return nullptr;
  }
  return &opened.library;
}

}  // namespace citybus
