/*
 * Exercises the slot operations on plants, profiles and models, looking both at the values they
 * change and at whether the data still counts as repaired. Sample supplies two named plants in
 * five slots, plant 1 in use with profile 1 and plant 2, "Other", with profile 2; plant 1 has
 * models in slots 1 and 3. Later steps within a test build on the state left by earlier ones, so
 * their order matters. Models are often read by position in p.Models, which works because the list
 * is kept in slot order.
 */
#include "model/plants.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "model/testing.h"

namespace zarn::model {
namespace {

using testing::Dangling;
using testing::Repaired;
using testing::Sample;

// A refusal: the expected message text, and the data left as it was.
void ExpectRefused(const Status& s, const Data& before, const Data& after, std::string_view text,
                   std::string_view name) {
  // Stops the helper when s is a success, since s.error() may be read only after a failure.
  ASSERT_FALSE(s) << name;
  EXPECT_EQ(s.error().Text, text) << name;
  EXPECT_TRUE(s.error().Is(ErrorKind::kMessage)) << name;
  // The whole data is compared, so a slot appended before the refusal would show up.
  EXPECT_TRUE(before == after) << name;
}

TEST(Plants, Refusals) {
  struct Case {
    const char* name;
    std::function<Status(Data&)> op;
    std::string_view text;
  };
  // The limits come from five slots: 6 is past the end for selecting but still valid for naming,
  // where it appends, so naming is refused from 7 on.
  const Case cases[] = {
      {"select a free slot", [](Data& d) { return SelectPlant(d, 3); }, "Please add the plant first"},
      {"select slot 0", [](Data& d) { return SelectPlant(d, 0); }, "Please add the plant first"},
      {"select past the end", [](Data& d) { return SelectPlant(d, 6); }, "Please add the plant first"},
      {"rename slot 0", [](Data& d) { return RenamePlant(d, 0, "X"); }, "Please select a plant"},
      {"rename slot 7 of 5", [](Data& d) { return RenamePlant(d, 7, "X"); }, "Please select a plant"},
      {"rename to blank", [](Data& d) { return RenamePlant(d, 2, " \t"); }, "Plant name can not be empty"},
      {"delete the plant in use", [](Data& d) { return DeletePlant(d, 1); }, "The plant in use can not be deleted"},
      {"delete a free slot", [](Data& d) { return DeletePlant(d, 4); }, "Please select a plant"},
      {"delete slot 9", [](Data& d) { return DeletePlant(d, 9); }, "Please select a plant"},
      {"select a free profile", [](Data& d) { return SelectProfile(d, 3); }, "Please add the profile first"},
      {"rename profile slot 7", [](Data& d) { return RenameProfile(d, 7, "X"); }, "Please select a profile"},
      {"rename profile to blank", [](Data& d) { return RenameProfile(d, 2, ""); }, "Profile name can not be empty"},
      {"paste into the active", [](Data& d) { return PasteProfile(d, 1); }, "Please select another profile"},
      {"paste into slot 0", [](Data& d) { return PasteProfile(d, 0); }, "Please select a profile"},
      {"delete the active profile", [](Data& d) { return DeleteProfile(d, 1); }, "The profile in use can not be deleted"},
      {"delete a free profile", [](Data& d) { return DeleteProfile(d, 4); }, "Please select a profile"},
      {"delete a used profile", [](Data& d) { return DeleteProfile(d, 2); },
       "This profile is in use in the plant Other.\nPlease select another profile for that plant first"},
      {"copy a missing model",
       [](Data& d) -> Status {
         // CopyModel returns a slot number, so its error is passed on as a plain Status to fit op.
         Result<std::int64_t> r = CopyModel(d.Plants[0], 2);
         if (!r) return Unexpected(r.error());
         return {};
       },
       "Please select a formula model"},
  };
  for (const Case& c : cases) {
    Data d = Sample();
    const Data before = d;
    // op runs while the arguments are prepared; d is passed by reference, so the helper compares
    // the data as op left it.
    ExpectRefused(c.op(d), before, d, c.text, c.name);
  }
}

TEST(Plants, ProfileUsersNamesSeveralPlants) {
  Data d = Sample();
  d.Plants[2].Name = "  Third ";
  d.Plants[2].Profile = 2;
  d.Plants[3].Profile = 2;  // a free slot does not count
  EXPECT_EQ(ProfileUsers(d, 2), (std::vector<std::string>{"Other", "Third"}));
  Status s = DeleteProfile(d, 2);
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().Text,
            "This profile is in use in the plant Other, Third.\nPlease select another profile for that plant first");
  EXPECT_TRUE(ProfileUsers(d, 1).empty());  // the plant in use is not listed
}

TEST(Plants, RenameAndFreeSlots) {
  Data d = Sample();
  for (std::int64_t s = 3; s <= 5; ++s) ASSERT_TRUE(RenamePlant(d, s, "P" + std::to_string(s)));
  EXPECT_EQ(CountPlants(d), 5);
  EXPECT_EQ(FreePlantSlot(d), 6);
  // A new plant takes its currency from the plant in use, so plant 1 needs one that can be
  // recognised in slot 6.
  d.Plants[0].Own->CurrencyCode = "USD";
  d.Plants[0].Own->CurrencySymbol = "$";

  // Slot 6 with an empty name does nothing.
  Data before = d;
  ASSERT_TRUE(RenamePlant(d, 6, "   "));
  EXPECT_TRUE(before == d);

  ASSERT_TRUE(RenamePlant(d, 6, "  Sixth  "));
  ASSERT_EQ(d.Plants.size(), 6u);
  const Plant& six = d.Plants[5];
  EXPECT_EQ(six.Name, "Sixth");
  EXPECT_EQ(six.ID.size(), 16u);
  ASSERT_TRUE(six.Own);
  EXPECT_EQ(six.Own->CurrencyCode, "USD");
  EXPECT_EQ(six.Own->CurrencySymbol, "$");
  EXPECT_EQ(six.PriceLists.size(), 5u);
  EXPECT_TRUE(Repaired(d));

  // Renaming a named plant keeps its id and everything else.
  Plant other = d.Plants[1];
  ASSERT_TRUE(RenamePlant(d, 2, "Renamed"));
  // The copy gets the new name by hand, so the comparison covers the remaining fields.
  other.Name = "Renamed";
  EXPECT_TRUE(d.Plants[1] == other);

  // A free slot that still holds leftovers becomes a fresh plant.
  d.Plants[5].Name = "";
  d.Plants[5].Models.push_back(Model{.Slot = 1, .Name = "old"});
  std::string oldID = d.Plants[5].ID;
  ASSERT_TRUE(RenamePlant(d, 6, "New"));
  EXPECT_TRUE(d.Plants[5].Models.empty());
  EXPECT_NE(d.Plants[5].ID, oldID);
  EXPECT_TRUE(Repaired(d));
}

TEST(Plants, SelectPlantFollowsItsProfile) {
  Data d = Sample();
  ASSERT_TRUE(SelectPlant(d, 2));
  EXPECT_EQ(d.CurrentPlant, 2);
  EXPECT_EQ(d.ActiveProfile, 2);
  EXPECT_TRUE(Repaired(d));

  // A plant whose profile slot is free takes the active profile.
  ASSERT_TRUE(RenamePlant(d, 3, "Third"));
  // Slot 4 exists but has no name, so it cannot serve as a profile. Profile 2 is active from the
  // selection above and is taken instead, also into the plant itself.
  d.Plants[2].Profile = 4;
  d.Plants[2].Own.reset();
  ASSERT_TRUE(SelectPlant(d, 3));
  EXPECT_EQ(d.Plants[2].Profile, 2);
  EXPECT_EQ(d.ActiveProfile, 2);
  EXPECT_TRUE(d.Plants[2].Own);
  EXPECT_TRUE(Repaired(d));
}

TEST(Plants, DeleteTrimsTrailingSlots) {
  struct Case {
    const char* name;
    bool sixNamed;
    std::size_t slotsLeft;
  };
  const Case cases[] = {{"slot 6 named", true, 6}, {"slot 6 blank", false, 5}};
  for (const Case& c : cases) {
    Data d = Sample();
    // Slots 6 and 7 are appended on the way, one after the other; a call for 7 is refused while
    // there are only 5.
    for (std::int64_t s = 3; s <= 7; ++s) ASSERT_TRUE(RenamePlant(d, s, "P" + std::to_string(s))) << c.name;
    ASSERT_TRUE(SelectPlant(d, 2));
    if (!c.sixNamed) {
      // Slot 7 still has a name, so the list keeps its 7 slots here; the blank slot 6 goes when 7
      // is deleted.
      ASSERT_TRUE(DeletePlant(d, 6));
    }
    ASSERT_TRUE(DeletePlant(d, 7)) << c.name;
    EXPECT_EQ(d.Plants.size(), c.slotsLeft) << c.name;
    EXPECT_TRUE(Repaired(d)) << c.name;
  }
  // The slot of a deleted plant keeps nothing of it.
  Data d = Sample();
  std::string oldID = d.Plants[1].ID;
  ASSERT_TRUE(DeletePlant(d, 2));
  EXPECT_EQ(d.Plants.size(), 5u);
  EXPECT_EQ(d.Plants[1].Name, "");
  EXPECT_NE(d.Plants[1].ID, oldID);
  EXPECT_TRUE(d.Plants[1].Models.empty());
  EXPECT_TRUE(Repaired(d));
  // The current plant in the last slot keeps the slots before it.
  for (std::int64_t s = 3; s <= 7; ++s) ASSERT_TRUE(RenamePlant(d, s, "P"));
  ASSERT_TRUE(SelectPlant(d, 7));
  // Slot 6 is blank now, but slot 7 ends the list and is in use, so nothing is trimmed.
  ASSERT_TRUE(DeletePlant(d, 6));
  EXPECT_EQ(d.Plants.size(), 7u);
}

TEST(Plants, Profiles) {
  Data d = Sample();
  EXPECT_EQ(CountProfiles(d), 2);
  EXPECT_EQ(FreeProfileSlot(d), 3);

  // Paste into a blank slot names it; into a named one keeps the name.
  ASSERT_TRUE(PasteProfile(d, 3));
  EXPECT_EQ(d.Profiles[2].Name, "Copied Profile");
  EXPECT_TRUE(d.Profiles[2].Values == d.Profiles[0].Values);
  ASSERT_TRUE(PasteProfile(d, 2));
  EXPECT_EQ(d.Profiles[1].Name, "Second");
  EXPECT_TRUE(d.Profiles[1].Values == d.Profiles[0].Values);
  EXPECT_TRUE(Repaired(d));

  // Slot 6 of 5 is made by a name or a paste, not by an empty name.
  Data before = d;
  ASSERT_TRUE(RenameProfile(d, 6, " "));
  EXPECT_TRUE(before == d);
  ASSERT_TRUE(RenameProfile(d, 6, " Sixth "));
  ASSERT_EQ(d.Profiles.size(), 6u);
  EXPECT_EQ(d.Profiles[5].Name, "Sixth");
  EXPECT_TRUE(Repaired(d));

  ASSERT_TRUE(SelectProfile(d, 6));
  EXPECT_EQ(d.ActiveProfile, 6);
  // Selecting writes the choice into the plant in use as well; without it the plant would bring
  // back profile 1 when next selected.
  EXPECT_EQ(d.Plants[0].Profile, 6);
  EXPECT_TRUE(Repaired(d));

  // Deleting slot 6 is refused while in use; once plant 1 moves away, the
  // trailing blank slot goes.
  ASSERT_TRUE(SelectProfile(d, 1));
  ASSERT_TRUE(DeleteProfile(d, 6));
  EXPECT_EQ(d.Profiles.size(), 5u);
  EXPECT_TRUE(Repaired(d));

  // A free plant slot that pointed at a deleted profile follows the active one.
  d.Plants[3].Profile = 3;
  ASSERT_TRUE(DeleteProfile(d, 3));
  EXPECT_EQ(d.Profiles[2].Name, "");
  EXPECT_TRUE(d.Profiles[2].Values.empty());
  EXPECT_EQ(d.Plants[3].Profile, 1);
  EXPECT_TRUE(Repaired(d));
}

TEST(Plants, ProfileSlotsStayWhilePointedAt) {
  Data d = Sample();
  for (std::int64_t s = 3; s <= 7; ++s) ASSERT_TRUE(RenameProfile(d, s, "Pr" + std::to_string(s)));
  ASSERT_TRUE(RenamePlant(d, 3, "Third"));
  d.Plants[2].Profile = 6;
  ASSERT_TRUE(DeleteProfile(d, 7));
  EXPECT_EQ(d.Profiles.size(), 6u);  // plant 3 points at slot 6
  EXPECT_TRUE(Repaired(d));
}

TEST(Models, CopyModelNames) {
  struct Case {
    const char* name;
    std::vector<std::string> others;  // names of the models in slots 2, 4, ...
    std::string source;
    std::string expect;
  };
  // The two escaped bytes are one UTF-8 character: with 49 letters a they make 50 characters but
  // 51 bytes, so a cut counted in bytes would lose the last a. In the final case the 50th
  // character is a blank, which is trimmed before COPY is added.
  const Case cases[] = {
      {"plain", {}, "  Broiler ", "Broiler COPY"},
      {"first candidate taken in other case", {"broiler copy "}, "Broiler", "Broiler COPY 2"},
      {"two taken", {"BROILER COPY", "Broiler COPY 2"}, "Broiler", "Broiler COPY 3"},
      {"long name cut to 50 characters", {},
       "\xC3\xA9" + std::string(49, 'a') + "   xyz", "\xC3\xA9" + std::string(49, 'a') + " COPY"},
      {"cut ends in a blank", {}, std::string(49, 'b') + " c", std::string(49, 'b') + " COPY"},
  };
  for (const Case& c : cases) {
    Plant p;
    p.Models.push_back(Model{.Slot = 1, .Name = c.source, .Rate = 3});
    std::int64_t slot = 2;
    for (const std::string& n : c.others) {
      p.Models.push_back(Model{.Slot = slot, .Name = n});
      slot += 2;
    }
    Result<std::int64_t> got = CopyModel(p, 1);
    ASSERT_TRUE(got) << c.name;
    // The copy is sorted in by slot, so it need not be the last model; the returned slot finds it.
    // With other models in 2 and 4 it gets slot 3.
    auto it = std::find_if(p.Models.begin(), p.Models.end(), [&](const Model& m) { return m.Slot == *got; });
    ASSERT_NE(it, p.Models.end()) << c.name;
    EXPECT_EQ(it->Name, c.expect) << c.name;
  }
}

TEST(Models, CopyModelTakesTheSmallestFreeSlot) {
  Data d = Sample();
  Plant& p = d.Plants[0];
  // Gives the original a saved file and a share, so the empty fields checked in the copy prove
  // that they were dropped.
  p.Models[0].LastSaved = "x.xlsx";
  p.Models[0].Share = 40;
  Result<std::int64_t> slot = CopyModel(p, 1);
  ASSERT_TRUE(slot);
  EXPECT_EQ(*slot, 2);
  ASSERT_EQ(p.Models.size(), 3u);
  // Slots 1 and 3 were taken; the copy gets 2 and sorting puts it at index 1.
  const Model& copy = p.Models[1];
  EXPECT_EQ(copy.Slot, 2);
  EXPECT_EQ(copy.Name, "Broiler COPY");
  EXPECT_TRUE(copy.IngLimits == p.Models[0].IngLimits);
  EXPECT_TRUE(copy.Ratios == p.Models[0].Ratios);
  EXPECT_TRUE(copy.NutSel == p.Models[0].NutSel);
  EXPECT_EQ(copy.LastSaved, "");
  EXPECT_FALSE(copy.Current);
  EXPECT_FALSE(copy.Share);
  EXPECT_EQ(p.Models[2].Slot, 3);
  EXPECT_EQ(CountModels(p), 3);
  EXPECT_TRUE(Repaired(d));
  EXPECT_TRUE(Dangling(d).empty());
}

TEST(Models, NameRateAndDelete) {
  Data d = Sample();
  Plant& p = d.Plants[0];
  SetModelName(p, 2, "Starter", "S1");
  ASSERT_EQ(p.Models.size(), 3u);
  EXPECT_EQ(p.Models[1].Slot, 2);
  EXPECT_EQ(p.Models[1].Name, "Starter");
  EXPECT_TRUE(Repaired(d));

  // Emptied name and code drop a model that holds nothing else.
  SetModelName(p, 2, "", " ");
  EXPECT_EQ(p.Models.size(), 2u);
  // One with limits stays.
  SetModelName(p, 1, "", "");
  ASSERT_EQ(p.Models.size(), 2u);
  EXPECT_EQ(p.Models[0].Name, "");
  EXPECT_TRUE(Repaired(d));

  // Slots below 1 and values that cannot be written change nothing.
  Data before = d;
  // Slots 0 and -1 are turned down before a model is made for them, and an infinite rate before
  // the model in slot 3 is touched.
  SetModelName(p, 0, "Zero", "");
  SetRate(p, -1, 5, true);
  SetRate(p, 3, std::numeric_limits<double>::infinity(), true);
  EXPECT_TRUE(before == d);

  // The model in slot 3 is at index 1, as slot 2 was dropped above.
  SetRate(p, 3, 12.5, true);
  EXPECT_EQ(p.Models[1].Rate, 12.5);
  // The date is that of the day the test runs, so only its shape can be checked.
  EXPECT_TRUE(testing::Shaped(p.Models[1].RateDate, "dd-Aaa-dddd"))
      << p.Models[1].RateDate;
  std::string date = p.Models[1].RateDate;
  SetRate(p, 3, std::nullopt, true);  // clearing keeps the date
  EXPECT_FALSE(p.Models[1].Rate);
  EXPECT_EQ(p.Models[1].RateDate, date);
  SetRate(p, 3, 7, false);
  EXPECT_EQ(p.Models[1].RateDate, date);

  // A rate alone keeps a model; clearing it drops the model again.
  SetRate(p, 5, 9, false);
  // The third model is the one SetRate made for slot 5; it holds nothing but the rate.
  EXPECT_EQ(p.Models.size(), 3u);
  SetRate(p, 5, std::nullopt, false);
  EXPECT_EQ(p.Models.size(), 2u);
  EXPECT_TRUE(Repaired(d));

  DeleteModel(p, 1);
  ASSERT_EQ(p.Models.size(), 1u);
  EXPECT_EQ(p.Models[0].Slot, 3);
  DeleteModel(p, 42);
  EXPECT_EQ(p.Models.size(), 1u);
  EXPECT_TRUE(Repaired(d));
}

TEST(Plants, OwnSettingsOfThePlantInUse) {
  Data d = Sample();
  // Compares addresses: the result has to be the plant in the data and not a copy, or the write
  // through Own(d) below would be lost.
  EXPECT_EQ(&PlantInUse(d), &d.Plants[0]);
  Own(d).CompBatch = 1000;
  EXPECT_EQ(d.Plants[0].Own->CompBatch, 1000);
  d.Plants[0].Own.reset();
  // The const overload returns shared empty settings and does not create any in the plant.
  EXPECT_EQ(Own(std::as_const(d)).CompBatch, std::nullopt);
  Own(d).CFPBag = 50;  // created empty when missing
  ASSERT_TRUE(d.Plants[0].Own);
  EXPECT_EQ(d.Plants[0].Own->CFPBag, 50);

  EXPECT_EQ(ActiveValues(d).size(), 4u);
  // Data that never went through Ensure: the const forms answer with empty objects, while the
  // non-const PlantInUse requires a CurrentPlant in range.
  Data odd;
  EXPECT_TRUE(ActiveValues(odd).empty());
  EXPECT_TRUE(PlantInUse(std::as_const(odd)).Name.empty());
}

}  // namespace
}  // namespace zarn::model
