// Session, login and Home: from the start of the program to the Home screen
// and back out.
#include <chrono>
#include <filesystem>
#include <thread>

#include "base/crypto.h"
#include "base/embedded.h"
#include "base/path.h"
#include "model/format.h"
#include "model/model.h"
#include "model/text.h"
#include "server/frame.h"
#include "server/paths.h"
#include "server/password.h"

namespace zarn::embedded {
FileTree Starter();
}

namespace zarn::server {

namespace fs = std::filesystem;

namespace {

const model::Currency kCurrencies[] = {
    {"AFN", "Afghan Afghani", "Af"},
    {"ALL", "Albanian Lek", "L"},
    {"DZD", "Algerian Dinar", "DA"},
    {"AOA", "Angolan Kwanza", "Kz"},
    {"ARS", "Argentine Peso", "$"},
    {"AMD", "Armenian Dram", "AMD"},
    {"AWG", "Aruban Florin", "Afl."},
    {"AUD", "Australian Dollar", "A$"},
    {"AZN", "Azerbaijani Manat", "₼"},
    {"BSD", "Bahamian Dollar", "B$"},
    {"BHD", "Bahraini Dinar", "BD"},
    {"BDT", "Bangladeshi Taka", "৳"},
    {"BBD", "Barbadian Dollar", "Bds$"},
    {"BYN", "Belarusian Ruble", "Br"},
    {"BZD", "Belize Dollar", "BZ$"},
    {"BMD", "Bermudan Dollar", "BD$"},
    {"BTN", "Bhutanese Ngultrum", "Nu."},
    {"BOB", "Bolivian Boliviano", "Bs."},
    {"BAM", "Bosnia-Herzegovina Convertible Mark", "KM"},
    {"BWP", "Botswanan Pula", "P"},
    {"BRL", "Brazilian Real", "R$"},
    {"GBP", "British Pound", "£"},
    {"BND", "Brunei Dollar", "B$"},
    {"BIF", "Burundian Franc", "FBu"},
    {"KHR", "Cambodian Riel", "KHR"},
    {"CAD", "Canadian Dollar", "CA$"},
    {"CVE", "Cape Verdean Escudo", "Esc"},
    {"XCG", "Caribbean Guilder", "Cg"},
    {"KYD", "Cayman Islands Dollar", "CI$"},
    {"XAF", "Central African CFA Franc", "FCFA"},
    {"XPF", "CFP Franc", "CFPF"},
    {"CLP", "Chilean Peso", "CLP$"},
    {"CNY", "Chinese Yuan", "¥"},
    {"COP", "Colombian Peso", "COL$"},
    {"KMF", "Comorian Franc", "CF"},
    {"CDF", "Congolese Franc", "FC"},
    {"CRC", "Costa Rican Colón", "₡"},
    {"CUP", "Cuban Peso", "$MN"},
    {"CZK", "Czech Koruna", "Kč"},
    {"DKK", "Danish Krone", "kr"},
    {"DJF", "Djiboutian Franc", "Fdj"},
    {"DOP", "Dominican Peso", "RD$"},
    {"XCD", "East Caribbean Dollar", "EC$"},
    {"EGP", "Egyptian Pound", "E£"},
    {"ERN", "Eritrean Nakfa", "Nfk"},
    {"SZL", "Eswatini Lilangeni", "E"},
    {"ETB", "Ethiopian Birr", "Br"},
    {"EUR", "Euro", "€"},
    {"FKP", "Falkland Islands Pound", "FK£"},
    {"FJD", "Fijian Dollar", "FJ$"},
    {"GMD", "Gambian Dalasi", "D"},
    {"GEL", "Georgian Lari", "₾"},
    {"GHS", "Ghanaian Cedi", "GH₵"},
    {"GIP", "Gibraltar Pound", "£"},
    {"GTQ", "Guatemalan Quetzal", "Q"},
    {"GNF", "Guinean Franc", "FG"},
    {"GYD", "Guyanaese Dollar", "G$"},
    {"HTG", "Haitian Gourde", "G"},
    {"HNL", "Honduran Lempira", "L"},
    {"HKD", "Hong Kong Dollar", "HK$"},
    {"HUF", "Hungarian Forint", "Ft"},
    {"ISK", "Icelandic Króna", "kr"},
    {"INR", "Indian Rupee", "₹"},
    {"IDR", "Indonesian Rupiah", "Rp"},
    {"IRR", "Iranian Rial", "IRR"},
    {"IQD", "Iraqi Dinar", "IQD"},
    {"ILS", "Israeli New Shekel", "₪"},
    {"JMD", "Jamaican Dollar", "J$"},
    {"JPY", "Japanese Yen", "¥"},
    {"JOD", "Jordanian Dinar", "JD"},
    {"KZT", "Kazakhstani Tenge", "₸"},
    {"KES", "Kenyan Shilling", "KSh"},
    {"KWD", "Kuwaiti Dinar", "KD"},
    {"KGS", "Kyrgystani Som", "som"},
    {"LAK", "Laotian Kip", "₭"},
    {"LBP", "Lebanese Pound", "LBP"},
    {"LSL", "Lesotho Loti", "L"},
    {"LRD", "Liberian Dollar", "L$"},
    {"LYD", "Libyan Dinar", "LD"},
    {"MOP", "Macanese Pataca", "MOP$"},
    {"MKD", "Macedonian Denar", "den"},
    {"MGA", "Malagasy Ariary", "Ar"},
    {"MWK", "Malawian Kwacha", "MK"},
    {"MYR", "Malaysian Ringgit", "RM"},
    {"MVR", "Maldivian Rufiyaa", "Rf"},
    {"MRU", "Mauritanian Ouguiya", "UM"},
    {"MUR", "Mauritian Rupee", "Rs"},
    {"MXN", "Mexican Peso", "MX$"},
    {"MDL", "Moldovan Leu", "L"},
    {"MNT", "Mongolian Tugrik", "₮"},
    {"MAD", "Moroccan Dirham", "DH"},
    {"MZN", "Mozambican Metical", "MT"},
    {"MMK", "Myanmar Kyat", "K"},
    {"NAD", "Namibian Dollar", "N$"},
    {"NPR", "Nepalese Rupee", "Rs"},
    {"TWD", "New Taiwan Dollar", "NT$"},
    {"NZD", "New Zealand Dollar", "NZ$"},
    {"NIO", "Nicaraguan Córdoba", "C$"},
    {"NGN", "Nigerian Naira", "₦"},
    {"KPW", "North Korean Won", "₩"},
    {"NOK", "Norwegian Krone", "kr"},
    {"OMR", "Omani Rial", "OMR"},
    {"PKR", "Pakistani Rupee", "Rs"},
    {"PAB", "Panamanian Balboa", "B/."},
    {"PGK", "Papua New Guinean Kina", "K"},
    {"PYG", "Paraguayan Guarani", "₲"},
    {"PEN", "Peruvian Sol", "S/"},
    {"PHP", "Philippine Peso", "₱"},
    {"PLN", "Polish Zloty", "zł"},
    {"QAR", "Qatari Riyal", "QAR"},
    {"RON", "Romanian Leu", "lei"},
    {"RUB", "Russian Ruble", "₽"},
    {"RWF", "Rwandan Franc", "RF"},
    {"SHP", "St. Helena Pound", "£"},
    {"WST", "Samoan Tala", "WS$"},
    {"STN", "São Tomé & Príncipe Dobra", "Db"},
    {"SAR", "Saudi Riyal", "SAR"},
    {"RSD", "Serbian Dinar", "din."},
    {"SCR", "Seychellois Rupee", "SR"},
    {"SLE", "Sierra Leonean Leone", "Le"},
    {"SGD", "Singapore Dollar", "S$"},
    {"SBD", "Solomon Islands Dollar", "SI$"},
    {"SOS", "Somali Shilling", "Sh.So."},
    {"ZAR", "South African Rand", "R"},
    {"KRW", "South Korean Won", "₩"},
    {"SSP", "South Sudanese Pound", "SSP"},
    {"LKR", "Sri Lankan Rupee", "Rs"},
    {"SDG", "Sudanese Pound", "SDG"},
    {"SRD", "Surinamese Dollar", "Sr$"},
    {"SEK", "Swedish Krona", "kr"},
    {"CHF", "Swiss Franc", "CHF"},
    {"SYP", "Syrian Pound", "SYP"},
    {"TJS", "Tajikistani Somoni", "SM"},
    {"TZS", "Tanzanian Shilling", "TSh"},
    {"THB", "Thai Baht", "฿"},
    {"TOP", "Tongan Paʻanga", "T$"},
    {"TTD", "Trinidad & Tobago Dollar", "TT$"},
    {"TND", "Tunisian Dinar", "DT"},
    {"TRY", "Turkish Lira", "₺"},
    {"TMT", "Turkmenistani Manat", "TMT"},
    {"AED", "UAE Dirham", "AED"},
    {"UGX", "Ugandan Shilling", "USh"},
    {"UAH", "Ukrainian Hryvnia", "₴"},
    {"UYU", "Uruguayan Peso", "$U"},
    {"USD", "US Dollar", "$"},
    {"UZS", "Uzbekistani Som", "UZS"},
    {"VUV", "Vanuatu Vatu", "VT"},
    {"VES", "Venezuelan Bolívar", "Bs.S"},
    {"VND", "Vietnamese Dong", "₫"},
    {"XOF", "West African CFA Franc", "F CFA"},
    {"YER", "Yemeni Rial", "YER"},
    {"ZMW", "Zambian Kwacha", "ZK"},
    {"ZWG", "Zimbabwe Gold", "ZiG"},
};

// The welcome name: the registered name, trimmed, in upper case.
std::string welcomeName(const App& app) {
  if (!app.d) return "ZARN USER";
  std::string name(model::Trim(app.d->Settings.RegisteredName));
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name.empty() ? "ZARN USER" : name;
}

}  // namespace

model::Currency currencyOf(const model::Data& d) {
  const model::PlantSettings& own = model::Own(d);
  const model::Currency* found = nullptr;
  for (const auto& c : kCurrencies)
    if (c.Code == own.CurrencyCode) found = &c;
  if (!found)
    for (const auto& c : kCurrencies)
      if (c.Code == "PKR") found = &c;
  model::Currency out = *found;
  if (!own.CurrencySymbol.empty()) out.Symbol = own.CurrencySymbol;
  return out;
}

Json currencyJson(const model::Currency& c) { return Json{{"code", c.Code}, {"name", c.Name}, {"symbol", c.Symbol}}; }

namespace {

bool loginOK(const App& app, const std::string& user, const std::string& password) {
  const model::Settings& s = app.d->Settings;
  return (s.LoginUser.empty() || s.LoginUser == user) && passwordMatches(s.Password, password);
}

std::string nameOf(const App& app, const std::string& path) {
  return app.folders && app.folders->Name ? app.folders->Name(path) : path;
}

// Reads the named fields of the body; the first failure is returned.
template <class... Fields>
Status readFields(Request& r, Fields&&... fields) {
  auto b = readJSON(r);
  if (!b) return Unexpected(b.error());
  Status s;
  auto one = [&](auto& f) {
    if (s) s = field(*b, f.first, f.second);
  };
  (one(fields), ...);
  return s;
}

template <class T>
std::pair<std::string_view, T&> in(std::string_view key, T& out) {
  return {key, out};
}

}  // namespace

Result<Json> apiSession(App& app, Request&) {
  std::string note = std::exchange(app.note, std::string());
  std::string changed = app.stale ? plantChangedText(app) : std::string();
  app.stale = false;
  bool starter = !app.d && hasStarter(embedded::Starter());
  return Json{{"plantChanged", changed},
              {"note", note},
              {"hasData", app.d != nullptr},
              {"waiting", app.d ? model::IsWaiting(*app.d) : false},
              {"today", today()},
              {"loggedIn", app.loggedIn},
              {"name", welcomeName(app)},
              {"starter", starter},
              {"zarnFolder", app.folders != nullptr}};
}

Result<Json> apiHome(App& app, Request&) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  app.stale = false;
  const model::Data& d = *app.d;
  std::string profile;
  if (d.ActiveProfile >= 1 && static_cast<std::size_t>(d.ActiveProfile) <= d.Profiles.size())
    profile = std::string(model::Trim(d.Profiles[static_cast<std::size_t>(d.ActiveProfile - 1)].Name));
  Json notes = nullptr;
  if (d.Import) {
    notes = Json::array();
    for (const auto& n : d.Import->Notes) notes.push_back(n);
  }
  Json out{{"welcome", welcomeName(app)},
           {"today", today()},
           {"plant", std::string(model::Trim(model::PlantInUse(d).Name))},
           {"profile", profile},
           {"priceList", model::ListName(d)},
           {"feedStore", d.Settings.FeedStore},
           {"backup", d.Settings.Backup},
           {"currency", currencyJson(currencyOf(d))},
           {"lastHome", d.Settings.LastHome},
           {"notes", notes},
           {"waiting", model::IsWaiting(d)},
           {"shortcut", true}};
  if (app.folders) {
    std::string folder = FolderOf(app.DataPath);
    out["zarnFolder"] = Json{{"name", nameOf(app, folder)},
                             {"local", SamePath(folder, app.folders->Local)},
                             {"device", app.folders->Device},
                             {"fixed", app.fixedFolders}};
    out["feedStoreName"] = nameOf(app, d.Settings.FeedStore);
    out["backupName"] = nameOf(app, d.Settings.Backup);
  }
  return out;
}

