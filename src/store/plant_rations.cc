/*
 * Moves saved rations out of the Feed Store into a dated subfolder when their plant's place is
 * reused, the plant is deleted or the data is reset. All three entry points go through
 * movePlantRations, which lists the files, makes the folder, moves them one by one and then counts
 * what stayed. They turn its counts into text for the user. Only clearPlantSlot can refuse: it
 * returns an error when rations remain, while the other two just report, and what they leave
 * behind is picked up by clearPlantSlot later.
 */
#include "store/plant_rations.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/log.h"
#include "base/path.h"
#include "base/utf8.h"
#include "model/text.h"
#include "store/files.h"
#include "store/paths.h"
#include "store/ration_names.h"

namespace zarn::store {

namespace fs = std::filesystem;

namespace {

// An error while asking counts as no folder.
bool isFolder(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(FsPath(path), ec);
}

// The saved rations directly in the folder whose plant the test accepts, each
// under the name it stands for, sorted. A file and its cloud placeholder are
// both listed, under the same name.
Result<std::vector<std::string>> matching(const std::string& folder,
                                          const std::function<bool(std::int64_t)>& which) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(FsPath(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code kind;
    // Skipping folders is what takes moved rations out of play: they lie in a subfolder of the
    // same Feed Store and must not be found again.
    if (it->is_directory(kind)) continue;
    // The placeholder's dot and ending are stripped first, so that plantOfFile sees the name of
    // the ration itself.
    std::string name = cloudName(Utf8(it->path().filename())).first;
    auto plant = plantOfFile(name);
    if (plant && which(*plant)) names.push_back(std::move(name));
  }
  // An error in the middle of the listing fails the whole call; a short list would pass for a
  // complete one.
  if (ec) return Unexpected(Fail("open " + folder + ": " + ec.message()));
  std::sort(names.begin(), names.end());
  return names;
}

// Moves the file, or when it is not there its cloud placeholder.
Status moveOne(const std::string& from, const std::string& to, const std::string& name) {
  Status s = renameRetry(Join(from, name), Join(to, name));
  // Only a missing file leads on to the placeholder; any other error is returned as it is. When
  // matching lists a name twice, the first call moves the file and the second, finding it gone,
  // moves the placeholder.
  if (s || !s.error().Is(ErrorKind::kNotFound)) return s;
  std::string placeholder = cloudPlaceholder(name);
  return renameRetry(Join(from, placeholder), Join(to, placeholder));
}

// "%d saved ration" or "%d saved rations".
std::string savedCount(int n) { return std::to_string(n) + (n == 1 ? " saved ration" : " saved rations"); }

// The paragraph joint of the notes: a blank line between paragraphs.
void paragraph(std::string& text, const std::string& more) {
  if (!text.empty()) text += "\n\n";
  text += more;
}

constexpr std::string_view kBeforeNewPlant =
    "Before a new plant is added, ZARN moves saved rations of an earlier plant in its place out of the "
    "Feed Store, so they do not show under the new plant.";

constexpr std::string_view kMovedLater =
    "ZARN moves them out of the Feed Store before a new plant is added in this place.";

}  // namespace

Result<std::string> newFolder(const std::string& parent, const std::string& name) {
  for (int n = 1; n <= 999; ++n) {
    std::string path = Join(parent, numbered(name, n, ""));
    std::error_code ec;
    // An existing folder gives false without an error, an existing file gives file_exists. Both
    // lead to the next number, so the folder returned is always one made by this call and never
    // one that already holds files.
    bool created = fs::create_directory(FsPath(path), ec);
    // A file of that name takes the name as much as a folder does.
    if (!created && (!ec || ec == std::errc::file_exists)) continue;
    // Other errors, such as a missing parent, would come back for every number, so they end the
    // search at once.
    if (ec) return Unexpected(Fail("mkdir " + path + ": " + ec.message()));
    // The process's file-creation mask may take more away, never add.
    fs::permissions(FsPath(path), fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove, ec);
    return path;
  }
  return Unexpected(Fail("no free folder name"));
}

// Makes a folder name out of free text. Each run of blanks, control characters and characters from
// kBad becomes one space, and the result has at most 40 characters. "Mill: A/B " gives "Mill A B".
// Text with nothing usable gives an empty string, which the caller has to replace.
std::string folderSafe(std::string_view text) {
  std::string out;
  bool space = false;
  for (std::string_view rest = text; !rest.empty();) {
    std::string_view ch = model::FirstChars(rest, 1);
    rest.remove_prefix(ch.size());
    unsigned char b = static_cast<unsigned char>(ch.front());
    constexpr std::string_view kBad = "<>:\"/\\|?*";
    bool replaced = ch.size() == 1 && (b < 0x20 || kBad.find(ch.front()) != std::string_view::npos);
    if (replaced || model::Blank(ch)) {
      space = true;
      continue;
    }
    // The space is written only when the next kept character arrives, which folds a whole run into
    // one.
    if (space) out += ' ';
    space = false;
    // A broken byte is no character of any file system's names.
    if (ch.size() == 1 && b >= 0x80)
      AppendUtf8(out, 0xFFFD);
    else
      out += ch;
  }
  if (space) out += ' ';
  // The cut comes before the trimming, so a space or dot that ends up last because of the cut is
  // removed too. Windows drops trailing dots and spaces from names, and a leading dot hides a
  // folder on POSIX systems.
  std::string_view cut = model::FirstChars(out, 40);
  std::size_t first = cut.find_first_not_of(" .");
  if (first == std::string_view::npos) return {};
  std::size_t last = cut.find_last_not_of(" .");
  return std::string(cut.substr(first, last - first + 1));
}

Result<RationsMove> movePlantRations(const std::string& feedStore, const std::function<bool(std::int64_t)>& which,
                                     const std::string& folderName) {
  auto found = matching(feedStore, which);
  if (!found) return Unexpected(found.error());
  RationsMove out;
  // Returning here keeps a Feed Store without matching rations free of an empty folder.
  if (found->empty()) return out;

  auto folder = newFolder(feedStore, folderName);
  // A folder that cannot be made is not an error of the call: all rations are reported as left,
  // and the caller words that for the user. Only a Feed Store that cannot be listed gives an
  // error.
  if (!folder) {
    Log("plant: no folder for saved rations could be made in the Feed Store (" + folder.error().Text + ")");
    out.Left = static_cast<int>(found->size());
    return out;
  }
  for (const std::string& name : *found) {
    Status s = moveOne(feedStore, *folder, name);
    if (s)
      ++out.Moved;
    else if (!s.error().Is(ErrorKind::kNotFound))
      Log("plant: " + Join(feedStore, name) + " could not be moved into " + *folder + " (" + s.error().Text + ")");
  }

  auto left = matching(feedStore, which);
  // The second listing is the better count, because a vanished file is then not taken for one left
  // behind. If it fails, the difference has to do: 5 found and 3 moved give 2.
  out.Left = left ? static_cast<int>(left->size()) : static_cast<int>(found->size()) - out.Moved;
  if (out.Moved > 0) {
    // The name is read back from the path, since newFolder may have taken a numbered one.
    out.Folder = Utf8(FsPath(*folder).filename());
  } else {
    std::error_code ec;
    // Nothing was moved, so the new folder goes again; fs::remove does not delete a folder that
    // has something in it.
    fs::remove(FsPath(*folder), ec);
  }
  return out;
}

// Slots count from 1. With three plants, slot 4 appends a new one, and slot 2 is free when
// plants[1] has a blank name and is not the current plant. Slots 0 and 5 are refused before the
// index is used.
bool newPlantSlot(const model::Data& d, std::int64_t slot, std::string_view name) {
  if (model::Blank(name)) return false;
  const auto& plants = d.Plants;
  if (slot == static_cast<std::int64_t>(plants.size()) + 1) return true;
  if (slot < 1 || slot > static_cast<std::int64_t>(plants.size())) return false;
  return model::Blank(plants[static_cast<std::size_t>(slot - 1)].Name) && slot != d.CurrentPlant;
}

// An error means that the plant must not be added, and its text is meant for the user. An empty
// string means that nothing had to be moved; other text tells what was moved.
Result<std::string> clearPlantSlot(const model::Data& d, std::int64_t slot) {
  std::string store(model::Trim(d.Settings.FeedStore));
  if (store.empty())
    return Unexpected(MsgError("Please set the Feed Store folder on Home first.\n\n" + std::string(kBeforeNewPlant)));
  // Shared by two cases: the folder is not there, or it is there but cannot be listed.
  auto unavailable = [&] {
    return Unexpected(MsgError("The Feed Store folder is not available now:\n" + store + "\n\n" +
                               std::string(kBeforeNewPlant) +
                               " Please check the Feed Store folder on Home, then add the plant again."));
  };
  if (!isFolder(store)) return unavailable();
  auto moved = movePlantRations(store, [slot](std::int64_t p) { return p == slot; },
                                "Earlier plant " + std::to_string(slot) + " - " + today());
  if (!moved) return unavailable();

  const bool one = moved->Moved == 1;
  // One ration left is enough to refuse. Those already moved stay in their folder and are named in
  // the text, so the next attempt only has to deal with the rest.
  if (moved->Left > 0) {
    const bool oneLeft = moved->Left == 1;
    std::string text = savedCount(moved->Left) +
                       " of an earlier plant in this place could not be moved out of the Feed Store (a file may be "
                       "open in another program).\n" +
                       (oneLeft ? "It would show" : "They would show") +
                       " under the new plant, so the plant was not added. Please close " + (oneLeft ? "it" : "them") +
                       ", then add the plant again.";
    if (moved->Moved > 0)
      text += "\n\n" + (one ? std::string("1 other ration was") : std::to_string(moved->Moved) + " others were") +
              " moved into the folder \"" + moved->Folder + "\" in the Feed Store.";
    return Unexpected(MsgError(std::move(text)));
  }
  if (moved->Moved == 0) return std::string();
  return "The Feed Store had " + savedCount(moved->Moved) + " of an earlier plant in this place (plant " +
         std::to_string(slot) + "). " + (one ? "It is moved" : "They are moved") + " into the folder \"" +
         moved->Folder + "\" in the Feed Store, so " + (one ? "it does" : "they do") + " not show under the new plant.";
}

// The result is only a note for the user, empty when there is nothing to tell; no failure here is
// passed on as an error.
std::string moveDeletedRations(const model::Data& d, std::int64_t slot, const std::string& name) {
  std::string store(model::Trim(d.Settings.FeedStore));
  if (store.empty()) return {};
  if (!isFolder(store))
    return "The Feed Store folder is not available now, so the saved rations of this plant stay in it. " +
           std::string(kMovedLater);
  // A name made only of characters that folders cannot carry still gives the
  // folder a middle part.
  std::string shown = folderSafe(name);
  if (shown.empty()) shown = "plant " + std::to_string(slot);
  auto moved = movePlantRations(store, [slot](std::int64_t p) { return p == slot; },
                                "Deleted plant - " + shown + " - " + today());
  if (!moved)
    return "The Feed Store folder could not be read now, so the saved rations of this plant stay in it. " +
           std::string(kMovedLater);

  std::string text;
  // Both paragraphs can appear: with 3 moved and 1 left the user reads about each.
  if (moved->Moved > 0) {
    const bool one = moved->Moved == 1;
    text = (one ? std::string("The saved ration") : "The " + std::to_string(moved->Moved) + " saved rations") +
           " of this plant " + (one ? "is moved" : "are moved") + " into the folder \"" + moved->Folder +
           "\" in the Feed Store.";
  }
  if (moved->Left > 0) {
    const bool one = moved->Left == 1;
    paragraph(text, savedCount(moved->Left) +
                        " of this plant could not be moved (a file may be open in another program). " +
                        (one ? "It stays" : "They stay") + " in the Feed Store; ZARN moves " + (one ? "it" : "them") +
                        " before a new plant is added in this place.");
  }
  return text;
}

std::string moveResetRations(const std::string& before, const std::string& after) {
  // Built once, so both Feed Stores ask for the same folder name even if the date changes between
  // them.
  const std::string name = "Default Reset - " + today();
  std::vector<std::string> handled, folders;
  std::string unavailable;  // the folder used before the reset, when it is gone
  int moved = 0, left = 0;
  // The order matters: index 0 is the folder used before the reset, and only that one may be
  // reported as unavailable.
  const std::string stores[] = {std::string(model::Trim(before)), std::string(model::Trim(after))};
  for (int i = 0; i < 2; ++i) {
    const std::string& store = stores[i];
    // SamePath also catches one folder written in two ways. A second pass over it would count the
    // rations left behind twice.
    auto same = [&](const std::string& h) { return SamePath(h, store); };
    if (store.empty() || std::any_of(handled.begin(), handled.end(), same)) continue;
    handled.push_back(store);
    if (!isFolder(store)) {
      // The folder of the reset data was made by the reset itself; when even
      // that failed, the text about the folder used before would name the
      // wrong one.
      if (i == 0) unavailable = store;
      continue;
    }
    // Every plant number is accepted, but files for which plantOfFile gives none still stay where
    // they are.
    auto r = movePlantRations(store, [](std::int64_t) { return true; }, name);
    if (!r) {
      Log("reset: the Feed Store " + store + " could not be read (" + r.error().Text + ")");
      // An unreadable Feed Store appears in the log only and adds nothing to the counts or the
      // text.
      continue;
    }
    moved += r->Moved;
    left += r->Left;
    if (!r->Folder.empty()) folders.push_back(r->Folder);
  }

  std::string text;
  if (moved > 0) {
    const bool one = moved == 1;
    std::string place;
    // A folder name is recorded whenever something was moved, so folders has one or two entries
    // here. If two differ, because one had to be numbered, the text uses the common name.
    if (folders.size() == 1)
      place = "the folder \"" + folders[0] + "\" in the Feed Store";
    else
      place = "a folder \"" + (folders[0] == folders[1] ? folders[0] : name) +
              "\" in the Feed Store used before the reset and in the one used now";
    text = (one ? std::string("The saved ration") : "The " + std::to_string(moved) + " saved rations") +
           " of the plants before the reset " + (one ? "is moved" : "are moved") + " into " + place + ", so " +
           (one ? "it does" : "they do") + " not show under the new plants.";
  }
  if (left > 0)
    paragraph(text, savedCount(left) + " could not be moved (a file may be open in another program) and " +
                        (left == 1 ? "stays" : "stay") + " in the Feed Store.");
  // This paragraph stands on its own, as rations may have been moved in the other folder while
  // this one could not be reached.
  if (!unavailable.empty())
    paragraph(text, "The Feed Store folder used before the reset is not available now:\n" + unavailable +
                        "\nIts saved rations were not moved: please move them out of it before it is used again.");
  return text;
}

}  // namespace zarn::store
