// The title screen each program shows at start, the information screen of its
// menu, and their decorations.
#include "common/title_screens.h"

#include <string>
#include <vector>

#include "common/entry_fields.h"
#include "common/settings.h"
#include "platform/graphics.h"
#include "platform/speaker.h"
#include "platform/timer.h"

namespace common {

namespace {

struct Segment {
  int x1, y1, x2, y2;
};

// TIBREN's emblem: the two characters of "Chinese (language)", one stroke per
// step in their writing order. The first has a box and a central stroke, the
// second a dot, a bar and two crossing sweeps.
const std::vector<Segment> EMBLEM_STEPS[8] = {
    {{110, 72, 110, 92}},                       // first character: left side of the box
    {{110, 72, 138, 72}, {138, 72, 138, 92}},   // top and right side, one stroke
    {{110, 92, 138, 92}},                       // bottom
    {{124, 63, 124, 107}},                      // the stroke through the middle
    {{161, 63, 166, 68}},                       // second character: the dot
    {{147, 73, 181, 73}},                       // the bar
    {{174, 75, 164, 91}, {164, 91, 147, 107}},  // the sweep down to the left
    {{152, 76, 165, 93}, {165, 93, 173, 101}, {173, 101, 181, 105}},  // and to the right
};
constexpr int STEP_PAUSE_MS = 500;
constexpr int CHARACTER_PAUSE_MS = 1000;

struct Note {
  int frequency;
  int length;
};

constexpr Note TITLE_TUNE[32] = {
    {392, 540},  {330, 272},  {392, 272}, {330, 540}, {392, 540}, {523, 808}, {440, 272},
    {392, 1080},  // first phrase
    {392, 540},  {440, 272},  {523, 272}, {330, 272}, {392, 272}, {330, 272}, {294, 808},
    {220, 272},  {262, 1080},  // second phrase
    {392, 540},  {330, 272},  {392, 272}, {330, 540}, {392, 540}, {523, 808}, {440, 272},
    {392, 1080},  // the first again
    {392, 272},  {392, 272},  {440, 272}, {523, 272}, {330, 540}, {294, 540}, {262, 2360},
};

// One fret entry (r, a, b): the horizontal segment in row r from column a to
// column b, and its reflection in the diagonal, the vertical one in column r.
struct Fret {
  int r, a, b;
};
constexpr Fret FRETS[10] = {{0, 0, 2}, {0, 4, 6}, {1, 1, 3}, {1, 5, 6}, {2, 0, 4},
                            {3, 1, 4}, {4, 0, 2}, {4, 3, 4}, {5, 1, 2}, {6, 0, 1}};
constexpr int FRET_UNIT = 6;

struct InformationText {
  const char* title;
  const char* introduction;
  std::vector<const char*> description;
};

const InformationText TIBREN_INFORMATION = {
    "            T I B R E N ",
    "     TIBREN is a Chinese flash card",
    {"     program. With it students can     ", "test themselves.  First you select what",
     "form of Chinese  Characters (Long form,", "Short form); then  you  select  what is",
     "given and  what  you  want to practice:", "English meaning, Chinese characters, or",
     "Chinese sound.  You can also study the ", "type of  romanization you perfer. This ",
     "new version offers some Cantonese, Yale", "Wade-Giles, and PinYin romanization and",
     "lesson and character making programs"}};

const InformationText MELDOR_INFORMATION = {
    "            M E L D O R ",
    "The lesson editor MELDOR",
    {"creates and modifies a file of screens ", "that could show Chinese characters and/",
     "or English meanings and/or sounds. This", "file will be used along with character ",
     "files by TIBREN.   Information about   ", "how to use this program comes in the   ",
     "TIBREN.DOC file."}};

const InformationText FENDU_INFORMATION = {
    "            F E N D U ",
    "The character editor FENDU",
    {"creates and modifies two Chinese       ", "character data bases SHORT.FRM and     ",
     "LONG.FRM.  These are used by two other ", "programs: TIBREN and MELDOR.           ",
     "    Information about how to use this  ", "program comes in the TIBREN.DOC file. "}};

void drawRectangle(int x1, int y1, int x2, int y2) {
  platform::drawLine(x1, y1, x2, y1);
  platform::drawLine(x2, y1, x2, y2);
  platform::drawLine(x2, y2, x1, y2);
  platform::drawLine(x1, y2, x1, y1);
}

void drawEmblem() {
  for (int step = 0; step < 8; ++step) {
    for (const Segment& s : EMBLEM_STEPS[step]) platform::drawLine(s.x1, s.y1, s.x2, s.y2);
    if (step == 3) {
      platform::delay_ms(CHARACTER_PAUSE_MS);
    } else if (step < 7) {
      platform::delay_ms(STEP_PAUSE_MS);
    }
  }
}

}  // namespace

std::vector<EmblemLine> emblemLines() {
  std::vector<EmblemLine> lines;
  for (const std::vector<Segment>& step : EMBLEM_STEPS) {
    for (const Segment& s : step) lines.push_back({s.x1, s.y1, s.x2, s.y2});
  }
  return lines;
}

namespace {

// The right ornament is the left one with x replaced by 319 - x; each mirrored
// segment is drawn from its other end, so it still runs left to right.
void drawOrnamentSegment(int x1, int y1, int x2, int y2, bool mirrored) {
  if (mirrored) {
    platform::drawLine(319 - x2, y2, 319 - x1, y1);
  } else {
    platform::drawLine(x1, y1, x2, y2);
  }
}

void drawOrnament(bool mirrored) {
  for (const Fret& f : FRETS) {
    drawOrnamentSegment(FRET_UNIT * f.a, FRET_UNIT * f.r, FRET_UNIT * f.b, FRET_UNIT * f.r,
                        mirrored);
    drawOrnamentSegment(FRET_UNIT * f.r, FRET_UNIT * f.a, FRET_UNIT * f.r, FRET_UNIT * f.b,
                        mirrored);
  }
}

}  // namespace

void drawTitleBorder() {
  platform::drawLine(3, 3, 3, 100);
  platform::drawLine(3, 3, 307, 3);
  platform::drawLine(307, 3, 307, 100);
  for (int k = 0; k <= 5; ++k) {
    const int x = 11 + 56 * k;
    drawRectangle(x, 11, x + 8, 43);
  }
  for (int k = 0; k <= 4; ++k) {
    const int x = 27 + 56 * k;
    drawRectangle(x, 11, x + 32, 43);
    platform::drawLine(x + 16, 11, x + 32, 27);
    platform::drawLine(x + 32, 27, x + 16, 43);
    platform::drawLine(x + 16, 43, x, 27);
    platform::drawLine(x, 27, x + 16, 11);
  }
}

void drawCornerOrnaments() {
  drawOrnament(false);
  drawOrnament(true);
}

void playNote(int frequency_hz, int length_ms) {
  platform::sound(frequency_hz);
  platform::delay_ms(length_ms);
  platform::noSound();
}

void playTitleTune() {
  for (const Note& note : TITLE_TUNE) playNote(note.frequency, note.length);
}

void showTitleScreen(Session& session) {
  platform::clearDevice();
  drawTitleBorder();
  if (session.program == ProgramId::tibren) {
    drawEmblem();
    platform::outTextXY(80, 130, "T I B R E N:");
    platform::outTextXY(80, 140, "Chinese Flash Cards");
    platform::outTextXY(80, 150, "Version 1.1");
    if (session.settings.soundOn != 0)
      playTitleTune();
    platform::outTextXY(80, 170, "Press any key");
  } else {
    platform::outTextXY(110, 90,
                        session.program == ProgramId::meldor ? "M E L D O R" : "F E N   D U");
    platform::outTextXY(110, 100, "Version 1.1");
    platform::outTextXY(170, 170, "Press any key");
  }
  pressAnyKey();
}

void showInformationScreen(Session& session) {
  const InformationText& info =
      forProgram(session.program, TIBREN_INFORMATION, MELDOR_INFORMATION, FENDU_INFORMATION);
  platform::clearDevice();
  if (session.program == ProgramId::tibren)
    drawCornerOrnaments();
  platform::outTextXY(0, 0, info.title);
  platform::outTextXY(0, 20, info.introduction);
  int y = 30;
  for (const char* line : info.description) {
    platform::outTextXY(0, y, line);
    y += 10;
  }
  platform::outTextXY(0, 190, "                         Press any key");
  pressAnyKey();
}

}  // namespace common
