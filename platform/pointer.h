// The pointer: a mouse, a finger or a pen, in the 320 x 200 screen's own
// coordinates whatever the window's size, scaling or bars. Only a program that
// asks for it sees it: readKey() passes pointer input over, so a program that
// never asks behaves as it did with the keyboard alone.
#pragma once

#include <cstdint>
#include <span>

namespace platform {

enum class PointerAction : uint8_t { down, move, up };

struct PointerEvent {
  PointerAction action = PointerAction::down;
  int x = 0, y = 0;  // 0..319, 0..199
};

// One key or one pointer event, as the program takes them, in the order they came.
struct Input {
  bool isPointer = false;
  uint8_t key = 0;  // when !isPointer
  PointerEvent pointer;
};

// Waits for the next key or pointer event. A move comes only while the
// pointer is down; a press comes only inside the picture, and the moves and
// the release after it are held to the screen's edges.
Input readInput();

// A place on the screen that stands for a key: x1..x2, y1..y2, inclusive.
struct TapArea {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint8_t key = 0;
};

// Waits for the next key, as readKey() does; a tap (pressed and released
// inside the same area) gives that area's key instead. Other pointer input
// is passed over.
uint8_t readKey(std::span<const TapArea> taps);

// Whether (x, y) lies in the area.
constexpr bool inArea(const TapArea& area, int x, int y) {
  return x >= area.x1 && x <= area.x2 && y >= area.y1 && y <= area.y2;
}

}  // namespace platform
