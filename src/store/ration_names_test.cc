/*
 * Checks how tags are read, from the lenient SlotOf through the strict plantOfFile to the choice
 * made by rationTag. Each function has a table of inputs and expected results, with 0 standing for
 * "nothing" where a number is expected.
 */
#include "store/ration_names.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace zarn::store {
namespace {

TEST(SavedRations, TagsAndTheirPlants) {
  struct SlotCase {
    const char* tag;
    std::int64_t plant, slot;  // slot 0: none
  } slots[] = {
      {"P1R3", 1, 3}, {" p2r12 ", 2, 12}, {"P1R0", 0, 0}, {"P1", 0, 0}, {"PR3", 0, 0},
      {"P1Rx", 0, 0}, {"Q1R3", 0, 0},     {"P01R3", 1, 3},
  };
  for (const auto& c : slots) {
    auto got = SlotOf(c.tag);
    // A slot of 0 can mark refusal because SlotOf itself never returns one.
    if (c.slot == 0) {
      EXPECT_FALSE(got.has_value()) << c.tag;
    } else {
      ASSERT_TRUE(got.has_value()) << c.tag;
      EXPECT_EQ(*got, std::make_pair(c.plant, c.slot)) << c.tag;
    }
  }
  const std::string sep = "\xc2\xbb";
  // The folder in front checks that only the last path component is split.
  auto name = [&](const std::string& tag) { return "/fs/Starter" + sep + "remarks" + sep + "05-03-2024" + sep + tag; };
  struct FileCase {
    std::string path;
    std::int64_t plant;  // 0: none
  } files[] = {
      {name("P2R3.xlsx"), 2}, {name("p2r3.XLSX"), 2}, {name("P4.xlsx"), 4},   {name("P04.xlsx"), 0},
      {name("P2R03.xlsx"), 0}, {name("P2R3.xls"), 0}, {"/fs/Starter" + sep + "P2R3.xlsx", 0},
  };
  for (const auto& c : files) {
    // "P04" and "P2R03" are refused here although SlotOf accepts "P01R3" above.
    auto got = plantOfFile(c.path);
    EXPECT_EQ(got.value_or(0), c.plant) << c.path;
  }

  struct TagCase {
    const char* tag;
    std::string path;
    bool analysis;
    const char* want;
    bool moved;
  } tags[] = {
      {"P1R3", name("P1R3.xlsx"), false, "P1R3", false}, {"P2R3", name("P2R3.xlsx"), false, "P1R3", true},
      {"", name("P1R5.xlsx"), false, "P1R5", false},     {"", name("P2R5.xlsx"), false, "", false},
      {"P2", "", true, "P1", true},                      {"P1", "", true, "P1", false},
      {"", "", true, "P1", false},
  };
  for (const auto& c : tags) {
    // The plant is always 1, so tags naming plant 2 are the moved ones. The empty tag with a
    // "P2R5" file is not: nothing was adopted from it.
    RationTag t = rationTag(c.tag, c.path, 1, c.analysis);
    EXPECT_EQ(t.Tag, c.want) << c.tag << " " << c.path;
    EXPECT_EQ(t.Moved, c.moved) << c.tag << " " << c.path;
  }
}

}  // namespace
}  // namespace zarn::store
