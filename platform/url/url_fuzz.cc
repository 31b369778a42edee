// Parses arbitrary bytes, alone and against a few bases, and checks that the href of every URL
// that parses reads back as the very same URL: otherwise a host check made on a serialization
// could judge another address than the one the engine loads.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/os/text.h"
#include "platform/url/idna.h"
#include "platform/url/url.h"

namespace {

using velka::platform::Result;
using velka::platform::Url;

[[noreturn]] void fail(const char* what, std::string_view input, std::string_view detail) {
  std::fprintf(stderr, "%s\ninput: <%.*s>\ndetail: <%.*s>\n", what, static_cast<int>(input.size()),
               input.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

bool same_record(const Url& a, const Url& b) {
  return a.scheme == b.scheme && a.username == b.username && a.password == b.password &&
         velka::platform::url_host(a) == velka::platform::url_host(b) && a.port == b.port &&
         a.has_opaque_path == b.has_opaque_path && a.opaque_path == b.opaque_path &&
         a.path == b.path && a.query == b.query && a.fragment == b.fragment;
}

void check_round_trip(std::string_view input, const Url* base) {
  Result<Url> url = velka::platform::url_parse(input, base);
  if (!url) return;
  const std::string href = velka::platform::url_string(*url);
  Result<Url> again = velka::platform::url_parse(href);
  if (!again) fail("href does not parse", input, href + " : " + again.error().text);
  if (velka::platform::url_string(*again) != href) {
    fail("href changes on a second parse", input, href);
  }
  if (!same_record(*url, *again)) fail("record changes on a second parse", input, href);
  (void)velka::platform::url_origin(*url).serialize();
}

// Long domains reach ICU in pieces; any piece size must give the answer of the whole.
void check_pieces(std::string_view input) {
  if (input.find('.') == std::string_view::npos) return;  // one piece only
  if (!velka::platform::is_valid_utf8(input)) return;
  const Result<std::string> whole = velka::platform::url_detail::domain_to_ascii_in_chunks(
      input, velka::platform::url_detail::kUts46ChunkBytes);
  const Result<std::string> pieces =
      velka::platform::url_detail::domain_to_ascii_in_chunks(input, 1);
  if (whole.ok() != pieces.ok() || (whole.ok() && *whole != *pieces)) {
    fail("domain in pieces differs from the whole", input, whole.ok() ? *whole : "failure");
  }
}

const std::vector<Url>& bases() {
  static const std::vector<Url> parsed = [] {
    std::vector<Url> out;
    for (const char* base :
         {"https://user:pw@base.test:8443/dir/file?q#f", "file:///C:/dir/file",
          "file://host/dir/file", "sc://opaque/dir/file", "sc:/no/host", "about:blank"}) {
      out.push_back(*velka::platform::url_parse(base));
    }
    return out;
  }();
  return parsed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_round_trip(input, nullptr);
  // One base per input keeps the run fast; the length picks it, so mutations reach them all.
  check_round_trip(input, &bases()[size % bases().size()]);
  check_pieces(input);
  return 0;
}
