/*
 * Plans a review session from a course's lessons and their answer logs, logs the answers, and
 * shows the statistics. planReview saves the loaded lesson and puts the chosen cards in the
 * state's tables in its place; endReviewSession puts the lesson back, so the one must be followed
 * by the other. In between, answers and undos are queued as log lines and written at once where
 * possible, while lines that fail stay queued for the next try. Slot numbers passed to the logging
 * functions refer to the session's tables, so they mean nothing once the session has ended.
 */
#include "trainer/review.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/conflict_copies.h"
#include "common/entry_fields.h"
#include "common/record_operation.h"
#include "common/review_checkpoint.h"
#include "common/review_course.h"
#include "common/review_statistics.h"
#include "common/review_statistics_screen.h"
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/storage/file_names.h"
#include "platform/storage/record_file.h"
#include "platform/storage/text_log.h"
#include "platform/timer.h"
#include "platform/wall_clock.h"
#include "trainer/tibren_options.h"
#include "trainer/tibren_state.h"

namespace trainer {

namespace {

constexpr int END_SCREEN_MS = 2000;

// Overrides only the retention and the two lists of steps; the rest keeps its defaults. The log
// reading and the scheduler both take their parameters from here, so past answers and the new plan
// are judged alike.
common::ScheduleParameters parametersOf(const ReviewOptions& o) {
  common::ScheduleParameters parameters = common::defaultScheduleParameters();
  parameters.desiredRetention = o.retention;
  parameters.learningSteps_min = o.learningSteps_min;
  parameters.relearningSteps_min = o.relearningSteps_min;
  return parameters;
}

common::Scheduler schedulerOf(const ReviewOptions& o) {
  return common::Scheduler(parametersOf(o));
}

// The count of cards begun today, the plan and the statistics share this rule, so they agree on
// when a day starts.
platform::DayRule dayRuleOf(const ReviewOptions& o) {
  return {o.dayStartHour, true};
}

// Keeps the slash, so that folder plus file name is a path again: "data/ONE" gives "data/", and a
// bare "ONE" gives "".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Every screen of a whole lesson file (header and at least one screen).
bool readScreens(const std::string& name, std::vector<common::LessonScreen>& screens) {
  platform::RecordFile file;
  if (common::openDataFile(file, name, common::LESSON_SCREEN_SIZE, platform::Needs::readingOnly) !=
      platform::IO_OK)
    return false;
  std::array<uint8_t, common::LESSON_SCREEN_SIZE> bytes{};
  // The first record is the header: it is read and dropped, and decoding starts with the second.
  bool ok = file.count() >= 2 && file.readNext(bytes.data()) == platform::IO_OK;
  while (ok && !file.atEnd()) {
    // A failed read makes the result false but leaves the screens read so far in the vector, so a
    // caller must drop them.
    ok = file.readNext(bytes.data()) == platform::IO_OK;
    if (ok)
      screens.push_back(common::decodeLessonScreen(bytes.data()));
  }
  file.close();
  return ok;
}

// The character file whole, for a course's words from any of its lessons.
std::vector<common::CharacterRecord> readAllCharacters(const std::string& name) {
  std::vector<common::CharacterRecord> records;
  platform::RecordFile file;
  if (common::openDataFile(file, name, common::CHARACTER_RECORD_SIZE,
                           platform::Needs::readingOnly) != platform::IO_OK)
    return records;
  std::array<uint8_t, common::CHARACTER_RECORD_SIZE> bytes{};
  while (!file.atEnd()) {
    // A read error gives up the records already gathered: the caller gets the whole file or an
    // empty list, never a part.
    if (file.readNext(bytes.data()) != platform::IO_OK) {
      records.clear();
      break;
    }
    const common::CharacterRecord record = common::decodeCharacter(bytes.data());
    if (record.dictionaryNumber > 0)
      records.push_back(record);
  }
  file.close();
  return records;
}

std::string logNameOf(const std::string& lessonFile) {
  return common::reviewLogName(platform::resolveFileName(lessonFile));
}

// One card of the course: its lesson, its screen and its key in the plan
// (the lesson's number in front, as two lessons may hold the same screen).
struct CourseCard {
  // Index into Course::lessons, and so the number used in the plan key.
  int lesson;
  // Points into Course::screens, so the course must outlive the card and its vectors must not
  // change meanwhile.
  const common::LessonScreen* screen;
};

// The two vectors run in parallel: screens[l] are the screens of lessons[l]. A lesson's number
// holds only within one Course, as another reading of the folder may order or leave out lessons
// differently.
struct Course {
  std::vector<std::string> lessons;
  std::vector<std::vector<common::LessonScreen>> screens;
  bool folderRead = true;  // false: only the loaded lesson, as loaded
};

Course readCourse(const TibrenState& state) {
  Course course;
  const std::string loaded = platform::resolveFileName(state.session.settings.lessonFile.str());
  // The loaded lesson read first: when it cannot be read again now (its folder
  // locked by a program that went still, say), the course is that lesson as
  // loaded, and nothing else waits for the lock.
  std::vector<common::LessonScreen> own;
  if (!readScreens(loaded, own)) {
    // During a session the state's tables hold the session's cards, so the loaded lesson has to
    // come from the saved copy.
    const ReviewSession& session = state.reviewSession;
    const auto& table = session.active ? session.lessonTable : state.lessonTable;
    const int count = session.active ? session.screenCount : state.screenCount;
    course.lessons.push_back(loaded);
    // Slot 0 of the table is unused; the screens stand in slots 1 to count.
    course.screens.emplace_back(table.begin() + 1, table.begin() + 1 + count);
    course.folderRead = false;
    return course;
  }
  for (const std::string& name : courseLessons(state)) {
    std::vector<common::LessonScreen> screens;
    if (name == loaded)
      screens = own;
    else if (!readScreens(name, screens))
      continue;
    // Reached only for lessons that could be read, so name and screens are added together and the
    // numbering has no gaps.
    course.lessons.push_back(name);
    course.screens.push_back(std::move(screens));
  }
  return course;
}

// Lesson 2 and key "x" give "2/x". An empty key gives the bare prefix "2/", which readCourseMemory
// puts before the log's keys; both must be built here, or the plan would not find a card's past
// answers.
std::string planKey(int lesson, const std::string& key) {
  return std::to_string(lesson) + "/" + key;
}

// The logs of the course's lessons as one memory, each card under its
// lesson's number (the log's own keys know no lesson).
common::LogMemory readCourseMemory(const Course& course, int64_t now_ms,
                                   const ReviewOptions& options) {
  common::LogMemory memory;
  for (size_t l = 0; l < course.lessons.size(); ++l)
    common::addLessonMemory(
        memory, planKey(static_cast<int>(l), ""),
        common::readLogMemory(logNameOf(course.lessons[l]), now_ms, parametersOf(options)));
  return memory;
}

// Once a run: the logs hold lines that could not be used.
void tellUnusable(TibrenState& state, int unusable) {
  if (unusable == 0 || state.reviewSession.toldUnusable)
    return;
  state.reviewSession.toldUnusable = true;
  common::showMessage(state.session, "  " + std::to_string(unusable) +
                                         (unusable == 1 ? " log line" : " log lines") +
                                         " not used  ");
}

}  // namespace

// Planning, statistics and the test all take their kinds from here, so the card keys they build
// agree.
TestKinds testKindsOf(const TibrenState& state) {
  return testKinds(state.session.settings, tibrenOptions());
}

// Falls back to the chosen lesson alone when the options ask for one lesson or the folder cannot
// be listed.
std::vector<std::string> courseLessons(const TibrenState& state) {
  const std::string chosen = platform::resolveFileName(state.session.settings.lessonFile.str());
  if (state.review.oneLesson)
    return {chosen};
  const std::string folder = folderOf(chosen);
  std::vector<std::string> names;
  if (platform::folderFileNames(folder, names) != platform::IO_OK)
    return {chosen};
  std::vector<std::string> lessons;
  // The listing works with bare names, so the folder is cut off the chosen name first and put
  // before each result again.
  for (const std::string& name : common::courseLessonNames(names, chosen.substr(folder.size())))
    lessons.push_back(folder + name);
  return lessons;
}

common::LogReading readLessonLog(const std::string& lessonFile, int64_t now_ms) {
  common::LogReading reading;
  for (const std::string& file :
       platform::filesBeside(logNameOf(lessonFile), common::isReviewLogCopy)) {
    // A file that cannot be read is skipped, and the others still count.
    std::string text;
    if (platform::readTextFile(file, text) == platform::IO_OK)
      common::readReviewLog(text, now_ms, reading);
  }
  // Ordering waits until every file is in, as entries from different files may interleave in time.
  common::orderEntries(reading);
  return reading;
}

common::LogReading readCurrentLog(const TibrenState& state, int64_t now_ms) {
  return readLessonLog(platform::resolveFileName(state.session.settings.lessonFile.str()), now_ms);
}

// Returns how many cards now stand in slots 1 to n. The tables are replaced even when that is 0,
// so the caller must call endReviewSession then too.
int planReview(TibrenState& state, int64_t now_ms, int64_t& nextDue_ms) {
  const TestKinds kinds = testKindsOf(state);
  const ReviewOptions& options = state.review;
  const common::Scheduler scheduler = schedulerOf(options);
  const Course course = readCourse(state);
  const common::LogMemory memory = readCourseMemory(course, now_ms, options);
  tellUnusable(state, memory.unusable);

  // Parallel to cards: plan.order holds positions that are valid in both.
  std::vector<std::string> keys;
  std::vector<CourseCard> cards;
  for (size_t l = 0; l < course.lessons.size(); ++l) {
    const int lesson = static_cast<int>(l);
    for (const common::LessonScreen& screen : course.screens[l]) {
      keys.push_back(planKey(lesson, common::cardKey(screen, kinds.given, kinds.card)));
      cards.push_back({lesson, &screen});
    }
  }
  const int begun = common::cardsBegunOn(memory, now_ms, dayRuleOf(options));
  common::PlanRules rules;
  // With 20 new cards a day and 5 begun, 15 are left; with 25 begun the difference would be -5,
  // and the maximum makes it 0.
  rules.newLeft = std::max(0, options.newPerDay - begun);
  rules.newPerDay = options.newPerDay;
  rules.day = dayRuleOf(options);
  rules.leechLapses = options.leechLapses;
  rules.leechesAsked = options.leechesAsked;
  const common::ReviewPlan plan = common::planReviews(keys, memory.cards, scheduler, now_ms, rules);
  nextDue_ms = plan.nextDue_ms;

  // The session stands in the lesson's tables until the test ends.
  ReviewSession& session = state.reviewSession;
  // The lesson is saved only when no session is active. A second plan during a session would
  // otherwise save the session's cards over the lesson, and the lesson could not be put back.
  if (!session.active) {
    session.lessonTable = state.lessonTable;
    session.studyList = state.studyList;
    session.screenCount = state.screenCount;
    session.active = true;
  }
  const int n = std::min(static_cast<int>(plan.order.size()), SESSION_CARDS);
  // One entry more than cards, as it is indexed by table slot; slot 0 stays empty.
  session.lessonOf.assign(static_cast<size_t>(n) + 1, "");
  for (int i = 1; i <= n; ++i) {
    // The plan counts from 0 and the tables from 1, so slot 1 gets plan.order[0]. The screen is
    // copied below because the course is gone when this function returns.
    const CourseCard& card = cards[static_cast<size_t>(plan.order[static_cast<size_t>(i - 1)])];
    state.lessonTable[i] = *card.screen;
    // Slot and question number are the same: the plan's order is the order asked, and nothing is
    // shuffled.
    state.questionOrder[i] = static_cast<int16_t>(i);
    session.lessonOf[static_cast<size_t>(i)] = course.lessons[static_cast<size_t>(card.lesson)];
  }
  // Narrowed to eight bits, so SESSION_CARDS must stay within 255.
  state.screenCount = static_cast<uint8_t>(n);
  // Takes the words of the whole course, not only the cards due, since the test draws wrong
  // choices from them. The test keeps pointers into this vector, so it must not change until the
  // questions are over.
  session.words.clear();
  for (const auto& screens : course.screens)
    session.words.insert(session.words.end(), screens.begin(), screens.end());
  // The test copies this into the answer queue, whose writes then do not wait for the lock.
  session.lessonUnread = !course.folderRead;
  if (n > 0 && course.folderRead)
    session.characters = readAllCharacters(state.session.settings.characterFile.str());
  return n;
}

// Does nothing without an active session, so a repeated call cannot put an old saved table over
// the current lesson.
void endReviewSession(TibrenState& state) {
  ReviewSession& session = state.reviewSession;
  if (!session.active)
    return;
  state.lessonTable = session.lessonTable;
  state.studyList = session.studyList;
  state.screenCount = session.screenCount;
  session.active = false;
  session.lessonOf.clear();
  session.words.clear();
  session.characters.clear();
}

// Choice 1 is the right one, wherever it was shown. A wrong answer is graded again however quick
// it was, and one of exactly SLOW_ANSWER_MS still counts as good.
common::Grade gradeOf(int choice, int64_t answer_ms) {
  if (choice != 1)
    return common::Grade::again;
  return answer_ms > SLOW_ANSWER_MS ? common::Grade::hard : common::Grade::good;
}

namespace {

// Falls back to the loaded lesson when the slot has no entry, as when no session is active.
std::string lessonOfSlot(const TibrenState& state, int k) {
  const auto& lessonOf = state.reviewSession.lessonOf;
  if (static_cast<size_t>(k) < lessonOf.size() && !lessonOf[static_cast<size_t>(k)].empty())
    return lessonOf[static_cast<size_t>(k)];
  return platform::resolveFileName(state.session.settings.lessonFile.str());
}

bool isCopyOfLog(std::string_view log, std::string_view file) {
  return common::isConflictCopyOf(log, file);
}

// The answers of a sync tool's conflict copies of the log that the log itself
// lacks, line by line as the copies have them. They go into the log with the
// next answers (added, nothing rewritten): the tool names its copies to the
// second and renames a newer copy over one of the same name, so a copy's
// answers are safe only once the log has them too.
std::string linesOnlyInCopies(const std::string& log) {
  const std::vector<std::string> copies = platform::filesBeside(log, isCopyOfLog);
  if (copies.empty())
    return {};
  std::string own;
  // Without the log's own lines every answer in a copy would seem to be missing and be added a
  // second time, so nothing is taken over.
  if (platform::readTextFile(log, own) != platform::IO_OK)
    return {};
  const auto linesOf = [](const std::string& text, auto&& each) {
    for (size_t from = 0; from < text.size();) {
      const size_t end = text.find('\n', from);
      if (end == std::string::npos)
        break;  // a torn last line is nobody's answer
      each(std::string_view(text).substr(from, end - from));
      from = end + 1;
    }
  };
  // Holds views, not copies, so the texts they point into must stay in place until the end.
  std::unordered_set<std::string_view> known;
  linesOf(own, [&](std::string_view line) { known.insert(line); });
  std::string missing;
  // Sized once in advance: a vector that grew could move its strings and leave the views in known
  // dangling.
  std::vector<std::string> texts(copies.size());
  for (size_t c = 0; c < copies.size(); ++c) {
    if (platform::readTextFile(copies[c], texts[c]) != platform::IO_OK)
      continue;
    linesOf(texts[c], [&](std::string_view line) {
      common::ReviewEntry entry;
      // The insert fails for a line seen in the log or in an earlier copy, so an answer held by
      // two copies is added once. Decoding keeps out headers and other lines that are no entry.
      if (known.insert(line).second && common::decodeReviewEntry(line, entry))
        missing.append(line).push_back('\n');
    });
  }
  return missing;
}

// A log that lost its first line is still a log.
bool isLogLine(std::string_view line) {
  common::ReviewEntry entry;
  return common::decodeReviewEntry(line, entry);
}

// The file the answers go into: the lesson's log, or with --device that
// device's own file beside it.
bool queueLine(const TibrenState& state, AnswerQueue& answers, const std::string& lessonFile,
               const common::ReviewEntry& e) {
  const std::string log = logNameOf(lessonFile);
  const std::string& device = state.review.device;
  // Added behind the lines already waiting for the same file, which keeps the answers in the order
  // given.
  answers.waiting[device.empty() ? log : common::deviceFileName(log, device)] +=
      common::encodeReviewEntry(e);
  // True only when the whole queue is empty, so an older line still waiting for another lesson's
  // file makes this false as well.
  return writeWaitingAnswers(answers);
}

}  // namespace

// Tries each file on its own: one that fails keeps its lines, and the loop goes on with the next.
bool writeWaitingAnswers(AnswerQueue& answers) {
  for (auto at = answers.waiting.begin(); at != answers.waiting.end();) {
    // The copies are read anew at each try and their lines are not kept in the queue, so a failed
    // write cannot pile them up.
    const std::string lines = linesOnlyInCopies(at->first) + at->second;
    const platform::IoResult written = platform::appendTextLines(
        at->first, lines, common::REVIEW_LOG_HEADER,
        answers.lockMissed ? platform::LockWaiting::none : platform::LockWaiting::full, isLogLine);
    if (written == platform::IO_OK) {
      // erase returns the next entry, so the loop must not step on by itself here.
      at = answers.waiting.erase(at);
      continue;
    }
    // After one denied write, later writes with this queue no longer wait for a lock, including
    // those to the other files of this pass.
    if (written == platform::IO_ACCESS_DENIED)
      answers.lockMissed = true;
    ++at;
  }
  return answers.waiting.empty();
}

bool logAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds, int choice,
               int64_t answer_ms) {
  return logGradedAnswer(state, answers, k, kinds, gradeOf(choice, answer_ms), choice, answer_ms);
}

