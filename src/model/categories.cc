#include "model/categories.h"

#include <algorithm>
#include <string>

#include "model/text.h"

namespace zarn::model {

const NutCategory* findCategory(const Data& d, std::string_view name) {
  for (const NutCategory& c : d.NutCategories) {
    if (EqualFold(c.Name, name)) return &c;
  }
  return nullptr;
}

NutCategory* findCategory(Data& d, std::string_view name) {
  for (NutCategory& c : d.NutCategories) {
    if (EqualFold(c.Name, name)) return &c;
  }
  return nullptr;
}

NutSub* findSub(NutCategory& c, std::string_view name) {
  for (NutSub& s : c.Subs) {
    if (EqualFold(s.Name, name)) return &s;
  }
  return nullptr;
}

bool ScalesWithCP(const Data& d, std::int64_t code) {
  if (code < 4 || code - 4 >= static_cast<std::int64_t>(d.Nutrients.size())) return false;
  const Nutrient& n = d.Nutrients[static_cast<std::size_t>(code - 4)];
  if (n.Category.empty()) return false;
  const NutCategory* c = findCategory(d, n.Category);
  if (c == nullptr) return false;
  if (c->CP) return true;
  if (n.Sub.empty()) return false;
  for (const NutSub& s : c->Subs) {
    if (EqualFold(s.Name, n.Sub)) return s.CP;
  }
  return false;
}

Status AddCategory(Data& d, std::string_view category, std::string_view name) {
  name = Trim(name);
  if (name.empty()) return Unexpected(MsgError("Please type a name"));
  if (!category.empty()) {
    NutCategory* c = findCategory(d, category);
    if (c == nullptr) return Unexpected(MsgError("Please select a category first"));
    if (findSub(*c, name) != nullptr) return Unexpected(MsgError("This sub category already exists"));
    c->Subs.push_back(NutSub{.Name = std::string(name), .CP = false});
    return {};
  }
  if (findCategory(d, name) != nullptr) return Unexpected(MsgError("This category already exists"));
  NutCategory c{.Name = std::string(name), .CP = false, .Subs = {}};
  c.Subs.Create();
  d.NutCategories.push_back(std::move(c));
  return {};
}

Status RenameCategory(Data& d, std::string_view category, std::string_view sub, std::string_view name) {
  name = Trim(name);
  if (name.empty()) return Unexpected(MsgError("Please type a name"));
  NutCategory* c = findCategory(d, category);
  if (c == nullptr) return Unexpected(MsgError("Please select a category first"));
  if (!sub.empty()) {
    NutSub* s = findSub(*c, sub);
    if (s == nullptr) return Unexpected(MsgError("Please select a sub category first"));
    NutSub* same = findSub(*c, name);
    if (same != nullptr && same != s) return Unexpected(MsgError("This sub category already exists"));
    for (Nutrient& n : d.Nutrients) {
      if (EqualFold(n.Category, c->Name) && EqualFold(n.Sub, s->Name)) n.Sub = std::string(name);
    }
    s->Name = std::string(name);
    return {};
  }
  const NutCategory* same = findCategory(d, name);
  if (same != nullptr && same != c) return Unexpected(MsgError("This category already exists"));
  for (Nutrient& n : d.Nutrients) {
    if (EqualFold(n.Category, c->Name)) n.Category = std::string(name);
  }
  c->Name = std::string(name);
  return {};
}

void DeleteCategory(Data& d, std::string_view category, std::string_view sub) {
  NutCategory* c = findCategory(d, category);
  if (c == nullptr) return;
  if (sub.empty()) {
    for (Nutrient& n : d.Nutrients) {
      if (!EqualFold(n.Category, c->Name)) continue;
      n.Category.clear();
      n.Sub.clear();
    }
    d.NutCategories.erase(d.NutCategories.begin() + (c - d.NutCategories.data()));
    return;
  }
  NutSub* s = findSub(*c, sub);
  if (s == nullptr) return;
  for (Nutrient& n : d.Nutrients) {
    if (EqualFold(n.Category, c->Name) && EqualFold(n.Sub, s->Name)) n.Sub.clear();
  }
  c->Subs.erase(c->Subs.begin() + (s - c->Subs.data()));
}

void SetCategoryCP(Data& d, std::string_view category, std::string_view sub, bool on) {
  NutCategory* c = findCategory(d, category);
  if (c == nullptr) return;
  if (sub.empty()) {
    c->CP = on;
    return;
  }
  for (NutSub& s : c->Subs) {
    if (EqualFold(s.Name, sub)) s.CP = on;
  }
}

}  // namespace zarn::model
