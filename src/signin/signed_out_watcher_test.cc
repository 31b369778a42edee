#include "src/signin/signed_out_watcher.h"

#include <gtest/gtest.h>

#include <limits>

namespace velka::signin {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(AcceptSignedOutMarker, OnlyAGreaterMarkerIsNews) {
  struct Case {
    int64_t last_seen;
    int64_t marker;
    bool accepted;
  };
  const Case cases[] = {
      {0, 0, false},  // no marker (read as 0) before any sign-out
      {0, 1, true},
      {1700000000000, 1700000000000, false},  // the marker this process already took
      {1700000000000, 1700000000001, true},
      {1700000000000, 1699999999999, false},  // a clock set back
      {1700000000000, 0, false},              // the marker file removed
      {-5, -3, true},                         // signed, not unsigned
      {-5, -7, false},
      {-1, 0, true},
      {kMin, kMax, true},
      {kMax, kMin, false},
      {kMax, kMax, false},
  };
  for (const Case& c : cases) {
    std::atomic<int64_t> last_seen{c.last_seen};
    EXPECT_EQ(accept_signed_out_marker(c.marker, last_seen), c.accepted)
        << c.last_seen << " then " << c.marker;
    EXPECT_EQ(last_seen.load(), c.accepted ? c.marker : c.last_seen);
  }
}

TEST(AcceptSignedOutMarker, AMarkerIsActedOnOnceAndALaterOneAgain) {
  std::atomic<int64_t> last_seen{100};
  EXPECT_TRUE(accept_signed_out_marker(200, last_seen));
  EXPECT_FALSE(accept_signed_out_marker(200, last_seen));
  EXPECT_FALSE(accept_signed_out_marker(150, last_seen));
  EXPECT_TRUE(accept_signed_out_marker(201, last_seen));
  EXPECT_EQ(last_seen.load(), 201);
}

}  // namespace
}  // namespace velka::signin
