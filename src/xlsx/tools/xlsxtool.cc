// zarn-xlsx: looks inside workbooks, and writes plain ones.
//
//   zarn-xlsx sheets FILE          the sheet names, one a line
//   zarn-xlsx cells FILE SHEET     REF<TAB>KIND<TAB>TEXT for every stored cell, row by row
//   zarn-xlsx names FILE           NAME<TAB>FORMULA for every global defined name
//   zarn-xlsx write OUT.xlsx       a plain workbook from JSON on standard input:
//       [{"name": "Sheet1", "cells": {"A1": 1.5, "B2": "text"}, "widths": {"1": 10}}]
//   zarn-xlsx form ration|analysis OUT.xlsx [CURRENCY]
//                                  a ration or analysis form from JSON on standard input:
//       {"A1": 1.5, "B2": "text", "H3": {"error": "#DIV/0!"}}  (an existing OUT is replaced)
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "xlsx/book.h"
#include "xlsx/cells.h"
#include "xlsx/reader.h"
#include "xlsx/template.h"

namespace {

using namespace zarn;
using namespace zarn::xlsx;

// Gives 1, so that a command can report and leave in one statement; a wrong command line ends with
// 2 instead. The message goes to standard error, apart from the listing on standard output.
int fail(const std::string& text) {
  std::fprintf(stderr, "zarn-xlsx: %s\n", text.c_str());
  return 1;
}

const char* kindName(Kind k) {
  switch (k) {
    case Kind::kNumber: return "number";
    case Kind::kText: return "text";
    case Kind::kBool: return "bool";
    case Kind::kError: return "error";
    default: return "blank";
  }
}

// Tabs and line breaks written as \t, \n and \r, so that a cell stays on one line.
std::string oneLine(std::string_view s) {
  std::string out;
  for (char c : s) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

int sheets(const std::string& path) {
  auto wb = Open(path);
  if (!wb) return fail(wb.error().Text);
  for (const auto& name : wb->SheetNames) std::printf("%s\n", name.c_str());
  return 0;
}

int cells(const std::string& path, const std::string& sheet) {
  auto wb = Open(path);
  if (!wb) return fail(wb.error().Text);
  auto sh = SheetNamed(*wb, sheet);
  if (!sh) return fail(sh.error().Text);
  // A key holds the row above its low 16 bits and the column in them: 0x20003 is row 2, column 3.
  // The row number goes into the printed reference as it is.
  for (const auto& [key, v] : (*sh)->cells) {
    std::string ref = ColLetters(static_cast<std::int64_t>(key & 0xFFFF)) + std::to_string(key >> 16);
    std::printf("%s\t%s\t%s\n", ref.c_str(), kindName(v.kind), oneLine(Text(v)).c_str());
  }
  return 0;
}

int names(const std::string& path) {
  auto wb = Open(path);
  if (!wb) return fail(wb.error().Text);
  for (const auto& [name, formula] : wb->DefinedNames)
    std::printf("%s\t%s\n", name.c_str(), oneLine(formula).c_str());
  return 0;
}

int write(const std::string& path) {
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  // With exceptions turned off by the last argument, bad JSON comes back as a discarded value,
  // which the next line has to test before anything else uses it.
  nlohmann::json doc = nlohmann::json::parse(input, nullptr, false);
  if (doc.is_discarded() || !doc.is_array()) return fail("standard input is not a JSON array of sheets");
  std::vector<BookSheet> book;
  for (const auto& s : doc) {
    if (!s.is_object()) return fail("a sheet is not a JSON object");
    BookSheet b;
    b.Name = s.value("name", std::string());
    // Kept in a local because value() returns a copy, and items() below only refers to the object
    // it walks. A missing key gives an empty object, so a sheet may leave out its cells or widths.
    const nlohmann::json cellList = s.value("cells", nlohmann::json::object());
    const nlohmann::json widthList = s.value("widths", nlohmann::json::object());
    if (!cellList.is_object() || !widthList.is_object()) return fail("\"cells\" and \"widths\" must be JSON objects");
    for (const auto& [ref, v] : cellList.items()) {
      auto at = ParseRef(ref);
      if (!at) return fail("not a cell reference: " + ref);
      auto& cell = b.Cells[{at->row, at->col}];
      // The integer test comes first because is_number() holds for integers too: 3 is stored as an
      // integer, 3.0 as a double.
      if (v.is_number_integer()) cell = v.get<std::int64_t>();
      else if (v.is_number()) cell = v.get<double>();
      else if (v.is_string()) cell = v.get<std::string>();
      else return fail("cell " + ref + " is neither a number nor a text");
    }
    for (const auto& [col, w] : widthList.items()) {
      // Stays 0 when stoll throws on a key that is no number or too large, and the range check
      // below then refuses it together with columns outside 1 to kMaxCols.
      std::int64_t c = 0;
      try {
        c = std::stoll(col);
      } catch (...) {
      }
      if (c < 1 || c > kMaxCols || !w.is_number()) return fail("not a column width: " + col);
      b.Widths[c] = w.get<double>();
    }
    book.push_back(std::move(b));
  }
  // Comes after the whole input has been checked, so a bad cell or width in any sheet returns
  // before the output path is touched.
  if (Status s = WriteBook(path, book); !s) return fail(s.error().Text);
  return 0;
}

int makeForm(const std::string& kind, const std::string& path, const std::string& currency) {
  // Chosen before standard input is read, so an unknown form name fails at once instead of waiting
  // for the JSON.
  const form::Layout* layout = kind == "ration"     ? &form::kRationLayout
                               : kind == "analysis" ? &form::kAnalysisLayout
                                                    : nullptr;
  if (!layout) return fail("no form called " + kind + " (ration, analysis)");
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  nlohmann::json doc = nlohmann::json::parse(input, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return fail("standard input is not a JSON object of cells");
  form::Sheet cells;
  for (const auto& [ref, v] : doc.items()) {
    // Serves only as a check here: form::set is given the reference text itself, not the parsed
    // row and column.
    if (!ParseRef(ref)) return fail("not a cell reference: " + ref);
    // Integers become doubles as well, unlike in write, which keeps them apart.
    if (v.is_number()) form::set(cells, ref, form::NumberCell(v.get<double>()));
    else if (v.is_string()) form::set(cells, ref, form::TextCell(v.get<std::string>()));
    else if (v.is_object() && v.contains("error") && v["error"].is_string())
      form::set(cells, ref, form::ErrorCell(v["error"].get<std::string>()));
    else return fail("cell " + ref + " is neither a number, a text nor {\"error\": text}");
  }
  // The form is built in memory first; when that fails, the function returns before writeFile and
  // an existing file stays as it was.
  auto bytes = form::buildForm(*layout, cells, currency);
  if (!bytes) return fail(bytes.error().Text);
  if (Status s = form::writeFile(path, *bytes); !s) return fail(s.error().Text);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> a(argv + 1, argv + argc);
  // Each command needs its exact number of arguments. "cells FILE" without a sheet matches no line
  // here and falls through to the usage text and exit code 2.
  if (a.size() == 2 && a[0] == "sheets") return sheets(a[1]);
  if (a.size() == 3 && a[0] == "cells") return cells(a[1], a[2]);
  if (a.size() == 2 && a[0] == "names") return names(a[1]);
  if (a.size() == 2 && a[0] == "write") return write(a[1]);
  // Without a fourth argument the currency is passed on as an empty text.
  if ((a.size() == 3 || a.size() == 4) && a[0] == "form") return makeForm(a[1], a[2], a.size() == 4 ? a[3] : "");
  std::fprintf(stderr,
               "usage: zarn-xlsx sheets FILE | cells FILE SHEET | names FILE | write OUT.xlsx < sheets.json\n"
               "       zarn-xlsx form ration|analysis OUT.xlsx [CURRENCY] < cells.json\n");
  return 2;
}
