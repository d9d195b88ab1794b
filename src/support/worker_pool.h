/// The one pool of worker threads in the process, reached through a parallel loop.
///
/// Threads start when a loop first needs them and sleep between loops. They are never joined, so
/// they cannot hold up the process's exit, and a forked child starts threads of its own.
#pragma once

#include <cstddef>
#include <functional>

namespace tamsket {

/// The most threads that share one loop, the calling thread included; at least 1.
///
/// Settled at the first call, by the environment variable TAMSKET_NUM_THREADS, or by
/// OMP_NUM_THREADS if that is missing or not a whole number: a positive number is the count, capped
/// at 1024, and 0 or a negative number asks for the processors that the process may use, as does
/// having neither.
std::size_t worker_count();

/// One piece of a parallel loop: the indices from `begin` up to, but not including, `end`.
struct Chunk {
  std::size_t begin;
  std::size_t end;
};

/// Cuts the indices below `count` into chunks of `chunk_size` (positive; the last may be shorter),
/// calls `job` once for each, and returns when all calls have ended.
///
/// The chunks go, in ascending order, to whichever worker is free. The calling thread is one of the
/// workers, and the only one if no thread can be started or the pool is busy with another loop.
///
/// If jobs throw, later chunks may be left out, and the caller gets the exception of the lowest
/// chunk that throws: the one that a plain loop would have given.
void parallel_for(std::size_t count, std::size_t chunk_size, const std::function<void(Chunk)>& job);

}  // namespace tamsket
