#include "platform/os/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>

namespace velka::platform {
namespace {

enum class Word { kBusy, kOffline };

// A system error turns into a failed Result by itself; a typed failure only when written
// unexpected(...), so that a word returned by mistake where a value belongs does not compile.
static_assert(std::is_convertible_v<Error, Result<int>>);
static_assert(std::is_convertible_v<Error, Result<void>>);
static_assert(!std::is_constructible_v<Result<int, Word>, Word>);
static_assert(!std::is_constructible_v<Result<void, Word>, Word>);
static_assert(std::is_convertible_v<Unexpected<Word>, Result<int, Word>>);
static_assert(std::is_convertible_v<Unexpected<Word>, Result<void, Word>>);

TEST(ResultTest, TypedFailureKeepsItsWordAndAValueMovesOut) {
  Result<std::unique_ptr<int>, Word> failed = unexpected(Word::kOffline);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), Word::kOffline);

  Result<std::unique_ptr<int>, Word> held = std::make_unique<int>(7);
  ASSERT_TRUE(held);
  std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 7);

  failed = std::make_unique<int>(8);
  ASSERT_TRUE(failed.ok());
  EXPECT_EQ(**failed, 8);
}

TEST(ResultTest, VoidResultIsOkUntilGivenAFailure) {
  EXPECT_TRUE(Result<void>().ok());
  EXPECT_EQ(Result<void>(Error::message("no")).error().text, "no");
  EXPECT_TRUE((Result<void, Word>().ok()));
  Result<void, Word> failed = unexpected(Word::kBusy);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.error(), Word::kBusy);
  Result<std::string> from_platform = unexpected(Error::message("gone"));
  EXPECT_EQ(from_platform.error().text, "gone");
}

}  // namespace
}  // namespace velka::platform
