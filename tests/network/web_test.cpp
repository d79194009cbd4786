/*
 * Sends text and picture requests through the engine's Web service to an HTTP server on the
 * loopback interface and checks what each request reports at its end. The fixture registers the
 * routes and starts the server before a test body runs. Its two helpers start a request, drive the
 * engine until the request is done and hand it back, so that status, text, texture and error can
 * be read from it. Tests about refused addresses or unfinished requests call the service directly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "support/real_time.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/web.h"
#include "support/loopback_server.h"

using namespace citybus;

namespace {

class WebTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.serve("/link.txt", "https://store.example/app?id=1\n");
    server.serve("/picture.png", pngFile(8, 4), "image/png");
    server.serve("/picture.jpg", jpegFile(16, 16), "image/jpeg");
    std::string png = pngFile(32, 32);
    // Half the bytes keep the PNG signature but cut the image data short, so the reply succeeds as
    // HTTP and fails only when it is decoded.
    server.serve("/truncated.png", png.substr(0, png.size() / 2), "image/png");
    server.serve("/tall.png", pngFile(1, 100000), "image/png");
    server.serve("/text.png", "not a picture", "image/png");
    server.serve("/missing", "gone", "text/plain", 404);
    server.serve("/broken", "oops", "text/plain", 500);
    // One byte over the limit of 64 * 1024 = 65536; the next route sits exactly on it and must
    // come through.
    server.serve("/big.txt", std::string(64 * 1024 + 1, 'a'));
    server.serve("/just-fits.txt", std::string(64 * 1024, 'a'));
    // Sent in chunks, with no length given ahead.
    server.routes().Get("/endless.txt", [](const httplib::Request&, httplib::Response& r) {
      // The provider is called again for each chunk and never marks the end. 16 chunks of 4096
      // make 65536 bytes and the 17th goes over, so the client has to count while it receives.
      r.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
        std::string chunk(4096, 'b');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    server.routes().Get("/slow.txt", [](const httplib::Request&, httplib::Response& r) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      r.set_content("late", "text/plain");
    });
    server.serve("/count", "counted");
    server.redirect("/to-file", "file:///etc/passwd");
    server.redirect("/to-javascript", "javascript:alert(1)");
    server.redirect("/to-outside", "http://192.0.2.1/x");
    server.redirect("/hop", "/link.txt");
    // Each answer points to the next number, /loop/0 to /loop/1 to /loop/2, so a check for
    // repeated addresses would not end the chain.
    server.routes().Get(R"(/loop/(\d+))", [](const httplib::Request& q, httplib::Response& r) {
      r.status = 302;
      r.set_header("Location", "/loop/" + std::to_string(std::stoi(q.matches[1]) + 1));
    });
    server.start();
  }

  std::unique_ptr<WebRequest> text(const std::string& path) {
    auto r = engine.service<Web>().getText(server.url(path));
    // A non-fatal check, since a fatal one cannot be used in a function that returns a value; the
    // request goes back to the caller either way.
    EXPECT_TRUE(runUntilDone(engine, *r)) << path;
    return r;
  }
  std::unique_ptr<WebRequest> picture(const std::string& path) {
    auto r = engine.service<Web>().getPicture(server.url(path));
    EXPECT_TRUE(runUntilDone(engine, *r)) << path;
    return r;
  }

  // The server outlives the engine, whose connections it then sees closed.
  LoopbackServer server;
  // Members are destroyed in reverse order, so the engine must stay declared below the server.
  Engine engine;
};

TEST_F(WebTest, TextComesWholeWithItsLineBreak) {
  auto r = text("/link.txt");
  EXPECT_FALSE(r->networkError()) << r->error();
  EXPECT_EQ(r->status(), 200);
  EXPECT_EQ(r->text(), "https://store.example/app?id=1\n");
  EXPECT_EQ(text("/just-fits.txt")->text().size(), 64u * 1024);
}

TEST_F(WebTest, PicturesAreDecoded) {
  auto png = picture("/picture.png");
  ASSERT_FALSE(png->networkError()) << png->error();
  ASSERT_TRUE(png->texture());
  EXPECT_EQ(png->texture()->width(), 8);
  EXPECT_EQ(png->texture()->height(), 4);
  EXPECT_EQ(png->texture()->pixels()[0], 200);

  auto jpeg = picture("/picture.jpg");
  ASSERT_FALSE(jpeg->networkError()) << jpeg->error();
  ASSERT_TRUE(jpeg->texture());
  EXPECT_EQ(jpeg->texture()->width(), 16);
  // JPEG is lossy, so the value may be a little off, where the PNG above must match exactly.
  EXPECT_NEAR(jpeg->texture()->pixels()[2], 200, 8);
  // JPEG stores no alpha, so the fourth byte has to be filled in as opaque.
  EXPECT_EQ(jpeg->texture()->pixels()[3], 255);
}

TEST_F(WebTest, EveryKindOfFailureIsANetworkErrorWithItsReason) {
  // The status is that of the last reply received: a picture that cannot be decoded keeps 200, a
  // refused redirect keeps 302.
  struct Case { const char* path; bool picture; long status; const char* reason; };
  const Case cases[] = {
      {"/missing", false, 404, "HTTP status 404"},
      {"/broken", false, 500, "HTTP status 500"},
      {"/truncated.png", true, 200, "PNG"},
      {"/tall.png", true, 200, "PNG"},
      {"/text.png", true, 200, "not a PNG or JPEG"},
      {"/big.txt", false, 200, "larger than 65536 bytes"},
      {"/endless.txt", false, 200, "larger than 65536 bytes"},
      {"/to-file", false, 302, "redirected to a file: address"},
      {"/to-javascript", false, 302, "redirected to a javascript: address"},
      {"/to-outside", false, 302, "which this run may not reach"},
      {"/loop/0", false, 302, "more than 5 redirects"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = c.picture ? picture(c.path) : text(c.path);
    EXPECT_TRUE(r->networkError());
    EXPECT_NE(r->error().find(c.reason), std::string::npos) << r->error();
    EXPECT_EQ(r->status(), c.status);
    // A failure hands out nothing of the reply, even where a body came with it, as "gone" does
    // with the 404.
    EXPECT_TRUE(r->text().empty());
    EXPECT_FALSE(r->texture());
  }
}

TEST_F(WebTest, RedirectsWithinTheLimitsAreFollowed) {
  auto r = text("/hop");
  EXPECT_FALSE(r->networkError()) << r->error();
  EXPECT_EQ(r->text(), "https://store.example/app?id=1\n");
}

TEST_F(WebTest, ASlowReplyTimesOut) {
  Web::Limits limits;
  limits.timeoutMs = 250;
  engine.service<Web>().setLimits(limits);
  auto r = text("/slow.txt");
  EXPECT_TRUE(r->networkError());
  EXPECT_NE(r->error().find("within 250 ms"), std::string::npos) << r->error();
}

TEST_F(WebTest, AddressesOutsideLoopbackAndOtherSchemesEndAtOnce) {
  for (const char* address : {"http://192.0.2.1/a.txt", "https://promo.example/a.png",
                              "http://[2001:db8::1]/", "file:///etc/passwd", "ftp://127.0.0.1/x",
                              "javascript:alert(1)", "not an address"}) {
    SCOPED_TRACE(address);
    log::clear();
    auto r = engine.service<Web>().getText(address);
    // No frame is run before this, so the request must already be done when getText returns;
    // status 0 means that no reply came.
    EXPECT_TRUE(r->isDone());
    EXPECT_TRUE(r->networkError());
    EXPECT_EQ(r->status(), 0);
  }
  // Emptied again so that the count of one line covers the next request alone.
  log::clear();
  auto outside = engine.service<Web>().getPicture("https://promo.example/a.png");
  EXPECT_EQ(log::lines().size(), 1u);
  EXPECT_TRUE(log::contains("not sending a web request to \"promo.example\""));
}

TEST_F(WebTest, RequestsDroppedInFlightAreThrownAwaySafely) {
  {
    auto dropped = engine.service<Web>().getText(server.url("/slow.txt"));
    engine.runFrame();
  }
  auto after = text("/count");
  EXPECT_EQ(after->text(), "counted");
  // An engine that ends with a request in flight stops it.
  auto outlives = [&] {
    // The engine dies as the lambda returns while the request moves out to the caller, so the
    // request must remain readable without its engine.
    Engine other;
    auto r = other.service<Web>().getText(server.url("/slow.txt"));
    other.runFrame();
    return r;
  }();
  EXPECT_FALSE(outlives->isDone());
}

}  // namespace
