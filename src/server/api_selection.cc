/*
 * Serves three routes over the loaded data: an overview of the named models with the size of their
 * selections, the selected codes of one slot, and an action that changes a slot. The Fields and
 * Words overloads tie the request and answer structs to their names on the wire. An action goes
 * through the model functions, is saved, and is then read back, so its answer has the same form as
 * that of the plain read. Refusals from the model are passed on as messages for the user.
 */
#include "server/api_selection.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

#include "model/ingredients.h"
#include "model/plants.h"
#include "model/text.h"
#include "server/persist.h"

namespace zarn::server {

namespace {

using model::SelectionKind;

// kOther is the starting value of a request and has no word in the table below; action refuses it.
enum class SelectAction { kOther, kTick, kSet, kDefault };

struct KindQuery {
  std::string Kind{};
};
// Slot stays text here, so that codes can refuse an empty or malformed number with its own
// message.
struct GetQuery {
  std::string Slot{}, Kind{};
};
// A tick reads Code and On, a set reads Codes and gives them all the same On, and a default reads
// neither.
struct ActionRequest {
  SelectAction Action = SelectAction::kOther;
  std::string Kind{};
  std::int64_t Slot = 0, Code = 0;
  std::vector<std::int64_t> Codes{};
  bool On = false;
};

std::span<const Word<SelectAction>> Words(SelectAction, Wire) {
  using enum SelectAction;
  // Static, because the returned span refers to this array after the call has ended.
  static constexpr Word<SelectAction> kWords[] = {{kTick, "tick"}, {kSet, "set"}, {kDefault, "default"}};
  return kWords;
}

template <class F>
void Fields(KindQuery& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
}
template <class F>
void Fields(GetQuery& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("kind", r.Kind, kAlways);
}
template <class F>
void Fields(ActionRequest& r, F&& f, Wire) {
  f("action", r.Action, kAlways);
  f("kind", r.Kind, kAlways);
  f("slot", r.Slot, kAlways);
  f("code", r.Code, kAlways);
  f("codes", r.Codes, kAlways);
  f("on", r.On, kAlways);
}

// Count is the size of the model's selection for the kind asked for, not of both kinds together.
struct SelModel {
  std::int64_t Slot = 0;
  std::string Name{}, Code{};
  std::int64_t Count = 0;
};
struct SelItem {
  std::int64_t Code = 0;
  std::string Name{}, Cat{}, Sub{};
};
struct SelectionView {
  std::string Kind{};
  std::vector<SelModel> Models{};
  std::vector<SelItem> Items{};
  std::int64_t DefaultCount = 0;
};
struct CodesView {
  std::vector<std::int64_t> Codes{};
};

template <class F>
void Fields(const SelModel& r, F&& f, Wire) {
  f("slot", r.Slot, kAlways);
  f("name", r.Name, kAlways);
  f("code", r.Code, kAlways);
  f("count", r.Count, kAlways);
}
template <class F>
void Fields(const SelItem& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("cat", r.Cat, kAlways);
  f("sub", r.Sub, kOmitEmpty);
}
template <class F>
void Fields(const SelectionView& r, F&& f, Wire) {
  f("kind", r.Kind, kAlways);
  f("models", r.Models, kAlways);
  f("items", r.Items, kAlways);
  f("defaultCount", r.DefaultCount, kAlways);
}
template <class F>
void Fields(const CodesView& r, F&& f, Wire) {
  f("codes", r.Codes, kAlways);
}

// Exactly "nut" means the nutrients; anything else the ingredients.
SelectionKind kindOf(std::string_view text) {
  return text == "nut" ? SelectionKind::kNutrients : SelectionKind::kIngredients;
}

std::string trimmed(std::string_view s) { return std::string(model::Trim(s)); }

// The kind is settled once and decides three things: which selection is counted per model, which
// items are listed and which default is counted.
Result<SelectionView> overview(App& app, const KindQuery& q) {
  model::Data& d = *app.d;
  const SelectionKind kind = kindOf(q.Kind);
  const bool nut = kind == SelectionKind::kNutrients;
  const model::Plant& p = model::PlantInUse(d);
  SelectionView out{.Kind = nut ? "nut" : "ing"};
  for (const model::Model& m : p.Models) {
    // Slots with a blank name are skipped, so a model's place in the list can differ from its
    // slot; that is why Slot is sent along.
    if (model::Blank(m.Name)) continue;
    out.Models.push_back(
        {m.Slot, trimmed(m.Name), trimmed(m.Code), static_cast<std::int64_t>(nut ? m.NutSel.size() : m.IngSel.size())});
  }
  if (nut) {
    // Codes in the order that have no named nutrient behind them are left out, so Items can be
    // shorter than the order.
    for (std::int64_t code : model::NutrientOrder(d))
      if (const model::Nutrient* n = model::NamedNutrient(d, code))
        out.Items.push_back({code, trimmed(n->Name), n->Category, n->Sub});
  } else {
    for (std::int64_t code : model::IngredientOrder(d))
      if (const model::Ingredient* g = model::NamedIngredient(d, code))
        out.Items.push_back({code, trimmed(g->Name), g->Category, {}});
  }
  out.DefaultCount = static_cast<std::int64_t>(nut ? p.DefaultNutSel.size() : p.DefaultIngSel.size());
  return out;
}

Result<CodesView> codes(App& app, const GetQuery& q) {
  // from_chars does not skip leading blanks, so the text is trimmed first.
  const std::string_view t = model::Trim(q.Slot);
  std::int64_t slot = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), slot);
  // The number must fill the whole text: " 3 " gives 3, while "3x" stops at the x and is refused,
  // as is a number too large for 64 bits. A negative number parses, and is left to
  // model::Selection to judge.
  if (t.empty() || ec != std::errc() || end != t.data() + t.size())
    return Unexpected(MsgError("Please select a formula model"));
  auto sel = model::Selection(*app.d, kindOf(q.Kind), slot);
  if (!sel) return Unexpected(MsgError(sel.error().Text));
  return CodesView{std::move(*sel)};
}

// Each branch leaves its outcome in done, so a refusal is handled in one place, before the save.
Result<CodesView> action(App& app, const ActionRequest& r) {
  model::Data& d = *app.d;
  const SelectionKind kind = kindOf(r.Kind);
  Status done;
  switch (r.Action) {
    case SelectAction::kTick:
      done = model::SetSelected(d, kind, r.Slot, r.Code, r.On);
      break;
    case SelectAction::kSet:
      // Codes before a refusal keep their change; the next save writes it.
      for (std::int64_t code : r.Codes)
        if (done = model::SetSelected(d, kind, r.Slot, code, r.On); !done) break;
      break;
    case SelectAction::kDefault:
      done = model::SelectDefault(d, kind, r.Slot);
      break;
    default:
      return Unexpected(MsgError("unknown action"));
  }
  if (!done) return Unexpected(MsgError(done.error().Text));
  if (Status s = save(app); !s) return Unexpected(s.error());
  // Read back rather than built from the request: a tick names a single code, and a default names
  // none, yet the answer lists the whole selection.
  auto sel = model::Selection(d, kind, r.Slot);
  if (!sel) return Unexpected(MsgError(sel.error().Text));
  return CodesView{std::move(*sel)};
}

}  // namespace

// The handlers dereference app.d without testing it, so these routes must keep Need::kData.
std::vector<Route> SelectionRoutes() {
  return {
      Get("/api/selection", overview, Need::kData),
      Get("/api/selection/get", codes, Need::kData),
      Post("/api/selection/action", action, Need::kData),
  };
}

}  // namespace zarn::server
