// Building a request is the same for every backend; sending it is each backend's own.
#include <utility>

#include "platform/http/http_client.h"
#include "platform/http/request_headers.h"

namespace velka::platform {

HttpRequest http_post(const HttpClient& client, std::string url) {
  HttpRequest request;
  request.client_ = client.state_;
  request.url_ = std::move(url);
  return request;
}

void set_json_body(HttpRequest& request, const Json& body) {
  request.body_ = json_write(body);
  request.content_type_ = "application/json";
}

void set_bearer_token(HttpRequest& request, std::string_view token) {
  // The failure text names the problem, never the token.
  if (!is_sendable_header_value(token)) {
    request.failure_ = Error::message("bearer token holds a control character");
    return;
  }
  request.authorization_ = "Bearer ";
  request.authorization_.append(token);
}

}  // namespace velka::platform