Result<Json> apiCurrencies(App&, Request&) {
  Json out = Json::array();
  for (const auto& c : kCurrencies) out.push_back(currencyJson(c));
  return out;
}

Result<Json> apiCurrency(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string code;
  if (auto s = readFields(r, in("code", code)); !s) return Unexpected(s.error());
  const model::Currency* found = nullptr;
  for (const auto& c : kCurrencies)
    if (c.Code == code) found = &c;
  if (!found) return Unexpected(MsgError("Please select a currency in the list first."));
  model::PlantSettings& own = model::Own(*app.d);
  own.CurrencyCode = found->Code;
  own.CurrencySymbol = found->Symbol;
  if (auto s = save(app); !s) return Unexpected(Fail("The currency could not be changed (" + s.error().Text + ")."));
  return currencyJson(currencyOf(*app.d));
}

Result<Json> apiSetFolder(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string which, path;
  if (auto s = readFields(r, in("which", which), in("path", path)); !s) return Unexpected(s.error());
  if (which == "backup") {
    app.d->Settings.Backup = path;
  } else if (which == "feedStore") {
    app.d->Settings.FeedStore = path;
  } else {
    return Unexpected(Fail("unknown folder " + Json(which).dump()));
  }
  if (auto s = save(app); !s) return Unexpected(s.error());
  return Json();
}

