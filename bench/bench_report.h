// What every benchmark tool prints: one result line per measure, which
// bench/run gathers into the table, plus small statistics over repeated runs.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

// A result line: ROW|item|measure|figure|target|verdict. The verdict is
// "pass", "miss" or "-" for a figure that has no target of its own.
inline void row(const std::string& item, const std::string& measure, const std::string& figure,
                const std::string& target, const std::string& verdict) {
  std::printf("ROW|%s|%s|%s|%s|%s\n", item.c_str(), measure.c_str(), figure.c_str(), target.c_str(),
              verdict.c_str());
  std::fflush(stdout);
}

inline std::string verdict(bool met) {
  return met ? "pass" : "miss";
}

inline std::string format(const char* pattern, double value) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, value);
  return text;
}

inline double median(std::vector<double> values) {
  if (values.empty())
    return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

inline double maximum(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

// "median 1.23 ms (max 2.34, n 7)"
inline std::string medianAndMax(const std::vector<double>& values, const char* unit,
                                const char* pattern = "%.2f") {
  return "median " + format(pattern, median(values)) + " " + unit + " (max " +
         format(pattern, maximum(values)) + ", n " + std::to_string(values.size()) + ")";
}

}  // namespace bench
