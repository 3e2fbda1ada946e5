/*
 * Drives the free platform functions (keys, drawing, pauses, random numbers, console) against an
 * installed machine and checks what that machine recorded. A HeadlessMachine becomes the current
 * one when it is constructed and gives way when its scope ends; the tests with their own backend
 * call installMachine and uninstallMachine by hand. A program's end travels as a ProgramEnd
 * exception: tests that call a function directly catch it, while run turns it into an exit code
 * and a last trace event. Time is virtual, so pauses of many seconds cost nothing and deadlines
 * can be compared to the millisecond.
 */
#include "platform/backend/machine.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend/key_queue.h"
#include "platform/backends/headless/headless.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "platform/program_end.h"
#include "platform/random.h"
#include "platform/speaker.h"
#include "platform/timer.h"
#include "tests/support/temp_dir.h"

using platform::TraceKind;

namespace {

platform::HeadlessOptions options(std::string keys, std::optional<uint32_t> seed = {},
                                  std::string traceFile = "", std::string snapshotDir = "") {
  platform::HeadlessOptions result;
  result.keys = keys;
  result.seed = seed;
  result.traceFile = traceFile;
  result.snapshotDir = snapshotDir;
  return result;
}

// A file that cannot be opened gives an empty list, so a missing trace shows up as a failed
// comparison and not as a crash.
std::vector<std::string> readLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Decodes the PNGs this layer writes (a 2-bit palette, filter 0, zlib) and
// checks every checksum on the way. Returns 0xRRGGBB pixels.
uint32_t bigEndian(const std::vector<uint8_t>& bytes, size_t at) {
  // The bytes are widened before shifting, since a uint8_t would become a signed int and a high
  // byte shifted by 24 could overflow it. The caller must make sure that four bytes are there.
  return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
         bytes[at + 3];
}

// Walks the chunks after the 8-byte signature, gathers palette and packed data, then inflates and
// unpacks the rows. Width and height are set when the IHDR chunk is met, so callers start them at
// 0 to make a missing header visible.
std::vector<uint32_t> decodePng(const std::vector<uint8_t>& png, int& width, int& height) {
  const std::vector<uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  EXPECT_TRUE(png.size() > 8 && std::equal(signature.begin(), signature.end(), png.begin()));
  std::vector<uint8_t> packed;
  std::vector<uint32_t> palette;
  size_t at = 8;
  bool ended = false;
  // A chunk takes at least 12 bytes: 4 of length, 4 of type, 4 of checksum.
  while (at + 12 <= png.size() && !ended) {
    uint32_t length = bigEndian(png, at);
    std::string type(png.begin() + at + 4, png.begin() + at + 8);
    // The checksum covers type and data but not the length field, hence length + 4 bytes from at +
    // 4; the stored value follows the data.
    EXPECT_EQ(crc32(0, png.data() + at + 4, length + 4), bigEndian(png, at + 8 + length)) << type;
    if (type == "IHDR") {
      width = int(bigEndian(png, at + 8));
      height = int(bigEndian(png, at + 12));
      // The chunk's data starts at + 8: width and height take 8 bytes, then come bit depth and
      // colour type.
      EXPECT_EQ(png[at + 16], 2);  // bit depth
      EXPECT_EQ(png[at + 17], 3);  // palette
    } else if (type == "PLTE") {
      // Three bytes a colour: a length of 12 gives i = 0, 3, 6, 9, the four entries checked below.
      for (size_t i = 0; i + 2 < length; i += 3) {
        const uint8_t* c = png.data() + at + 8 + i;
        palette.push_back(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
      }
    } else if (type == "IDAT") {
      // PNG allows the data to be split over several IDAT chunks that form one zlib stream, so
      // they are joined first and inflated once.
      packed.insert(packed.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
    }
    ended = type == "IEND";
    at += 12 + length;
  }
  EXPECT_TRUE(ended);
  EXPECT_EQ(palette.size(), 4u);
  // Four pixels share a byte, rounded up, and a filter byte leads the row: 320 pixels give 323 / 4
  // + 1 = 81 bytes.
  const size_t rowBytes = (size_t(width) + 3) / 4 + 1;
  std::vector<uint8_t> raw(rowBytes * size_t(height));
  // Goes in as the buffer's capacity and comes back as the number of bytes inflated, so a stream
  // too short for the picture is caught two lines on.
  uLongf rawSize = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
  EXPECT_EQ(rawSize, raw.size());
  EXPECT_LT(packed.size(), raw.size() / 4) << "compressed";
  std::vector<uint32_t> pixels;
  // The palette is tested again here because a failed EXPECT does not stop the function, and a
  // 2-bit index may reach entry 3.
  for (int y = 0; y < height && palette.size() == 4; ++y) {
    const uint8_t* row = raw.data() + size_t(y) * rowBytes;
    // Filter 0 means the row's bytes stand as they are; another filter would first have to be
    // undone.
    EXPECT_EQ(row[0], 0);
    // The leftmost pixel sits in the highest bits: x = 5 is in row[2], shifted right by 4.
    for (int x = 0; x < width; ++x)
      pixels.push_back(palette[(row[1 + x / 4] >> (6 - 2 * (x % 4))) & 3]);
  }
  return pixels;
}

// Reduces the trace to its kinds, for tests where the order of events matters and not their
// values.
std::vector<std::string> eventNames(const platform::HeadlessMachine& machine) {
  std::vector<std::string> names;
  for (const auto& event : machine.events()) names.emplace_back(platform::traceKindName(event.ev));
  return names;
}

TEST(Keys, ScriptedKeysComeInOrderThenTheProgramEnds99) {
  platform::HeadlessMachine machine(options("a\\0H"));
  // Counted in bytes as readKey returns them: 'a', then 0 and 'H' for the one special key.
  EXPECT_EQ(machine.keysLeft(), 3u);
  EXPECT_EQ(platform::readKey(), 'a');
  // Added while 0 and 'H' are still unread; the new key must queue behind them.
  machine.addKeys("\\r");
  EXPECT_EQ(platform::readKey(), 0);
  EXPECT_EQ(platform::readKey(), 'H');
  EXPECT_EQ(platform::readKey(), 13);
  EXPECT_EQ(machine.keysLeft(), 0u);
  try {
    platform::readKey();
    FAIL() << "no key left must end the program";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 99);
  }
  // Five waits but four keys: the wait is traced before the key is looked for, so the read that
  // ends the program leaves a wait-key without a key.
  EXPECT_EQ(eventNames(machine),
            (std::vector<std::string>{"wait-key", "key", "wait-key", "key", "wait-key", "key",
                                      "wait-key", "key", "wait-key"}));
  EXPECT_EQ(machine.events()[3].value, 0);
  // An escape the script language does not know is refused with an exception, so a mistyped script
  // cannot pass as keys.
  EXPECT_THROW(machine.addKeys("\\y"), std::invalid_argument);
}

TEST(Keys, StandardInputFollowsTheScriptedKeys) {
  // Keeps the real standard input so that it can be put back for the tests that follow.
  int saved = dup(STDIN_FILENO);
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // The length is given outright because the second byte is a zero, which must arrive as a key
  // too.
  ASSERT_EQ(write(pipeEnds[1], "b\0", 2), 2);
  // With the write end closed the reader meets the end of input after two bytes; left open, the
  // third read would block.
  close(pipeEnds[1]);
  dup2(pipeEnds[0], STDIN_FILENO);
  close(pipeEnds[0]);
  {
    platform::HeadlessOptions fromStdin = options("a");
    fromStdin.keysStdin = true;
    platform::HeadlessMachine machine(fromStdin);
    EXPECT_EQ(platform::readKey(), 'a');
    EXPECT_EQ(platform::readKey(), 'b');
    EXPECT_EQ(platform::readKey(), 0);  // raw bytes, one a key
    try {
      platform::readKey();
      ADD_FAILURE() << "standard input at its end must end the program";
    } catch (const platform::ProgramEnd& end) {
      EXPECT_EQ(end.code, 99);
    }
  }
  dup2(saved, STDIN_FILENO);
  close(saved);
}

// Has no way out but the ProgramEnd thrown by readKey when the keys are used up; the int return
// type suits run.
int readForever() {
  for (;;) platform::readKey();
}

// Two keys make three waits, and a snapshot is taken at each wait, including the last one that
// gets no key. The drawing is done before run, which works because the machine is already current.
TEST(Run, OutOfKeysWritesEverySnapshotAndTheFinalOne) {
  testsupport::TempDir dir;
  platform::HeadlessMachine machine(options("xy", {}, "", "shots"));
  platform::setGraphicsMode(0);
  platform::setBackgroundColour(1);
  platform::outTextXY(0, 0, "A");
  EXPECT_EQ(machine.run(readForever), 99);
  EXPECT_TRUE(std::filesystem::exists("shots/0001.png"));
  EXPECT_TRUE(std::filesystem::exists("shots/0002.png"));
  EXPECT_TRUE(std::filesystem::exists("shots/0003.png"));
  EXPECT_FALSE(std::filesystem::exists("shots/0004.png"));
  ASSERT_TRUE(std::filesystem::exists("shots/final.png"));
  std::vector<std::string> snapshots;
  for (const auto& event : machine.events()) {
    if (event.ev == TraceKind::waitKey)
      snapshots.push_back(event.s);
  }
  EXPECT_EQ(snapshots, (std::vector<std::string>{"0001.png", "0002.png", "0003.png"}));
  EXPECT_EQ(machine.events().back().ev, TraceKind::exit);
  EXPECT_EQ(machine.events().back().value, 99);

  int width = 0, height = 0;
  auto pixels = decodePng(testsupport::readFileBytes("shots/final.png"), width, height);
  ASSERT_EQ(width, 320);
  ASSERT_EQ(height, 200);
  // Must hold before the pixels are indexed; the last index used is 199 * 320 + 319 = 63999.
  ASSERT_EQ(pixels.size(), 64000u);
  EXPECT_EQ(pixels[2], 0xFFFF55u);  // a pixel of the 'A', yellow
  EXPECT_EQ(pixels[0], 0x0000AAu);  // background, blue
  EXPECT_EQ(pixels[199 * 320 + 319], 0x0000AAu);
}

// The screenshot (Ctrl+F5, the page's picture) is what the window shows, in
// the square pixels of a picture viewer: 4:3, each screen pixel a block of
// 5 x 6 with the snapshot's colour; the snapshot stays 320 x 200.
TEST(Run, AScreenshotIsTheScreenAt4To3) {
  testsupport::TempDir dir;
  platform::HeadlessMachine machine(options("", {}, "", "shots"));
  platform::setGraphicsMode(0);
  platform::setBackgroundColour(1);
  platform::outTextXY(0, 0, "A");
  // Joins two opposite corners, so the comparison also meets drawn pixels at the edges of the
  // picture.
  platform::drawLine(0, 199, 319, 0);
  std::string error;
  ASSERT_TRUE(platform::writeScreenPng("shot.png", error)) << error;
  // There are no keys, so the program ends at its first read; nothing is drawn after the
  // screenshot, and final.png shows the same screen.
  EXPECT_EQ(machine.run(readForever), 99);
  int width = 0, height = 0, snapWidth = 0, snapHeight = 0;
  const auto shot = decodePng(testsupport::readFileBytes("shot.png"), width, height);
  const auto snap = decodePng(testsupport::readFileBytes("shots/final.png"), snapWidth, snapHeight);
  ASSERT_EQ(snapWidth, 320);
  ASSERT_EQ(snapHeight, 200);
  // Cross-multiplied to compare 4:3 without division: 1600 * 3 = 1200 * 4.
  ASSERT_EQ(width * 3, height * 4) << width << " x " << height;
  ASSERT_EQ(width, 1600);
  ASSERT_EQ(shot.size(), size_t(width) * size_t(height));
  // Differences are summed into a single check instead of 1,920,000 of them. Screenshot pixel
  // (1599, 1199), for instance, is held against snapshot pixel (319, 199).
  size_t differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      differing +=
          shot[size_t(y) * size_t(width) + size_t(x)] != snap[size_t(y / 6) * 320 + size_t(x / 5)];
  EXPECT_EQ(differing, 0u);
}

// The calls stand in the order of the trace lines expected below; a call added or moved here needs
// the same change there. It reads one key, and its result 7 cannot be mistaken for the 99 of a
// program out of keys.
int smallProgram() {
  platform::setGraphicsMode(1);
  platform::setBackgroundColour(4);
  platform::setLineThickness(3);
  platform::outTextXY(20, 100, " \"Hi\"\\ \xE9 ");
  platform::drawLine(1, 2, 3, 4);
  platform::sound(440);
  // A pause is traced with the time it starts, so its own line says 0 and the lines after it say
  // 500.
  platform::delay_ms(500);
  platform::noSound();
  platform::Image image;
  platform::getImage(1, 1, 8, 10, image);
  platform::putImage(5, 6, image, platform::PutOp::notPut);
  platform::clearDevice();
  platform::consoleLine("done");
  platform::readKey();
  return 7;
}

TEST(Run, TraceFileHasOneJsonObjectALine) {
  testsupport::TempDir dir;
  platform::HeadlessMachine machine(options("q", {}, "trace.jsonl"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(machine.run(smallProgram), 7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "done\n");
  const std::vector<std::string> expected = {
      R"({"t":0,"ev":"mode","mode":1})",
      R"({"t":0,"ev":"background","colour":4})",
      R"({"t":0,"ev":"thickness","width":3})",
      R"({"t":0,"ev":"text","x":20,"y":100,"s":" \"Hi\"\\ \u00e9 "})",
      R"({"t":0,"ev":"line","x1":1,"y1":2,"x2":3,"y2":4})",
      R"({"t":0,"ev":"tone","hz":440})",
      R"({"t":0,"ev":"pause","ms":500})",
      R"({"t":500,"ev":"tone","hz":0})",
      R"({"t":500,"ev":"get","x1":1,"y1":1,"x2":8,"y2":10})",
      R"({"t":500,"ev":"put","x":5,"y":6,"op":"not"})",
      R"({"t":500,"ev":"clear"})",
      R"({"t":500,"ev":"console","s":"done"})",
      R"({"t":500,"ev":"wait-key"})",
      R"({"t":500,"ev":"key","code":113})",
      R"({"t":500,"ev":"exit","code":7})",
  };
  // The file is read while the machine still exists, so the trace has to be on disk when run
  // returns.
  EXPECT_EQ(readLines("trace.jsonl"), expected);
  EXPECT_EQ(machine.events().size(), expected.size());
}

TEST(Run, EveryTraceNameReadsBackAsItsKindAndNoOtherNameDoes) {
  // Walks the enum's values from 0 up to pointer; a kind placed after pointer would go untested
  // unless this bound moves with it.
  for (int k = 0; k <= static_cast<int>(TraceKind::pointer); ++k) {
    const auto kind = static_cast<TraceKind>(k);
    SCOPED_TRACE(platform::traceKindName(kind));
    EXPECT_EQ(platform::traceKindNamed(platform::traceKindName(kind)), kind);
  }
  EXPECT_EQ(platform::traceKindNamed("wait_key"), std::nullopt);
  EXPECT_EQ(platform::traceKindNamed(""), std::nullopt);
}

TEST(Run, AnUnwritableTraceOrSnapshotFolderDoesNotStopTheProgram) {
  testsupport::TempDir dir;
  // A plain file named "file" makes the folder "file/shots" impossible to create, just as the
  // absent folder "missing" keeps the trace from being opened.
  testsupport::writeFileBytes("file", {1});
  // Capturing starts before the machine is built, so that messages from its construction are
  // caught as well as those from run.
  testing::internal::CaptureStderr();
  platform::HeadlessMachine machine(options("q", {}, "missing/trace.jsonl", "file/shots"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(machine.run(smallProgram), 7);
  testing::internal::GetCapturedStdout();
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("missing/trace.jsonl"), std::string::npos) << messages;
  EXPECT_NE(messages.find("file/shots"), std::string::npos) << messages;
  EXPECT_EQ(machine.events().back().ev, TraceKind::exit);
}

TEST(Time, PausesAdvanceTheVirtualClockExactly) {
  platform::HeadlessMachine machine;
  platform::delay_ms(500);
  platform::delay_ms(1500);
  platform::delay_ms(0);
  platform::delay_ms(1);
  EXPECT_EQ(machine.clockMs(), 2001u);
  EXPECT_EQ(platform::now_ms(), 2001u);
  std::vector<std::pair<uint64_t, int>> pauses;
  // Takes the value of all events without looking at their kind, which holds because this test
  // does nothing but pause. The pause of 0 is traced yet leaves the clock alone, so the last two
  // share the time 2000.
  for (const auto& event : machine.events()) pauses.push_back({event.t, event.value});
  EXPECT_EQ(pauses,
            (std::vector<std::pair<uint64_t, int>>{{0, 500}, {500, 1500}, {2000, 0}, {2000, 1}}));
}

// A backend with a clock the test moves: every wait wakes up a little late and
// every screen change costs a little time, as on a real machine.
class SlowBackend : public platform::Backend {
 public:
  uint64_t clock = 0;
  uint64_t lateness = 2;
  uint64_t drawCost = 3;
  bool closed = false;
  // Records what waitUntil was asked for, apart from when it woke; the tests judge the schedule by
  // these values.
  std::vector<uint64_t> deadlines;

  int openDisplay(const std::string&, std::string&) override { return 0; }
  void closeDisplay() override {}
  void screenChanged() override { clock += drawCost; }
  // No keys here: false with exit code 0 tells the machine to end the program.
  bool waitKey(uint8_t&, int& exitCode) override {
    exitCode = 0;
    return false;
  }
  bool waitUntil(uint64_t deadline, int& exitCode) override {
    // Noted before the closed check, so a refused wait is recorded too.
    deadlines.push_back(deadline);
    if (closed) {
      exitCode = 0;
      return false;
    }
    // The max keeps time from running backwards when the deadline has already passed: clock 2080,
    // deadline 2040 and lateness 1 wake at 2081.
    clock = std::max(clock, deadline) + lateness;
    return true;
  }
  uint64_t now_ms() override { return clock; }
  void tone(int) override {}
};

// Where the last pause of a run is timed from, by what came between it and
// the pause before (a 100 ms pause whose deadline is 1100): the wake-up's
// lateness, the program's work after it, a tone started after silence.
TEST(Time, APauseIsTimedFromThePreviousDeadlineOnlyWhenItFollowsItDirectly) {
  struct Case {
    const char* name;
    uint64_t lateness;  // of the wake-up from the first pause
    uint64_t work;      // from that wake-up to the second pause
    int toneBefore;     // tone sounding during the first pause (0: silent)
    int toneAfter;      // tone switched on just before the second pause (0: none)
    bool fromDeadline;  // else from the second pause's own start
  };
  // The pairs 100/101 and 10/11 pin two separate limits from both sides: how late a wake-up may
  // be, and how much work may follow it, before the schedule is given up. Starting a tone out of
  // silence gives it up even after a wake-up 1 ms late.
  const Case cases[] = {
      {"on time, no work", 0, 0, 0, 0, true},
      {"late wake-up, caught up", 40, 0, 0, 0, true},
      {"a wake-up late by the whole margin", 100, 0, 0, 0, true},
      {"a wake-up later than the margin", 101, 0, 0, 0, false},
      {"drawing after the wake-up", 2, 10, 0, 0, true},
      {"longer work after the wake-up", 2, 11, 0, 0, false},
      {"the next note of a tune", 5, 0, 392, 330, true},
      {"a tone after a silent pause", 5, 0, 0, 392, false},
      {"a tone just after a silent pause", 1, 0, 0, 392, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto backend = std::make_unique<SlowBackend>();
    // The machine takes over the backend, so this plain pointer is good until uninstallMachine.
    SlowBackend* slow = backend.get();
    platform::installMachine(std::move(backend), {});
    slow->clock = 1000;
    slow->lateness = c.lateness;
    if (c.toneBefore > 0)
      platform::sound(c.toneBefore);
    platform::delay_ms(100);
    ASSERT_EQ(slow->deadlines.back(), 1100u);
    slow->clock += c.work;
    // Off and on again before the second pause is how one note follows another; it must not count
    // as a tone after silence.
    if (c.toneBefore > 0)
      platform::noSound();
    if (c.toneAfter > 0)
      platform::sound(c.toneAfter);
    const uint64_t start = slow->clock;
    platform::delay_ms(100);
    // With a wake-up 40 late the clock stands at 1140, yet the second deadline is 1200; with 101
    // late it is 1201 + 100 = 1301.
    EXPECT_EQ(slow->deadlines.back(), (c.fromDeadline ? 1100u : start) + 100u);
    platform::uninstallMachine();
  }
}

// 200 pauses of 20 ms with a wake-up 60 ms late among them end on time: the
// pauses after it are cut short until the run is back on its schedule.
TEST(Time, ALateWakeUpIsCaughtUpByThePausesAfterIt) {
  auto backend = std::make_unique<SlowBackend>();
  SlowBackend* slow = backend.get();
  platform::installMachine(std::move(backend), {});
  slow->clock = 1000;
  slow->lateness = 0;
  for (int i = 0; i < 200; ++i) {
    // Set before the pause because waitUntil reads it on waking. Pause 50 is due at 2020 and wakes
    // at 2080; the next three deadlines, 2040 to 2080, are already past and return at once, and
    // the pause due at 2100 is on schedule again.
    slow->lateness = i == 50 ? 60 : 1;
    platform::delay_ms(20);
  }
  EXPECT_EQ(slow->deadlines.back(), 1000u + 200u * 20u);
  EXPECT_EQ(slow->deadlines[51], 1000u + 52u * 20u);  // the one after the late wake-up
  EXPECT_LE(slow->clock, 1000u + 200u * 20u + 1u);
  platform::uninstallMachine();
}

// Drawing costs 3 ms and waking 2 ms a round. Timed from its own start, each pause would add 105
// ms and the tenth deadline would be 2048 instead of 2003.
TEST(Time, APauseSequenceDoesNotDrift) {
  auto backend = std::make_unique<SlowBackend>();
  SlowBackend* slow = backend.get();
  platform::installMachine(std::move(backend), {});
  slow->clock = 1000;
  for (int i = 0; i < 10; ++i) {
    platform::drawLine(0, 0, 1, 1);
    platform::delay_ms(100);
  }
  EXPECT_EQ(slow->deadlines.front(), 1103u);  // the first one from its start
  EXPECT_EQ(slow->deadlines.back(), 2003u);   // the rest from the previous deadline
  // After a long gap (a key wait) the next pause starts from the present.
  slow->clock += 5000;
  platform::delay_ms(100);
  // On waking, the clock is the deadline plus the lateness, so subtracting it gives the deadline
  // back: 7107 - 2 = 7105.
  EXPECT_EQ(slow->deadlines.back(), slow->clock - slow->lateness);
  EXPECT_EQ(slow->deadlines.back(), 2005u + 5000u + 100u);
  // A window closed during a pause ends the program from the pause.
  slow->closed = true;
  try {
    platform::delay_ms(100);
    ADD_FAILURE() << "the pause must end the program";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 0);
  }
  platform::uninstallMachine();
}

TEST(Random, SeededRunsRepeatAndStayInRange) {
  std::vector<int> first, second;
  {
    platform::HeadlessMachine machine(options("", 42));
    platform::randomize();  // does nothing with a fixed seed
    for (int i = 0; i < 200; ++i) first.push_back(platform::random(10));
  }
  {
    platform::HeadlessMachine machine(options("", 42));
    // randomize is left out in this run, so equal sequences also show that it did not disturb the
    // first one.
    for (int i = 0; i < 200; ++i) second.push_back(platform::random(10));
    EXPECT_EQ(platform::random(0), 0);
    EXPECT_EQ(platform::random(-3), 0);
    EXPECT_EQ(platform::random(1), 0);
  }
  EXPECT_EQ(first, second);
  // 200 draws give about 20 for each value; more than 5 is a loose bound, and the fixed seed makes
  // the outcome the same on each run.
  int counts[10] = {};
  for (int value : first) {
    ASSERT_GE(value, 0);
    ASSERT_LT(value, 10);
    ++counts[value];
  }
  for (int count : counts) EXPECT_GT(count, 5);
  // The sequence for a seed is part of reproducible runs on every machine.
  // (std::mt19937 seeded with 42 starts 1608637542, 3421126067, ...)
  EXPECT_EQ(std::vector<int>(first.begin(), first.begin() + 8),
            (std::vector<int>{2, 7, 6, 4, 6, 5, 0, 4}));
}

TEST(Random, LargeRangesAreCoveredEvenly) {
  platform::HeadlessMachine machine(options("", 7));
  // 3 * 2^30 does not divide 2^32: a plain modulo would favour the low third.
  const int n = 3 << 29;
  int low = 0;
  for (int i = 0; i < 30000; ++i) low += platform::random(n) < n / 3;
  // An even draw puts 10000 in the low third. A plain modulo would put 3/8 of the draws there,
  // about 11250, well outside the 400 allowed.
  EXPECT_NEAR(low, 10000, 400);
}

TEST(Console, RuntimeErrorReportsAndEndsWithItsCode) {
  platform::HeadlessMachine machine;
  testing::internal::CaptureStdout();
  try {
    platform::runtimeError(101);
    FAIL();
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 101);
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Runtime error 101\n");
  // The error is raised outside run, so no exit event follows the console line.
  ASSERT_EQ(machine.events().size(), 1u);
  EXPECT_EQ(machine.events()[0].ev, TraceKind::console);
  EXPECT_EQ(machine.events()[0].s, "Runtime error 101");
}

// Needs no machine to be current, so the tests before it must have removed theirs. Output still
// reaches standard output and a tone is ignored, but a key read has nothing to wait on and throws.
TEST(Console, WorksWithoutAMachine) {
  testing::internal::CaptureStdout();
  platform::consoleLine("Program aborted...");
  platform::sound(440);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Program aborted...\n");
  EXPECT_THROW(platform::readKey(), std::logic_error);
}

TEST(Machines, AnInnerMachineLeavesTheOuterOneIntact) {
  platform::HeadlessMachine outer(options("o"));
  platform::outTextXY(0, 0, "X");
  {
    platform::HeadlessMachine inner(options("i"));
    // The X drawn on the outer machine must not show here: each machine has its own screen and its
    // own keys.
    EXPECT_EQ(platform::getPixel(0, 0), 0);
    EXPECT_EQ(platform::readKey(), 'i');
  }
  EXPECT_EQ(platform::readKey(), 'o');
  // One lit pixel among the three is enough, so the check does not hang on the exact shape of the
  // letter.
  EXPECT_NE(outer.pixel(0, 0) + outer.pixel(1, 0) + outer.pixel(5, 0), 0);
}

// --skip-title: up to the first key read, pauses take no time and tones stay
// off; that read is answered with Enter, and from then on all is as usual.
TEST(Keys, SkipTitleRunsToTheFirstKeyAndAnswersIt) {
  platform::MachineOptions skip;
  skip.keys = "x";
  skip.skipTitle = true;
  // Installed by hand from plain MachineOptions, so the uninstallMachine at the end has to match
  // it.
  platform::installMachine(platform::makeHeadlessBackend(skip), skip);
  platform::sound(440);
  platform::delay_ms(17236);
  platform::noSound();
  EXPECT_EQ(platform::now_ms(), 0u);
  EXPECT_EQ(platform::readKey(), 13);
  EXPECT_EQ(platform::readKey(), 'x');  // the scripted keys are left for the program
  platform::delay_ms(500);
  EXPECT_EQ(platform::now_ms(), 500u);
  platform::uninstallMachine();
}

// The keyboard queue: fifteen presses, a special key (two bytes) one of them;
// a press into a full queue is dropped whole.
TEST(Keys, TheQueueHoldsFifteenPresses) {
  platform::KeyQueue queue;
  EXPECT_TRUE(queue.push({0, 72}));
  for (int i = 1; i < 15; ++i) EXPECT_TRUE(queue.push({static_cast<uint8_t>('a' + i)}));
  EXPECT_FALSE(queue.push({'z'}));
  // Refusing both bytes together matters: a lone 0 in the queue would make the next key read as a
  // special one.
  EXPECT_FALSE(queue.push({0, 80}));
  std::vector<uint8_t> bytes;
  while (!queue.empty()) bytes.push_back(queue.pop());
  // Fifteen presses, one of them two bytes long, make 16 bytes; anything left of the refused
  // presses would raise the count.
  ASSERT_EQ(bytes.size(), 16u);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 72);
  EXPECT_EQ(bytes.back(), 'a' + 14);
  EXPECT_TRUE(queue.push({'q'}));  // room again once read
}

}  // namespace
