// Records of the data file that the API carries whole (the print choices):
// their keys on the wire are the data file's own, taken from its field lists,
// so that no screen module writes them out again.
#ifndef ZARN_SERVER_DATA_FIELDS_H_
#define ZARN_SERVER_DATA_FIELDS_H_

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "model/fields.h"
#include "server/wire.h"

namespace zarn::server {

// Calls f(key, member, kAlways) for every member of the data file record r, in
// the data file's order; a list of texts is given as a plain vector, as the
// wire reads and writes it.
template <class R, class F>
void dataFields(R& r, F& f) {
  model::Fields(r, [&](std::string_view key, auto& member, model::json::Omit) {
    using M = std::remove_reference_t<decltype(member)>;
    using Plain = std::remove_const_t<M>;
    if constexpr (std::is_base_of_v<std::vector<std::string>, Plain> && !std::is_same_v<Plain, std::vector<std::string>>) {
      using Texts = std::conditional_t<std::is_const_v<M>, const std::vector<std::string>, std::vector<std::string>>;
      f(key, static_cast<Texts&>(member), kAlways);
    } else {
      f(key, member, kAlways);
    }
  });
}

}  // namespace zarn::server

#endif  // ZARN_SERVER_DATA_FIELDS_H_
