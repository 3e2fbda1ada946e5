// The pointer events a window backend has taken and the program not yet: a
// press counts only on the picture, its moves and release follow to the
// picture's edges, a move to the same screen pixel again adds nothing, and
// moves beyond MAX_EVENTS are dropped. One pointer at a time: a press while
// one is down is passed over. Every window backend queues its pointer here.
#pragma once

#include <cstddef>
#include <deque>

#include "platform/backend/screen_geometry.h"
#include "platform/pointer.h"

namespace platform {

class PointerQueue {
 public:
  static constexpr size_t MAX_EVENTS = 1024;

  // Takes one event at a point of the output; true when it was queued.
  bool take(PointerAction action, const ScreenPoint& at) {
    if (action == PointerAction::down) {
      if (!at.inside || pressed_)
        return false;
      pressed_ = true;
    } else if (!pressed_) {
      return false;
    } else if (action == PointerAction::up) {
      pressed_ = false;
    } else if (!events_.empty() && events_.back().action == PointerAction::move &&
               events_.back().x == at.x && events_.back().y == at.y) {
      return false;
    }
    if (events_.size() >= MAX_EVENTS && action == PointerAction::move)
      return false;
    events_.push_back({action, at.x, at.y});
    return true;
  }
  bool pressed() const { return pressed_; }
  bool empty() const { return events_.empty(); }
  // The next event; the queue must not be empty.
  PointerEvent pop() {
    const PointerEvent event = events_.front();
    events_.pop_front();
    return event;
  }

 private:
  std::deque<PointerEvent> events_;
  bool pressed_ = false;
};

}  // namespace platform