bool logGradedAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds,
                     common::Grade grade, int choice, int64_t answer_ms) {
  common::ReviewEntry e;
  e.id = platform::uniqueLineId();
  e.time_ms = platform::utcNow_ms();
  e.lesson = lessonOfSlot(state, k);
  e.screen = state.lessonTable[k].screenNumber;
  e.card = common::cardKey(state.lessonTable[k], kinds.given, kinds.card);
  e.given = kinds.given;
  // Takes kinds.card, the same value the card's key is built with, and not kinds.select.
  e.select = kinds.card;
  e.grade = grade;
  e.choice = choice;
  e.answer_ms = answer_ms;
  // Set before the write is tried, so an answer that still waits in the queue can be taken back
  // too.
  answers.lastId = e.id;
  return queueLine(state, answers, e.lesson, e);
}

// The undo is a line of its own that names the answer's id; the answer's line stays. k must be the
// slot of that answer, so that both go to the same lesson's log.
bool logUndo(TibrenState& state, AnswerQueue& answers, int k, uint64_t id) {
  common::ReviewEntry e;
  e.id = platform::uniqueLineId();
  e.time_ms = platform::utcNow_ms();
  e.undoes = id;
  return queueLine(state, answers, lessonOfSlot(state, k), e);
}

void showNothingDue(int64_t nextDue_ms) {
  platform::clearDevice();
  common::drawCornerFrame();
  platform::outTextXY(100, 100, "Nothing due for review");
  // Zero means there is no next date to show.
  if (nextDue_ms != 0)
    platform::outTextXY(32, 120, "Next review " + platform::formatLocalMinute(nextDue_ms));
  platform::delay_ms(END_SCREEN_MS);
}

// Builds its keys from the same course that the memory is read with, as the lesson numbers in both
// must match. It leaves the lesson tables alone, so no endReviewSession is needed after it.
void showReviewStatistics(TibrenState& state) {
  const TestKinds kinds = testKindsOf(state);
  const int64_t now = platform::utcNow_ms();
  const Course course = readCourse(state);
  std::vector<std::string> cards;
  for (size_t l = 0; l < course.lessons.size(); ++l)
    for (const common::LessonScreen& screen : course.screens[l])
      cards.push_back(
          planKey(static_cast<int>(l), common::cardKey(screen, kinds.given, kinds.card)));
  const common::ReviewStatistics stats =
      common::reviewStatistics(readCourseMemory(course, now, state.review), now, cards,
                               {dayRuleOf(state.review), state.review.leechLapses});

  common::drawReviewStatistics(stats, state.review.retention);
  if (stats.leeches.empty())
    platform::outTextXY(56, 190, "Press any key for the menu");
  else
    platform::outTextXY(
        32, 190, "Leeches " + std::to_string(stats.leeches.size()) + ", any key for the menu");
  common::pressAnyKey();
  platform::setLineThickness(common::lineThickness(state.session.settings));
}

}  // namespace trainer
