// The origin a webview committed last, worked out from its address the way the engine gives
// self.origin, so that the origin a call is stamped with can be compared with it as text.
#pragma once

#include <string>
#include <string_view>

#include "platform/webview/webview.h"

namespace velka::platform::webview_detail {

struct CommittedOrigin {
  enum class Kind { kNone, kLocal, kRemote, kOpaque };
  Kind kind = Kind::kNone;  // none: nothing committed yet
  std::string text;  // as self.origin writes it: "https://host[:port]", "velka://localhost", "null"
  CallOrigin origin;    // local, or the remote tuple
  std::string address;  // the committed document's whole address
};

CommittedOrigin committed_origin(std::string_view uri);

}  // namespace velka::platform::webview_detail
