// The CGA screen: 320 x 200 pixels of value 0..3, drawn with a small set of
// operations after the graphics library the suite was written for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/screen_size.h"

namespace platform {

// A rectangle of pixel values taken from the screen.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // row-major, values 0..3
};

enum class PutOp { copy, andPut, notPut };

// Opens the graphics screen (the window, or the in-memory screen when headless).
// Returns 0 on success, a negative result code otherwise; `message` then says why.
int openGraphics(std::string& message);
void closeGraphics();

// Mode 0 or 1: CGA colour set 0 (pixel 3 yellow) or 1 (pixel 3 white). The switch
// clears the screen and resets the drawing state: full-screen viewport with
// clipping, colour 3, solid thin lines, current position (0,0).
void setGraphicsMode(int mode);
int graphicsMode();
void setBackgroundColour(int cgaColour);  // CGA colour number 0..15
int backgroundColour();
void setLineThickness(int width);  // 1 or 3
int lineThickness();
void setViewport(int x1, int y1, int x2, int y2, bool clip);
void clearDevice();  // clears the whole screen to pixel value 0, position (0,0)
void moveTo(int x, int y);
// Text in the 8 x 8 font, top-left at (x, y); only glyph pixels are drawn, in colour 3.
void outTextXY(int x, int y, const std::string& text);
// For a screen reader, where one listens (the page's region of the screen's
// texts): the words of a drawing at (x, y), such as a word's characters or
// its tone marks. Nothing is drawn and nothing traced; a backend without a
// screen reader takes none, and drawingsDescribed() says whether this one
// does, so that a program looks the words up only then.
bool drawingsDescribed();
void describeDrawing(int x, int y, const std::string& text);
void outText(const std::string& text);          // at the current position, which advances
void drawLine(int x1, int y1, int x2, int y2);  // current colour and thickness
unsigned imageSize(int x1, int y1, int x2, int y2);
void getImage(int x1, int y1, int x2, int y2, Image& image);
void putImage(int x, int y, const Image& image, PutOp op);

// Reading the screen back: for tests, snapshots and the window.
uint8_t getPixel(int x, int y);
const std::vector<uint8_t>& framebuffer();  // SCREEN_WIDTH * SCREEN_HEIGHT values
// The colour shown for a pixel value in the current mode and background, 0xRRGGBB.
uint32_t shownColour(uint8_t pixelValue);

}  // namespace platform
