// Session, login and Home: from the start of the program to the Home screen
// and back out.
#ifndef ZARN_SERVER_API_SESSION_H_
#define ZARN_SERVER_API_SESSION_H_

#include <string>
#include <vector>

#include "model/data.h"
#include "server/frame.h"
#include "server/wire.h"

namespace zarn::server {

// The routes of the session, login and Home.
std::vector<Route> SessionRoutes();

// The trimmed name of the active profile; empty when there is none.
std::string activeProfileName(const model::Data& d);

// The currency of the plant in use (Pakistani rupee when it has none).
model::Currency currencyOf(const model::Data& d);

template <class F>
void Fields(const model::Currency& r, F&& f, Wire) {
  f("code", r.Code, kAlways);
  f("name", r.Name, kAlways);
  f("symbol", r.Symbol, kAlways);
}

}  // namespace zarn::server

#endif  // ZARN_SERVER_API_SESSION_H_
