// Many processes taking one device lock: each takes, holds and releases it many times while the
// test kills some of them as they hold it. An oracle in shared memory sees every holder; two at
// once is an overlap and must never happen. A killed holder's lock is back-dated so that its
// takeover comes at once instead of after 20 s, and one takeover is left to the real 20 s rule.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "platform/os/clock.h"
#include "platform/os/file.h"
#include "platform/os/process.h"
#include "shared-signin/src/device_lock.h"
#include "testing/signin/test_dir.h"

namespace velka::signin {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr int kWorkers = 16;
constexpr int kAcquisitionsPerWorker = 80;
constexpr int kKills = 10;

struct Slot {
  std::atomic<int> holding;
};

// Lives in memory shared by the test and every worker; atomics on it are address-free.
struct Oracle {
  Slot slots[kWorkers * 2];  // a replaced worker gets a fresh slot
  std::atomic<int64_t> acquisitions;
  std::atomic<int64_t> overlaps;
  std::atomic<int64_t> busy;
  std::atomic<int64_t> takeover_from_ns;  // monotonic ns when an orphan was made stale; 0: none
  std::atomic<int64_t> takeovers;
  std::atomic<int64_t> takeover_total_ns;
  std::atomic<int64_t> takeover_max_ns;
  std::atomic<int> round;
  std::atomic<int> done_in_round;
};

static_assert(std::atomic<int64_t>::is_always_lock_free);

int64_t monotonic_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             platform::monotonic_now().time_since_epoch())
      .count();
}

Oracle* map_oracle() {
  void* memory =
      ::mmap(nullptr, sizeof(Oracle), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) std::abort();
  return new (memory) Oracle{};
}

void set_last_write(const std::filesystem::path& path, std::chrono::nanoseconds offset) {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  const int64_t ns =
      static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec + offset.count();
  struct timespec times[2];
  times[0] = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  times[1] = times[0];
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// The oracle's view of one holder: marks the slot, then looks at every other slot. With
// sequentially consistent atomics two holders at once cannot both miss each other.
void on_taken(Oracle& oracle, int slot) {
  oracle.slots[slot].holding.store(1);
  for (int i = 0; i < kWorkers * 2; ++i) {
    if (i != slot && oracle.slots[i].holding.load() != 0) oracle.overlaps.fetch_add(1);
  }
  oracle.acquisitions.fetch_add(1);
  const int64_t from = oracle.takeover_from_ns.exchange(0);
  if (from != 0) {
    const int64_t delay = monotonic_ns() - from;
    oracle.takeovers.fetch_add(1);
    oracle.takeover_total_ns.fetch_add(delay);
    int64_t seen = oracle.takeover_max_ns.load();
    while (delay > seen && !oracle.takeover_max_ns.compare_exchange_weak(seen, delay)) {
    }
  }
}

[[noreturn]] void worker(Oracle& oracle, int slot, const std::filesystem::path& dir, int count) {
  std::mt19937 random(static_cast<unsigned>(::getpid()));
  std::uniform_int_distribution<int> hold_us(200, 3000);
  std::uniform_int_distribution<int> pause_us(0, 2000);
  for (int taken = 0; taken < count;) {
    auto lock = acquire_device_lock(dir, seconds(10));
    if (!lock) {
      oracle.busy.fetch_add(1);
      continue;
    }
    on_taken(oracle, slot);
    ::usleep(static_cast<useconds_t>(hold_us(random)));
    oracle.slots[slot].holding.store(0);
    lock->release();
    ++taken;
    ::usleep(static_cast<useconds_t>(pause_us(random)));
  }
  ::_exit(0);
}

pid_t spawn(Oracle& oracle, int slot, const std::filesystem::path& dir, int count) {
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) worker(oracle, slot, dir, count);
  return pid;
}

struct Worker {
  pid_t pid;
  int slot;
};

