// How replies of one libcurl client share its transfers, over plain HTTP on loopback.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/http/http_client.h"

namespace velka::platform {
namespace {

// A loopback listener that reads whole requests (head and Content-Length body) and writes what
// it is told, in the order the test needs.
class LoopbackServer {
 public:
  // sin_port stays zero, so bind lets the kernel pick a free port and parallel runs don't collide.
  // getsockname has to come after bind, because only then does address hold the chosen port.
  LoopbackServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on loopback";
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackServer() { ::close(listener_); }

  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api"; }
  // Blocks until a client connects and its request has arrived, then returns the connection
  // without answering. The caller owns the descriptor and closes it. A peer that hangs up early
  // ends the loop too, so a partial request also returns.
  int accept_request() {
    const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    std::string request;
    char buffer[4096];
    for (;;) {
      const auto head_end = request.find("\r\n\r\n");
      if (head_end != std::string::npos) {
        const auto at = request.find("Content-Length: ");
        // 16 is the length of "Content-Length: ", and stoul stops at the first non-digit, so the
        // rest of the head does no harm. For the body {} the value is 2, and the request is whole
        // at head_end + 4 + 2 bytes, the 4 being the blank line's terminator.
        const size_t body = at == std::string::npos ? 0 : std::stoul(request.substr(at + 16));
        if (request.size() >= head_end + 4 + body) break;
      }
      const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      request.append(buffer, static_cast<size_t>(n));
    }
    return peer;
  }
  static void write_text(int peer, std::string_view text) {
    while (!text.empty()) {
      // MSG_NOSIGNAL turns a write to a closed connection into an error return; SIGPIPE would
      // otherwise end the whole test process.
      const ssize_t n = ::send(peer, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return;
      text.remove_prefix(static_cast<size_t>(n));
    }
  }

 private:
  int listener_ = -1;
  int port_ = 0;
};

TEST(SendRequest, AReplyWhoseBodyEndsWhileTheClientWaitsForAnotherStillReadsIt) {
  LoopbackServer server;
  std::thread peer_side([&server] {
    const int first = server.accept_request();
    // Only the head goes out here. That is enough for the first send_request to return, while the
    // 11 bytes of the body are still owed and keep this connection busy.
    LoopbackServer::write_text(first, "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n");
    const int second = server.accept_request();
    // The first body ends while the client waits for the second head.
    LoopbackServer::write_text(first, "{\"first\":1}");
    // The pause leaves the client time to take in the end of the first body while it is still
    // inside the second send_request. Without it both replies could arrive together and the case
    // would not be exercised.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    LoopbackServer::write_text(second,
                               "HTTP/1.1 201 Created\r\nContent-Length: 12\r\n\r\n{\"second\":2}");
    ::close(first);
    ::close(second);
  });
  auto client = build_http_client(HttpClientOptions{});
  ASSERT_TRUE(client.ok());
  auto first_request = http_post(client.value(), server.url());
  set_json_body(first_request, Json::object());
  auto first = send_request(std::move(first_request));
  ASSERT_TRUE(first.ok()) << first.error().text;
  auto second_request = http_post(client.value(), server.url());
  set_json_body(second_request, Json::object());
  auto second = send_request(std::move(second_request));
  ASSERT_TRUE(second.ok()) << second.error().text;
  EXPECT_EQ(response_status(*first), 200);
  EXPECT_EQ(response_status(*second), 201);
  const auto deadline = monotonic_now() + std::chrono::seconds(3);
  auto first_body = read_json_body(std::move(first.value()), deadline);
  auto second_body = read_json_body(std::move(second.value()), deadline);
  // The thread uses server by reference, so it has to finish before server goes out of scope.
  peer_side.join();
  ASSERT_TRUE(first_body.ok()) << first_body.error().text;
  EXPECT_EQ(*first_body, Json({{"first", 1}}));
  ASSERT_TRUE(second_body.ok()) << second_body.error().text;
  EXPECT_EQ(*second_body, Json({{"second", 2}}));
}

}  // namespace
}  // namespace velka::platform
