// The keys typed ahead: at most 15 key presses, as the PC's keyboard buffer
// held; a press into a full queue is dropped whole. Every window backend
// queues its keyboard here, so the bound is the same everywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace platform {

class KeyQueue {
 public:
  static constexpr size_t CAPACITY = 15;

  // One press: one byte, or 0 and a scan code. False when the queue is full.
  bool push(const std::vector<uint8_t>& press) {
    if (press.empty())
      return true;
    if (presses_.size() >= CAPACITY)
      return false;
    presses_.push_back(press);
    return true;
  }
  bool empty() const { return presses_.empty(); }
  size_t presses() const { return presses_.size(); }
  // The next byte; the queue must not be empty.
  uint8_t pop() {
    std::vector<uint8_t>& front = presses_.front();
    const uint8_t byte = front[taken_++];
    if (taken_ == front.size()) {
      presses_.pop_front();
      taken_ = 0;
    }
    return byte;
  }

 private:
  std::deque<std::vector<uint8_t>> presses_;
  size_t taken_ = 0;  // bytes of the front press already read
};

}  // namespace platform