Result<Json> apiOpenFolder(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string which;
  if (auto s = readFields(r, in("which", which)); !s) return Unexpected(s.error());
  const std::string& folder = which == "backup" ? app.d->Settings.Backup : app.d->Settings.FeedStore;
  if (folder.empty()) return Json();
  std::error_code ec;
  if (!fs::is_directory(FsPath(folder), ec)) return Unexpected(MsgError("This folder does not exist:\n" + folder));
  if (auto s = platform::OpenFolder(folder); !s) return Unexpected(s.error());
  return Json();
}

Result<Json> apiHomeGo(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string button;
  if (auto s = readFields(r, in("button", button)); !s) return Unexpected(s.error());
  static constexpr std::string_view kNeedModel[] = {"formulation", "ingredients", "nutrients", "ratios", "analysis"};
  for (auto n : kNeedModel)
    if (button == n && !model::HasFormulaModel(*app.d)) return Unexpected(MsgError("Please Add Formula Model First"));
  app.d->Settings.LastHome = button;
  if ((button == "formulation" || button == "analysis") && model::Blank(app.d->Settings.FeedStore)) {
    (void)save(app);
    return Unexpected(MsgError("Please Set a Feed Store Folder First"));
  }
  if (button == "database" && !app.dbOpen) return Unexpected(MsgError("Please Enter Correct Password"));
  if (auto s = save(app); !s) return Unexpected(s.error());
  return Json();
}

