#include "server/api_saving.h"

#include <filesystem>

#include "base/path.h"
#include "model/plants.h"

namespace zarn::server {

namespace {

// The message for a character the text must not hold; the full stop is
// spelled out, as it is hard to see.
std::string removeMessage(char c, std::string_view where) {
  std::string what = c == '.' ? "DOT ." : std::string(1, c);
  return "Please Remove " + what + " in " + std::string(where);
}

template <class Limits, class Rows>
void writeLimits(Limits& table, const Rows& rows) {
  table.Create();
  for (const auto& row : rows) {
    if (row.Min || row.Max)
      table[row.Code] = model::Limit{row.Min, row.Max};
    else
      table.erase(row.Code);
  }
}

}  // namespace

Status checkRation(std::string_view name, std::string_view remarks) {
  for (char c : std::string_view("<>?[].:|*"))
    if (remarks.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Remarks Column")));
  for (char c : std::string_view("<>?[/].:|*"))
    if (name.find(c) != std::string_view::npos) return Unexpected(MsgError(removeMessage(c, "Formula Name")));
  for (std::string_view text : {name, remarks})
    for (char c : text)
      if (c == '\\' || c == '/' || c == '"' || (static_cast<unsigned char>(c) < 32))
        return Unexpected(MsgError(
            "The ration could not be saved.\nThe Formula Name and Remarks cannot contain \\ / or \"."));
  return {};
}

bool feedStoreOK(const std::string& folder) {
  if (folder.find_first_not_of(" \t\r\n") == std::string::npos) return false;
  std::error_code ec;
  return std::filesystem::is_directory(FsPath(folder), ec);
}

void saveModelLimits(model::Data& d, const formula::Work& w) {
  model::Model* m = model::ModelOf(d, w.Plant, w.Model);
  if (!m) return;
  writeLimits(m->IngLimits, w.Ings);
  writeLimits(m->NutLimits, w.Nuts);
}

}  // namespace zarn::server
