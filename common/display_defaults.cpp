// The display-defaults dialog. The three programs run the same pass; what
// differs (layout, texts, messages, the extra options, when ZUZO.SHU is
// written) stands in one table per program.
#include "common/display_defaults.h"

#include <string>
#include <vector>

#include "common/entry_fields.h"
#include "common/lesson_file.h"
#include "common/lesson_name_entry.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/graphics.h"
#include "platform/timer.h"

namespace common {

namespace {

struct TextAt {
  int x = 0;
  int y = 0;
  const char* text = nullptr;  // nullptr: the program has no such line
};

// A sub-question: its texts, the digits it accepts and the complaint for others.
struct Question {
  std::vector<TextAt> texts;
  // Each digit listed here needs a slot in the table its answer indexes, as "1234" has in
  // STROKE_DELAYS[1] to [4].
  const char* digits = "";
  const char* complaint = "";
};

// The horizontal rule under the menu.
struct Rule {
  int x1;
  int y;
  int x2;
};

// What one program shows and accepts. A TextAt left out keeps its null text and is not drawn,
// while letters and menuComplaint have no default and must be given. The designated initializers
// of the tables have to follow the member order used here.
struct DialogTable {
  bool topBand = false;
  TextAt colourLine = {};
  TextAt lineLine = {};
  TextAt soundLine = {};
  TextAt timingLine = {};
  TextAt fileLine = {};
  int fileValueX = 0;
  TextAt fileNote = {};
  TextAt lessonLine = {};
  int lessonValueX = 0;
  TextAt lessonNote = {};
  TextAt quitLine = {};
  Rule rule = {};
  const char* letters;
  const char* menuComplaint;
  Question colour = {};
  Question line = {};
  Question sound = {};
  Question timing = {};
  Question file = {};
  // MELDOR derives characterForm from characterFile whenever it shows the F line.
  bool formFromFile = false;
  // TIBREN keeps the changes in memory and writes them all when the user leaves.
  bool saveOnlyAtQuit = false;
  // How a ZUZO.SHU that cannot be created is reported: a message, or two lines
  // on a cleared screen for 2500 ms.
  const char* failureMessage = nullptr;
  TextAt failureLines[2] = {};
};

constexpr int VALUE_X = 130;
// Leaves 140 pixels after VALUE_X for the 17 characters of "WHITE LETTERS ON ".
constexpr int BACKGROUND_X = 270;
constexpr int FAILURE_PAUSE_MS = 2500;

struct ColourChoice {
  int16_t letterColour;
  int16_t backgroundColour;
};
// Indexed by the digit typed; slot 0 unused.
constexpr ColourChoice COLOUR_CHOICES[6] = {{0, 0}, {1, 4}, {1, 1}, {0, 4}, {0, 1}, {0, 0}};
// Indexed by the digit typed, slot 0 unused: 2 gives 500. speedName must know each value offered
// here, or the menu shows no speed for it.
constexpr int16_t STROKE_DELAYS[5] = {0, 1000, 500, 100, 0};

struct FileChoice {
  char form;
  const char* file;
};
// Indexed by the digit typed, slot 0 unused. Choice 3 sets form B but names SHORT.FRM, so code
// that goes by characterFile alone, such as FENDU's look-up, works on the short file.
constexpr FileChoice FILE_CHOICES[4] = {
    {' ', ""}, {'S', "SHORT.FRM "}, {'L', "LONG.FRM "}, {'B', "SHORT.FRM "}};

// The text lists must stay above the tables that copy them, since objects at namespace scope in
// one file are initialized in the order of their definitions.
const std::vector<TextAt> TIBREN_COLOUR = {
    {20, 110, "Do you want:"},     {10, 125, "1   WHITE ON RED"},  {10, 135, "2   WHITE ON BLUE"},
    {10, 145, "3   GOLD  ON RED"}, {10, 155, "4   GOLD  ON BLUE"}, {10, 165, "5   GOLD  ON BLACK"}};
const std::vector<TextAt> TIBREN_LINE = {{10, 110, "1   WIDE LINES"},
                                         {10, 120, "2   NARROW LINES"}};
const std::vector<TextAt> TIBREN_SOUND = {
    {20, 110, "Do you want the sound:"}, {10, 125, "1   ON"}, {10, 135, "2   OFF"}};
const std::vector<TextAt> TIBREN_TIMING = {{20, 110, "How long should the computer"},
                                           {20, 120, "    take to draw a character?"},
                                           {10, 135, "1    SLOW SPEED"},
                                           {10, 145, "2    NORMAL SPEED"},
                                           {10, 155, "3    FAST SPEED"},
                                           {10, 165, "4    NO DELAY"}};

// Shared by MELDOR and FENDU, whose menus both end with a rule at y 90; the questions start at
// 100, just below it.
const std::vector<TextAt> EDITOR_COLOUR = {{20, 100, "Do you want:  1  WHITE ON RED"},
                                           {124, 110, " 2  WHITE ON BLUE"},
                                           {124, 120, " 3  GOLD  ON RED"},
                                           {124, 130, " 4  GOLD  ON BLUE"},
                                           {124, 140, " 5  GOLD  ON BLACK"}};
const std::vector<TextAt> EDITOR_LINE = {{20, 100, "1    WIDE LINES"},
                                         {20, 110, "2    NARROW LINES"}};
const std::vector<TextAt> EDITOR_SOUND = {{20, 100, "Do you want the sound: 1  ON"},
                                          {196, 110, " 2  OFF"}};
const std::vector<TextAt> EDITOR_TIMING = {{20, 100, "How long should the computer"},
                                           {20, 110, "    take to draw a character?"},
                                           {60, 130, "1    SLOW SPEED"},
                                           {60, 140, "2    NORMAL SPEED"},
                                           {60, 150, "3    FAST SPEED"},
                                           {60, 160, "4    NO DELAY"}};

// Without a file or lesson line, F and N are missing from letters too, and the file question stays
// empty. The rule stands at y 100, which is why TIBREN's questions start at 110.
const DialogTable TIBREN_TABLE = {
    .topBand = true,
    .colourLine = {10, 40, "C   Color"},
    .lineLine = {10, 50, "L   Line  "},
    .soundLine = {10, 60, "S   Sound "},
    .timingLine = {10, 70, "T   Timing"},
    .quitLine = {10, 90, "Q   Quit "},
    .rule = {10, 100, 310},
    .letters = "CLSTQ",
    .menuComplaint = "  Must be C L S T or Q ",
    .colour = {TIBREN_COLOUR, "12345", "    Must be 1 thru 5   "},
    .line = {TIBREN_LINE, "12", "  Must be  1 or 2  "},
    .sound = {TIBREN_SOUND, "12", "   Must be  1 or 2  "},
    .timing = {TIBREN_TIMING, "1234", "  Must be  1 thru 4  "},
    .saveOnlyAtQuit = true,
    .failureMessage = "Disk problems writing file ",
};

// The file question takes 1 or 2, so form B of FILE_CHOICES cannot be chosen here. failureMessage
// stays null, which selects the two failureLines.
const DialogTable MELDOR_TABLE = {
    .colourLine = {0, 10, "C     Color"},
    .lineLine = {0, 20, "L     Line  "},
    .soundLine = {0, 30, "S     Sound "},
    .timingLine = {0, 40, "T     Timing"},
    .fileLine = {0, 50, "F     File of characters"},
    .fileValueX = 204,
    .lessonLine = {0, 58, "N     New Lesson File"},
    .lessonValueX = 180,
    .lessonNote = {56, 68, "current drive and directory"},
    .quitLine = {0, 80, "Q     Quit"},
    .rule = {0, 90, 310},
    .letters = "CLSTFQN",
    .menuComplaint = " not C, L, S, T, F, Q, or N",
    .colour = {EDITOR_COLOUR, "12345", "not 1..5"},
    .line = {EDITOR_LINE, "12", "not 1 or 2"},
    .sound = {EDITOR_SOUND, "12", " not 1 or 2"},
    .timing = {EDITOR_TIMING, "1234", " not 1..4"},
    .file = {{{20, 100, "From which file are these characters"},
              {60, 110, "going to be displayed?"},
              {60, 130, "1   SHORT.FRM "},
              {60, 140, "2   LONG.FRM "}},
             "12",
             "not 1 or 2"},
    .formFromFile = true,
    .failureLines = {{90, 100, " could not write new "}, {90, 110, "ZUZO.SHU param file"}},
};

// Has no lesson line and so no N. Digit 3 of its file question is the one way in this dialog to
// set form B.
const DialogTable FENDU_TABLE = {
    .colourLine = {0, 10, "C     Color"},
    .lineLine = {0, 20, "L     Line  "},
    .soundLine = {0, 30, "S     Sound "},
    .timingLine = {0, 40, "T     Timing"},
    .fileLine = {0, 50, "F     File "},
    .fileValueX = 130,
    .fileNote = {56, 60, "Current drive and directory"},
    .quitLine = {0, 80, "Q          Quit?"},
    .rule = {0, 90, 310},
    .letters = "CLSTFQ",
    .menuComplaint = " Only C L S T F Q are valid ",
    .colour = {EDITOR_COLOUR, "12345", " Only 1 2 3 4 or 5 are valid  "},
    .line = {EDITOR_LINE, "12", "   Only  1 or 2  are valid    "},
    .sound = {EDITOR_SOUND, "12", "   Only  1 or 2  are valid    "},
    .timing = {EDITOR_TIMING, "1234", "  Only  1 2 3 or 4 are valid  "},
    .file = {{{20, 100, "To which file are these characters"},
              {60, 110, "going to be added?"},
              {60, 130, "1   SHORT.FRM "},
              {60, 140, "2   LONG.FRM "},
              {60, 150, "3   BOTH SHORT.FRM AND LONG.FRM"}},
             "123",
             "   Only  1 2 or 3  are valid  "},
    .failureLines = {{90, 100, "could not write new"}, {90, 110, "ZUZO.SHU param file"}},
};

void drawText(const TextAt& item) {
  if (item.text != nullptr)
    platform::outTextXY(item.x, item.y, item.text);
}

// A value on its option's line; an empty value (a foreign setting) draws nothing.
void drawValue(int x, int y, const std::string& value) {
  if (!value.empty())
    platform::outTextXY(x, y, value);
}

// Must cover the backgrounds of COLOUR_CHOICES; any other value gives an empty name, which
// drawValue leaves out.
std::string backgroundName(int16_t colour) {
  switch (colour) {
    case 4:
      return "RED";
    case 1:
      return "BLUE";
    case 0:
      return "BLACK";
  }
  return "";
}

std::string speedName(int16_t delay) {
  switch (delay) {
    case 1000:
      return "SLOW";
    case 500:
      return "NORMAL";
    case 100:
      return "FAST";
    case 0:
      return "NO DELAY";
  }
  return "";
}

std::string formName(char form) {
  switch (form) {
    case 'S':
      return "SHORT.FRM";
    case 'L':
      return "LONG.FRM";
    case 'B':
      return "SHORT.FRM & LONG.FRM";
  }
  return "";
}

// TIBREN's band of fifteen motifs in a frame across the top of the screen.
void drawTopBand() {
  platform::drawLine(10, 0, 310, 0);
  platform::drawLine(10, 24, 310, 24);
  platform::drawLine(10, 0, 10, 24);
  // Fifteen motifs, each 20 wide, fill the frame from x 10 to 310. For k = 14, a is 290 and e is
  // 310; e is also the a of the next motif, so neighbours share a side.
  for (int k = 0; k < 15; ++k) {
    const int a = 10 + 20 * k, b = a + 5, c = a + 10, d = a + 15, e = a + 20;
    // Each motif is a six-sided figure from a to e with a smaller one from b to d inside it.
    platform::drawLine(a, 6, a, 18);
    platform::drawLine(a, 6, c, 0);
    platform::drawLine(a, 18, c, 24);
    platform::drawLine(b, 9, b, 15);
    platform::drawLine(b, 9, c, 6);
    platform::drawLine(b, 15, c, 18);
    platform::drawLine(c, 0, e, 6);
    platform::drawLine(c, 24, e, 18);
    platform::drawLine(c, 6, d, 9);
    platform::drawLine(c, 18, d, 15);
    platform::drawLine(d, 9, d, 15);
    platform::drawLine(e, 6, e, 18);
  }
  platform::drawLine(310, 0, 310, 24);
}

// Draws the menu with the present values. The settings are not const because the formFromFile
// branch may correct the form and the file name while drawing.
void drawMenu(const DialogTable& table, SettingsRecord& settings) {
  drawText(table.colourLine);
  // Any colour but 1 shows as gold, and in the same way any width but W as narrow and any sound
  // value but 1 as off, so these lines are never left without a value.
  drawValue(VALUE_X, table.colourLine.y,
            settings.letterColour == 1 ? "WHITE LETTERS ON " : "GOLD  LETTERS ON ");
  drawValue(BACKGROUND_X, table.colourLine.y, backgroundName(settings.backgroundColour));
  drawText(table.lineLine);
  drawValue(VALUE_X, table.lineLine.y, settings.lineWidth == 'W' ? "WIDE" : "NARROW");
  drawText(table.soundLine);
  drawValue(VALUE_X, table.soundLine.y, settings.soundOn == 1 ? "ON" : "OFF");
  drawText(table.timingLine);
  drawValue(VALUE_X, table.timingLine.y, speedName(settings.strokeDelay));
  if (table.fileLine.text != nullptr) {
    if (table.formFromFile) {
      // The length is tested first, so an empty name yields a blank and takes the fallback below.
      const char first = settings.characterFile.length > 0 ? settings.characterFile.at(1) : ' ';
      // LONG.FRM gives L and stays, while a name starting with X ends as form S with SHORT.FRM.
      // Form B with the file SHORT.FRM, as FENDU's choice 3 sets it, turns into form S.
      settings.characterForm = first;
      if (first != 'S' && first != 'L') {
        settings.characterForm = 'S';
        settings.characterFile.assign("SHORT.FRM      ");
      }
    }
    drawText(table.fileLine);
    drawValue(table.fileValueX, table.fileLine.y, formName(settings.characterForm));
    drawText(table.fileNote);
  }
  if (table.lessonLine.text != nullptr) {
    drawText(table.lessonLine);
    drawValue(table.lessonValueX, table.lessonLine.y, settings.lessonFile.str());
    drawText(table.lessonNote);
  }
  drawText(table.quitLine);
  platform::drawLine(table.rule.x1, table.rule.y, table.rule.x2, table.rule.y);
}

// Shows a sub-question and returns the digit chosen (1..9), taken as typed.
int askDigit(Session& session, const Question& question) {
  for (const TextAt& item : question.texts) drawText(item);
  // Subtracting '0' turns the key '3' into 3. Callers use the result as an index without a further
  // check, so they depend on getting only keys from question.digits.
  return readMenuKey(session, question.digits, question.complaint, false) - '0';
}

void writeSettings(Session& session, const DialogTable& table) {
  if (saveSettings(session.settings) == platform::IO_OK)
    return;
  // The settings in memory keep the new values; the file keeps its old ones.
  if (table.failureMessage != nullptr) {
    showMessage(session, table.failureMessage);
    return;
  }
  platform::clearDevice();
  drawText(table.failureLines[0]);
  drawText(table.failureLines[1]);
  // Holds the two lines on the screen, because the next pass clears it at once.
  platform::delay_ms(FAILURE_PAUSE_MS);
}

}  // namespace

// Runs one pass: the menu, one letter, its sub-question if it has one, then saving and applying.
// Only Q sets state, so after another letter the caller's loop comes back and the redrawn menu
// shows the new value.
void changeDisplayDefaults(Session& session, DialogState& state) {
  const DialogTable& table = forProgram(session.program, TIBREN_TABLE, MELDOR_TABLE, FENDU_TABLE);
  SettingsRecord& settings = session.settings;

  platform::clearDevice();
  if (table.topBand)
    drawTopBand();
  drawMenu(table, settings);

  bool quit = false;
  switch (readMenuKey(session, table.letters, table.menuComplaint)) {
    case 'C': {
      // Digit 3 picks {0, 4}, which the menu shows as gold on red. Both colours are set from one
      // slot, so they always form an offered pair.
      const ColourChoice& choice = COLOUR_CHOICES[askDigit(session, table.colour)];
      settings.letterColour = choice.letterColour;
      settings.backgroundColour = choice.backgroundColour;
      break;
    }
    case 'L':
      settings.lineWidth = askDigit(session, table.line) == 1 ? 'W' : 'N';
      break;
    case 'S':
      settings.soundOn = askDigit(session, table.sound) == 1 ? 1 : 0;
      break;
    case 'T':
      settings.strokeDelay = STROKE_DELAYS[askDigit(session, table.timing)];
      break;
    case 'F': {
      const FileChoice& choice = FILE_CHOICES[askDigit(session, table.file)];
      // Form and name must change together, since the menu line shows the form while the file is
      // opened by its name.
      settings.characterForm = choice.form;
      settings.characterFile.assign(choice.file);
      break;
    }
    case 'N':
      // Only MELDOR's letters contain N, so the other two programs do not get here.
      enterLessonFileName(session);
      break;
    case 'Q':
      state = DialogState::done;
      quit = true;
      break;
  }

  // In TIBREN the passes before Q only apply their changes, and the Q pass writes them all at
  // once, even if nothing was changed. A failed write is reported but does not keep the dialog
  // open.
  if (table.saveOnlyAtQuit) {
    if (quit)
      writeSettings(session, table);
    applyDisplaySettings(settings);
    return;
  }
  // In the other two programs each earlier pass has saved and applied its own change, so Q has
  // nothing left to do.
  if (quit)
    return;
  writeSettings(session, table);
  // Runs even when the write failed, so that the display follows the settings in memory.
  applyDisplaySettings(settings);
}

}  // namespace common