Result<Json> apiDBLock(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string password;
  bool check = false;
  if (auto s = readFields(r, in("password", password), in("check", check)); !s) return Unexpected(s.error());
  bool correct = passwordMatches(app.d->Settings.Password, password);
  if (check) return Json{{"correct", correct}};
  if (!correct) return Unexpected(MsgError("Please Enter Correct Password"));
  app.dbOpen = true;
  app.d->Settings.LastHome = "database";
  if (auto s = save(app); !s) return Unexpected(s.error());
  return Json{{"correct", true}};
}

Result<Json> apiLogout(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string step;
  bool skipBackup = false;
  if (auto s = readFields(r, in("step", step), in("skipBackup", skipBackup)); !s) return Unexpected(s.error());
  std::string folder(model::Trim(app.d->Settings.Backup));
  std::error_code ec;
  if (step == "check") {
    std::string state = folder.empty() ? "noBackup" : fs::is_directory(FsPath(folder), ec) ? "ok" : "missingBackup";
    return Json{{"state", state}};
  }
  app.d->Settings.LastHome.clear();
  if (auto s = save(app); !s) return Unexpected(s.error());
  std::string copy;
  if (!skipBackup && !folder.empty()) {
    auto bytes = platform::ReadFile(app.DataPath);
    if (!bytes) bytes = model::Encode(*app.d);
    std::string path = Join(folder, fileStamp() + ".zarn");
    if (!bytes || !platform::WriteFileSync(path, *bytes))
      return Unexpected(MsgError("Backup Folder is Moved or Deleted, Please Select Another Folder"));
    copy = path;
  }
  if (app.OnQuit) {
    // Logout ends the program once this answer is on its way.
    std::thread([quit = app.OnQuit] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      quit();
    }).detach();
  }
  return Json{{"backup", copy}};
}

