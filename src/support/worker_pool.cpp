#include "support/worker_pool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>
#include <thread>

namespace tamsket {
namespace {

/// Keeps a mistyped setting from using up the threads of the whole machine.
constexpr std::size_t kMaxWorkers = 1024;

std::size_t usable_processors() {
#ifdef __linux__
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    return static_cast<std::size_t>(CPU_COUNT(&allowed));
  }
#endif
  return std::max(std::thread::hardware_concurrency(), 1U);
}

/// What the variable `name` asks for, if it holds a whole number: that many threads if it is
/// positive, and otherwise the processors. A number too large to read is simply large.
std::optional<std::size_t> count_from_environment(const char* name) {
  const char* setting = std::getenv(name);
  if (setting == nullptr) return std::nullopt;
  std::string_view digits(setting);
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  std::size_t count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error == std::errc::invalid_argument || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  if (negative) return usable_processors();
  if (error == std::errc::result_out_of_range) return kMaxWorkers;
  return count > 0 ? count : usable_processors();
}

std::size_t requested_workers() {
  for (const char* name : {"TAMSKET_NUM_THREADS", "OMP_NUM_THREADS"}) {
    if (const auto count = count_from_environment(name)) return *count;
  }
  return usable_processors();
}

/// The C++ runtime allocates a thread's record of exceptions when it is first used, and ends the
/// process if it cannot. So that must not be left until a job reports that memory has run out.
void prepare_to_throw() { static_cast<void>(std::current_exception()); }

/// One call of `parallel_for`: the chunks still to be taken, and the lowest failure so far.
class Loop {
 public:
  Loop(std::size_t count, std::size_t chunk_size, const std::function<void(Chunk)>& job)
      : count_(count),
        chunk_size_(chunk_size),
        n_chunks_(count == 0 ? 0 : (count - 1) / chunk_size + 1),
        job_(job) {}

  std::size_t n_chunks() const { return n_chunks_; }

  /// Takes and runs chunks until none is left.
  void work() noexcept {
    for (std::size_t chunk = next_chunk_++; chunk < n_chunks_; chunk = next_chunk_++) {
      const std::size_t begin = chunk * chunk_size_;
      try {
        job_({begin, begin + std::min(chunk_size_, count_ - begin)});
      } catch (...) {
        record_failure(chunk);
      }
    }
  }

  /// Requires that every worker has left `work`.
  void rethrow_failure() const {
    if (failure_) std::rethrow_exception(failure_);
  }

 private:
  void record_failure(std::size_t chunk) {
    // Every lower chunk has been taken already, so stopping here cannot hide a lower failure.
    next_chunk_ = n_chunks_;
    const std::lock_guard lock(failure_mutex_);
    if (failure_ && failed_chunk_ < chunk) return;
    failure_ = std::current_exception();
    failed_chunk_ = chunk;
  }

  const std::size_t count_;
  const std::size_t chunk_size_;
  const std::size_t n_chunks_;
  const std::function<void(Chunk)>& job_;
  std::atomic<std::size_t> next_chunk_ = 0;

  std::mutex failure_mutex_;
  std::exception_ptr failure_;
  std::size_t failed_chunk_ = 0;
};

/// Sleeping threads that join the calling thread in one loop at a time.
class Pool {
 public:
  /// Works through `loop`, with up to `n_threads` of the pool's threads beside it.
  void run(Loop& loop, std::size_t n_threads) {
    prepare_to_throw();
    const bool shared = open(loop, n_threads);
    loop.work();
    if (shared) close();
  }

 private:
  /// Offers `loop` to the threads, unless they are taken.
  bool open(Loop& loop, std::size_t n_threads) {
    std::unique_lock lock(mutex_);
    if (loop_ != nullptr) return false;
    loop_ = &loop;
    grow_to(n_threads);
    thread_prepared_.wait(lock, [this] { return n_prepared_ == n_threads_; });
    vacancies_ = std::min(n_threads, n_threads_);
    for (std::size_t i = 0; i < vacancies_; ++i) vacancy_opened_.notify_one();
    return true;
  }

  /// Waits for the threads that joined the loop, but not for those still waking up.
  void close() {
    std::unique_lock lock(mutex_);
    vacancies_ = 0;
    all_left_.wait(lock, [this] { return n_working_ == 0; });
    loop_ = nullptr;
  }

  void grow_to(std::size_t n_threads) {
    try {
      for (; n_threads_ < n_threads; ++n_threads_) std::thread([this] { serve(); }).detach();
    } catch (const std::exception&) {
      return;  // The system has no more threads to give, and the loop can do with fewer.
    }
  }

  [[noreturn]] void serve() {
    prepare_to_throw();
    std::unique_lock lock(mutex_);
    ++n_prepared_;
    thread_prepared_.notify_one();
    while (true) {
      vacancy_opened_.wait(lock, [this] { return vacancies_ > 0; });
      --vacancies_;
      Loop& loop = *loop_;
      ++n_working_;
      lock.unlock();
      loop.work();
      lock.lock();
      if (--n_working_ == 0) all_left_.notify_one();
    }
  }

  std::mutex mutex_;
  std::condition_variable thread_prepared_;
  std::condition_variable vacancy_opened_;
  std::condition_variable all_left_;
  Loop* loop_ = nullptr;
  std::size_t n_threads_ = 0;
  std::size_t n_prepared_ = 0;
  std::size_t vacancies_ = 0;
  std::size_t n_working_ = 0;
};

/// The pool is never destroyed, since its threads sleep in it until the process ends. A forked
/// child inherits none of those threads, and perhaps a locked mutex, so it builds a new pool over
/// the old one.
Pool& process_pool() {
  static Pool* const pool = [] {
    auto* created = new Pool;
    pthread_atfork(nullptr, nullptr, [] { new (&process_pool()) Pool; });
    return created;
  }();
  return *pool;
}

}  // namespace

std::size_t worker_count() {
  static const std::size_t count = std::min(requested_workers(), kMaxWorkers);
  return count;
}

void parallel_for(std::size_t count, std::size_t chunk_size,
                  const std::function<void(Chunk)>& job) {
  Loop loop(count, chunk_size, job);
  const std::size_t n_workers = std::min(worker_count(), loop.n_chunks());
  if (n_workers > 1) {
    process_pool().run(loop, n_workers - 1);
  } else {
    loop.work();
  }
  loop.rethrow_failure();
}

}  // namespace tamsket
