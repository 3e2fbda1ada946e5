// Work on a large review log in a few pieces at once, where there are threads
// (not in a browser build without them): the pieces' count and the runner.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#if !defined(__EMSCRIPTEN__) || defined(__EMSCRIPTEN_PTHREADS__)
#define SIDE_BY_SIDE_THREADS 1
#include <thread>
#else
#define SIDE_BY_SIDE_THREADS 0
#endif

namespace common {

// Below this many bytes (or lines times a hundred) one piece does it faster.
constexpr size_t PIECE_BYTES = 4 << 20;
constexpr unsigned MOST_PIECES = 4;

// How many pieces work of `bytes` is worth: 1 without threads.
inline size_t piecesFor(size_t bytes) {
#if SIDE_BY_SIDE_THREADS
  const unsigned threads = std::min(MOST_PIECES, std::max(1u, std::thread::hardware_concurrency()));
  return std::min<size_t>(threads, bytes / PIECE_BYTES + 1);
#else
  (void)bytes;
  return 1;
#endif
}

// work(0) .. work(count - 1), side by side where there are threads.
template <typename Work>
void sideBySide(size_t count, const Work& work) {
#if SIDE_BY_SIDE_THREADS
  std::vector<std::thread> workers;
  for (size_t i = 1; i < count; ++i) workers.emplace_back([&, i] { work(i); });
  work(0);
  for (std::thread& worker : workers) worker.join();
#else
  for (size_t i = 0; i < count; ++i) work(i);
#endif
}

}  // namespace common