Result<Json> apiLogin(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string user, password;
  bool check = false;
  if (auto s = readFields(r, in("user", user), in("password", password), in("check", check)); !s)
    return Unexpected(s.error());
  bool ok = loginOK(app, user, password);
  if (check) return Json{{"correct", ok}};
  if (!ok) return Unexpected(MsgError("Please Enter Correct Information"));
  app.loggedIn = true;
  app.pwChange = app.dbOpen = app.stale = false;
  return Json{{"ok", true}};
}

Result<Json> apiLoginChange(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string user, password;
  if (auto s = readFields(r, in("user", user), in("password", password)); !s) return Unexpected(s.error());
  if (!loginOK(app, user, password)) return Unexpected(MsgError("Please Enter Correct Username and Password First"));
  app.pwChange = true;
  return Json{{"ok", true}};
}

Result<Json> apiLoginForgot(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string admin;
  if (auto s = readFields(r, in("admin", admin)); !s) return Unexpected(s.error());
  if (!adminAccepted(app.adminFile, admin)) return Unexpected(MsgError("Please Enter Correct Information"));
  app.pwChange = true;
  return Json{{"ok", true}};
}

Result<Json> apiLoginPassword(App& app, Request& r) {
  if (auto s = needData(app); !s) return Unexpected(s.error());
  std::string fresh, confirm;
  bool cancel = false;
  if (auto s = readFields(r, in("new", fresh), in("confirm", confirm), in("cancel", cancel)); !s)
    return Unexpected(s.error());
  if (cancel) {
    app.pwChange = false;
    return Json();
  }
  if (!app.pwChange) return Unexpected(MsgError("Please Enter Correct Username and Password First"));
  if (fresh != confirm) return Unexpected(MsgError("Please Enter Same Password"));
  auto digest = digestPassword(fresh);
  if (!digest) return Unexpected(digest.error());
  app.d->Settings.Password = *digest;
  app.pwChange = false;
  if (auto s = save(app); !s) return Unexpected(s.error());
  return Json{{"message", "Password Has Been Successfuly Updated"}};
}

}  // namespace zarn::server
