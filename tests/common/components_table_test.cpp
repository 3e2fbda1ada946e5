// The two tables of characters' parts: COMPONENTS.TXT read back as written,
// and the lines of COMPONENT-LINES.TXT, whose damaged lines are refused.
#include "common/components_table.h"

#include <gtest/gtest.h>

namespace {

TEST(ComponentLines, ADrawingReadsBackLineForLine) {
  common::ComponentDrawing drawing{};
  // A stroke of two lines, then a dot (a line of length 0).
  drawing[0] = {1, 10, 5, 5, 20};
  drawing[1] = {0, 5, 20, 8, 45};
  drawing[2] = {0, 30, 0, 30, 0};
  const common::ComponentDrawings drawings = {{"亻", drawing}};
  const std::string text = common::componentLinesText(drawings);
  EXPECT_NE(text.find("\n亻\t10,5 5,20 8,45 / 30,0 30,0\n"), std::string::npos) << text;
  common::ComponentDrawings back;
  std::string error;
  ASSERT_TRUE(common::parseComponentLines(text, back, error)) << error;
  EXPECT_EQ(back, drawings);
}

TEST(ComponentLines, ALineThatIsNoDrawingIsRefusedWithItsNumber) {
  std::string fortyOne = "口\t1,1";
  for (int i = 0; i < 41; ++i) fortyOne += " 1," + std::to_string(i % 49 + 1);
  const char* const BAD[] = {
      "亻",                // no strokes
      "亻\t10,5",          // a stroke of one point
      "亻\t0,5 5,20",      // x 0 marks an unused line
      "亻\t10,5 50,20",    // off the grid
      "亻\t10,5 5,x",      // not a number
      "亻\t10,5 5,20\t1",  // a field too many
      "ab\t10,5 5,20",     // not one character
  };
  std::vector<std::string> bads(std::begin(BAD), std::end(BAD));
  bads.push_back(fortyOne);  // more lines than a record holds
  for (const std::string& bad : bads) {
    SCOPED_TRACE(bad);
    common::ComponentDrawings drawings;
    std::string error;
    EXPECT_FALSE(common::parseComponentLines("# comment\n" + bad + "\n", drawings, error));
    EXPECT_EQ(error.rfind("line 2: ", 0), 0u) << error;
  }
}

TEST(ComponentsTable, RowsReadBackAsWritten) {
  const common::ComponentsTable table = {
      {13, {{"们", {{"亻", "门"}, "亻", "person"}}, {"們", {{"亻", "門"}, "亻", "person"}}}},
      {20, {{"一", {{}, "", ""}}}}};
  common::ComponentsTable back;
  std::string error;
  ASSERT_TRUE(common::parseComponentsTable(common::componentsTableText(table), back, error))
      << error;
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back.at(13)[1].character, "們");
  EXPECT_EQ(back.at(13)[1].parts.components, (std::vector<std::string>{"亻", "門"}));
  EXPECT_EQ(back.at(13)[1].parts.radicalMeaning, "person");
  EXPECT_TRUE(back.at(20)[0].parts.components.empty());
}

}  // namespace