TEST(DeviceLockStress, SixteenProcessesWithKilledHolders) {
  TestDir dir;
  const auto lock_path = dir.path() / kDeviceLockFileName;
  Oracle& oracle = *map_oracle();
  std::vector<Worker> running;
  int next_slot = 0;
  for (int i = 0; i < kWorkers; ++i) {
    running.push_back({spawn(oracle, next_slot, dir.path(), kAcquisitionsPerWorker), next_slot});
    ++next_slot;
  }

  std::mt19937 random(12345);
  int kills = 0;
  const auto deadline = platform::monotonic_now() + seconds(50);
  while (!running.empty()) {
    ASSERT_LT(platform::monotonic_now(), deadline) << "stress run did not finish in time";
    // Reap the workers that are done.
    for (auto it = running.begin(); it != running.end();) {
      int status = 0;
      if (::waitpid(it->pid, &status, WNOHANG) == it->pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        it = running.erase(it);
      } else {
        ++it;
      }
    }
    if (running.empty()) break;
    ::usleep(std::uniform_int_distribution<int>(30'000, 80'000)(random));
    if (kills >= kKills) continue;

    // Aim at the worker the oracle sees holding, and stop it to look: only one that is stopped
    // while it holds the lock is killed.
    auto holder = std::find_if(running.begin(), running.end(), [&](const Worker& w) {
      return oracle.slots[w.slot].holding.load() != 0;
    });
    if (holder == running.end()) continue;
    const Worker victim = *holder;
    if (::kill(victim.pid, SIGSTOP) != 0) continue;
    int status = 0;
    if (::waitpid(victim.pid, &status, WUNTRACED) != victim.pid) continue;
    if (!WIFSTOPPED(status)) {  // it ended before the signal came: reaped here
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
      running.erase(holder);
      continue;
    }
    if (oracle.slots[victim.slot].holding.load() == 0) {
      ::kill(victim.pid, SIGCONT);
      continue;
    }
    ::kill(victim.pid, SIGKILL);
    ::waitpid(victim.pid, &status, 0);
    running.erase(std::find_if(running.begin(), running.end(),
                               [&](const Worker& w) { return w.pid == victim.pid; }));
    ++kills;
    // Its lock stays behind. Nobody can take it until it is stale, so the slot is cleared first
    // and the clock of the takeover starts before the file is made stale.
    ASSERT_EQ(read_file(lock_path), std::to_string(victim.pid) + "\n");
    oracle.slots[victim.slot].holding.store(0);
    // A replacement keeps sixteen at work; it is given time to meet the orphan and fall into
    // its poll, so the takeover is measured as the waiters see it.
    running.push_back(
        {spawn(oracle, next_slot, dir.path(), kAcquisitionsPerWorker / 2), next_slot});
    ++next_slot;
    ::usleep(60'000);
    oracle.takeover_from_ns.store(monotonic_ns());
    set_last_write(lock_path, -seconds(30));
  }

  const int64_t takeovers = oracle.takeovers.load();
  std::printf(
      "device lock stress: %d processes (%d started), acquisitions %lld, killed holders "
      "%d, takeovers after a kill %lld, overlaps %lld, busy %lld, takeover delay mean "
      "%.1f ms max %.1f ms\n",
      kWorkers, next_slot, static_cast<long long>(oracle.acquisitions.load()), kills,
      static_cast<long long>(takeovers), static_cast<long long>(oracle.overlaps.load()),
      static_cast<long long>(oracle.busy.load()),
      takeovers ? oracle.takeover_total_ns.load() / 1e6 / takeovers : 0.0,
      oracle.takeover_max_ns.load() / 1e6);
  EXPECT_EQ(oracle.overlaps.load(), 0);
  EXPECT_EQ(kills, kKills);
  EXPECT_EQ(takeovers, kills);
  EXPECT_GE(oracle.acquisitions.load(),
            static_cast<int64_t>(kWorkers) * kAcquisitionsPerWorker / 2);
  EXPECT_FALSE(std::filesystem::exists(lock_path));
}

// The lock as the earlier shells take it, for the storm below: a stale lock is deleted by every
// waiter that judged it, with no guard and no second look.
bool take_lock_unguarded(const std::filesystem::path& dir) {
  const auto path = dir / kDeviceLockFileName;
  for (;;) {
    auto created = platform::create_exclusive(path);
    if (created) return true;
    auto info = platform::file_info(path);
    if (!info || !is_stale_lock(platform::system_time_now(), info->last_write_ticks)) return false;
    (void)platform::delete_file(path);
  }
}

struct StormFigures {
  int64_t acquisitions;
  int64_t overlaps;
  int64_t busy;
};

// Every worker meets one stale lock at the same moment, round after round, and makes one
// attempt; `unguarded` takes the lock the way the earlier shells do.
StormFigures run_stale_storm(int rounds, bool unguarded) {
  TestDir dir;
  const auto lock_path = dir.path() / kDeviceLockFileName;
  Oracle& oracle = *map_oracle();
  std::vector<pid_t> pids;
  for (int slot = 0; slot < kWorkers; ++slot) {
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      for (int round = 1; round <= rounds; ++round) {
        while (oracle.round.load() < round) {
        }
        if (unguarded) {
          if (take_lock_unguarded(dir.path())) {
            on_taken(oracle, slot);
            ::usleep(5000);
            oracle.slots[slot].holding.store(0);
            (void)platform::delete_file(lock_path);
          } else {
            oracle.busy.fetch_add(1);
          }
        } else if (auto lock = acquire_device_lock(dir.path(), seconds(0)); lock) {
          on_taken(oracle, slot);
          ::usleep(5000);
          oracle.slots[slot].holding.store(0);
          lock->release();
        } else {
          oracle.busy.fetch_add(1);
        }
        oracle.done_in_round.fetch_add(1);
      }
      ::_exit(0);
    }
    pids.push_back(pid);
  }
  for (int round = 1; round <= rounds; ++round) {
    write_file(lock_path, "1\n");
    set_last_write(lock_path, -seconds(60));
    oracle.done_in_round.store(0);
    oracle.round.store(round);
    while (oracle.done_in_round.load() < kWorkers) ::usleep(1000);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return {oracle.acquisitions.load(), oracle.overlaps.load(), oracle.busy.load()};
}

TEST(DeviceLockStress, SixteenProcessesOnOneStaleLock) {
  constexpr int kRounds = 60;
  const StormFigures guarded = run_stale_storm(kRounds, false);
  std::printf(
      "stale-lock storm: %d rounds x %d processes, acquisitions %lld, overlaps %lld, "
      "busy %lld\n",
      kRounds, kWorkers, static_cast<long long>(guarded.acquisitions),
      static_cast<long long>(guarded.overlaps), static_cast<long long>(guarded.busy));
  EXPECT_EQ(guarded.overlaps, 0);
  // One attempt each: the first to break the lock wins the round; a late one may follow it.
  EXPECT_GE(guarded.acquisitions, kRounds);
  EXPECT_EQ(guarded.acquisitions + guarded.busy, kRounds * kWorkers);

  // The same storm without the guard shows what the oracle is there to catch; how often the
  // race is hit depends on the machine, so it is reported, not asserted.
  const StormFigures unguarded = run_stale_storm(kRounds, true);
  std::printf(
      "stale-lock storm without the guard (earlier shells): acquisitions %lld, "
      "overlaps %lld\n",
      static_cast<long long>(unguarded.acquisitions), static_cast<long long>(unguarded.overlaps));
}

// One killed holder whose lock is left to age by itself: it is taken over when it turns 20 s
// old, not before. The lock is written 18 s in the past to keep the wait short.
TEST(DeviceLockStress, KilledHolderIsTakenOverAtTwentySeconds) {
  TestDir dir;
  const auto lock_path = dir.path() / kDeviceLockFileName;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    auto lock = acquire_device_lock(dir.path(), seconds(1));
    const char ready = lock ? 'y' : 'n';
    (void)::write(pipe_fds[1], &ready, 1);
    ::pause();
    ::_exit(0);
  }
  char ready = 0;
  ASSERT_EQ(::read(pipe_fds[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'y');
  ::kill(holder, SIGKILL);
  int status = 0;
  ::waitpid(holder, &status, 0);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);

  set_last_write(lock_path, -seconds(18));
  auto written = platform::file_info(lock_path);
  ASSERT_TRUE(written);
  auto lock = acquire_device_lock(dir.path(), seconds(10));
  ASSERT_TRUE(lock);
  const double age_at_takeover = (platform::system_time_now() - written->last_write_ticks) / 1e7;
  std::printf("natural takeover: lock taken over %.3f s after its holder wrote it\n",
              age_at_takeover);
  EXPECT_GT(age_at_takeover, 20.0);
  EXPECT_LT(age_at_takeover, 21.0);
}

}  // namespace
}  // namespace velka::signin
