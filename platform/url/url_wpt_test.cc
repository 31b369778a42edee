// The URL conformance data of web-platform-tests, each file run as one table. Every mismatch
// is listed, and each table prints how many of its cases passed. On a system without UTS #46
// (Windows without icu.dll, as under Wine) non-ASCII domains are refused; the cases that meet
// that refusal are skipped and counted, never passed.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/url/form_urlencoded.h"
#include "platform/url/idna_uts46.h"
#include "platform/url/url.h"
#include "platform/url/url_errors.h"

namespace velka::platform {
namespace {

using nlohmann::json;

// A missing variable or unreadable file is recorded as a non-fatal failure and answered with an
// empty array, so the caller's loop runs zero times and still reaches report().
json load_testdata(const std::string& name) {
  const char* dir = std::getenv("VELKA_TESTDATA");
  if (dir == nullptr) {
    ADD_FAILURE() << "VELKA_TESTDATA is not set";
    return json::array();
  }
  std::ifstream file(std::string(dir) + "/wpt-url/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  // The false argument turns off exceptions: malformed text gives a discarded value, which is not
  // an array. A file that could not be opened leaves the text empty and ends in the same branch.
  json data = json::parse(text.str(), nullptr, false);
  if (!data.is_array()) {
    ADD_FAILURE() << "cannot read " << name;
    return json::array();
  }
  return data;
}

// Builds the form the tables call host: a URL with host example.com and port 8080 gives
// "example.com:8080". Without a port nothing is added, and a URL without a host counts as "".
std::string host_and_port(const Url& url) {
  std::string out = url_host(url).value_or("");
  if (url_port(url)) out += ":" + std::to_string(*url_port(url));
  return out;
}

std::string port_text(const Url& url) {
  return url_port(url) ? std::to_string(*url_port(url)) : std::string();
}

// Collects the differences between one case's expectations and what was parsed.
class Mismatches {
 public:
  // Notes a difference and carries on, so one case can list several fields. Expected values passed
  // straight from the table convert implicitly from json, which throws when the element is not a
  // string.
  void check(const char* field, const std::string& got, const std::string& want) {
    if (got != want) text_ += std::string(" ") + field + "=<" + got + "> want <" + want + ">";
  }
  void add(const std::string& text) { text_ += " " + text; }
  bool empty() const { return text_.empty(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

// The refusal is recognised by its text alone, so the parser has to pass this constant on
// unchanged; with words added around it, the case would count as a failure instead of a skip.
bool refused_for_lack_of_uts46(const Result<Url>& url) {
  return !url.ok() && url.error().text == kUrlDomainToAsciiUnavailable;
}

// Skipped cases never reach record(), so total is passed plus the size of failures. A caller must
// leave the case as soon as skip_if_refused returns true, or it would be counted twice.
struct Tally {
  int total = 0;
  int passed = 0;
  int skipped = 0;
  std::vector<std::string> failures;

  // True when the case is skipped: its parse met the refusal of a domain without UTS #46.
  bool skip_if_refused(const Result<Url>& url) {
    if (!refused_for_lack_of_uts46(url)) return false;
    ++skipped;
    return true;
  }

  void record(const std::string& name, const Mismatches& m) {
    ++total;
    if (m.empty()) {
      ++passed;
    } else {
      failures.push_back(name + ":" + m.text());
    }
  }

  void report(const char* table) {
    std::printf("%s: %d/%d passed", table, passed, total);
    if (skipped > 0) {
      std::printf(", %d skipped: non-ASCII domain without UTS #46 on this system", skipped);
      // Only a system that lacks UTS #46 may refuse a domain for that reason.
      EXPECT_FALSE(url_detail::uts46_available());
    }
    std::printf("\n");
    for (const std::string& f : failures) ADD_FAILURE() << f;
    EXPECT_EQ(passed, total);
    // With no cases recorded, passed and total are both 0 and the equality above holds, so this
    // check is what fails a table that is empty or was skipped entirely.
    EXPECT_GT(total, 0);
  }
};

// The const operator[] needs the key to exist, so each case must carry "input" and "base"; a null
// base is what yields "without base".
std::string describe(const json& test) {
  std::string name = "<" + test["input"].get<std::string>() + ">";
  if (test["base"].is_string()) {
    name += " against <" + test["base"].get<std::string>() + ">";
  } else {
    name += " without base";
  }
  return name;
}

TEST(UrlWpt, UrlTestData) {
  Tally tally;
  for (const json& test : load_testdata("urltestdata.json")) {
    // Elements that are not objects, such as the comment strings between the cases, are passed
    // over without being counted.
    if (!test.is_object()) continue;
    Mismatches m;
    std::optional<Result<Url>> base;
    if (test["base"].is_string()) base.emplace(url_parse(test["base"].get<std::string>()));
    if (base && tally.skip_if_refused(*base)) continue;
    const bool base_failed = base && !base->ok();
    // An input cannot be judged against a base that did not parse, so the case passes only if the
    // table expects failure. Leaving here also guarantees that base->value() below is called on a
    // successful result.
    if (base_failed) {
      if (!test.value("failure", false)) m.add("base did not parse: " + base->error().text);
      tally.record(describe(test), m);
      continue;
    }
    // The parser gets a pointer into the optional declared above, which outlives the call; a null
    // pointer means the input must parse on its own.
    const Result<Url> url =
        url_parse(test["input"].get<std::string>(), base ? &base->value() : nullptr);
    if (tally.skip_if_refused(url)) continue;
    if (test.value("failure", false)) {
      if (url) m.add("parsed as <" + url_string(*url) + "> but should fail");
      tally.record(describe(test), m);
      continue;
    }
    if (!url) {
      m.add("failed: " + url.error().text);
      tally.record(describe(test), m);
      continue;
    }
    m.check("href", url_string(*url), test["href"]);
    // The scheme is compared with a colon added because the table's protocol includes it, as in
    // "https:".
    m.check("protocol", url_scheme(*url) + ":", test["protocol"]);
    m.check("username", url_username(*url), test["username"]);
    m.check("password", url_password(*url), test["password"]);
    m.check("host", host_and_port(*url), test["host"]);
    // An absent host and an empty one both compare as "", so this check does not tell them apart.
    m.check("hostname", url_host(*url).value_or(""), test["hostname"]);
    m.check("port", port_text(*url), test["port"]);
    m.check("pathname", url_pathname(*url), test["pathname"]);
    m.check("search", url_search(*url), test["search"]);
    m.check("hash", url_hash(*url), test["hash"]);
    // Not every case has an origin or searchParams, and contains() must come first because the
    // const operator[] may not be used on a missing key.
    if (test.contains("origin")) m.check("origin", url_origin(*url).serialize(), test["origin"]);
    if (test.contains("searchParams")) {
      // The query is parsed into pairs and written out again, so the comparison sees the
      // normalised form: a query of "a=b&&c" becomes "a=b&c=".
      m.check("searchParams",
              form_urlencoded_serialize(form_urlencoded_parse(url->query.value_or(""))),
              test["searchParams"]);
    }
    tally.record(describe(test), m);
  }
  tally.report("urltestdata");
}

TEST(UrlWpt, ToAscii) {
  Tally tally;
  for (const json& test : load_testdata("toascii.json")) {
    if (!test.is_object()) continue;
    const std::string input = test["input"];
    Mismatches m;
    // The input stands where the host belongs, and the fixed "/x" after it shows whether any of
    // the input spilled into the path.
    const Result<Url> url = url_parse("https://" + input + "/x");
    if (tally.skip_if_refused(url)) continue;
    if (test["output"].is_null()) {
      if (url) m.add("parsed as <" + url_string(*url) + "> but should fail");
    } else if (!url) {
      m.add("failed: " + url.error().text);
    } else {
      const std::string output = test["output"];
      // Both checks expect the same output, so a port picked up from the input would make the two
      // values differ and one of them fail.
      m.check("host", host_and_port(*url), output);
      m.check("hostname", url_host(*url).value_or(""), output);
      m.check("pathname", url_pathname(*url), "/x");
      m.check("href", url_string(*url), "https://" + output + "/x");
    }
    tally.record("<" + input + ">", m);
  }
  tally.report("toascii");
}

// Only the UTF-8 column applies: the shell's URLs are always UTF-8 documents' URLs.
TEST(UrlWpt, PercentEncoding) {
  Tally tally;
  for (const json& test : load_testdata("percent-encoding.json")) {
    if (!test.is_object() || !test["output"].contains("utf-8")) continue;
    const std::string input = test["input"];
    const std::string output = test["output"]["utf-8"];
    Mismatches m;
    // The same input goes into the query and the fragment, and both must encode to the same
    // output. The host is plain ASCII, so no case here can meet the UTS #46 refusal and no skip is
    // needed.
    const Result<Url> url = url_parse("https://doesnotmatter.invalid/?" + input + "#" + input);
    if (!url) {
      m.add("failed: " + url.error().text);
    } else {
      m.check("search", url_search(*url), "?" + output);
      m.check("hash", url_hash(*url), "#" + output);
    }
    tally.record("<" + input + ">", m);
  }
  tally.report("percent-encoding (utf-8)");
}

}  // namespace
}  // namespace velka::platform
