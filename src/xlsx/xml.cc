#include "xlsx/xml.h"

#include <array>
#include <cstdint>
#include <string>

#include "base/utf8.h"

namespace zarn::xlsx {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Byte classes. kPlain bytes stand for themselves in text and in attribute
// values; every other byte needs a look.
// kValue bytes likewise in attribute values, where white space changes.
enum : std::uint8_t { kPlain = 1, kValue = 2, kNameStart = 4, kName = 8, kSpace = 16 };

constexpr std::array<std::uint8_t, 256> makeClasses() {
  std::array<std::uint8_t, 256> c{};
  for (int b = 0x20; b < 0x80; ++b) c[b] |= kPlain | kValue;
  for (unsigned char b : std::string_view("<&>\"'")) c[b] &= ~(kPlain | kValue);
  for (int b = 'a'; b <= 'z'; ++b) c[b] |= kNameStart | kName;
  for (int b = 'A'; b <= 'Z'; ++b) c[b] |= kNameStart | kName;
  for (int b = '0'; b <= '9'; ++b) c[b] |= kName;
  for (unsigned char b : std::string_view("_:")) c[b] |= kNameStart | kName;
  for (unsigned char b : std::string_view("-.")) c[b] |= kName;
  for (int b = 0x80; b < 0x100; ++b) c[b] |= kNameStart | kName;
  for (unsigned char b : std::string_view(" \t\r\n")) c[b] |= kSpace;
  c['\t'] |= kPlain;
  c['\n'] |= kPlain;
  return c;
}

constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

bool is(unsigned char b, std::uint8_t cls) { return (kClasses[b] & cls) != 0; }

// The length of the UTF-8 sequence of an XML character at p, or, as a
// negative number, the length of the bad bytes there that one U+FFFD
// replaces (the longest start of a well-formed sequence, at least one byte).
int utf8At(const unsigned char* p, const unsigned char* end) {
  unsigned char c = p[0];
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    need = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    need = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;  // no surrogates
  } else if (c >= 0xF0 && c <= 0xF4) {
    need = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return -1;
  }
  int k = 1;
  for (; k < need; ++k) {
    if (p + k >= end) return -k;
    unsigned char b = p[k];
    if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) return -k;
  }
  // U+FFFE and U+FFFF are not XML characters.
  if (need == 3 && c == 0xEF && p[1] == 0xBF && p[2] >= 0xBE) return -3;
  return need;
}

bool xmlChar(std::uint32_t cp) {
  if (cp < 0x20) return cp == '\t' || cp == '\n' || cp == '\r';
  if (cp >= 0xD800 && cp <= 0xDFFF) return false;
  if (cp == 0xFFFE || cp == 0xFFFF) return false;
  return cp <= 0x10FFFF;
}

void appendUtf8(std::string& out, std::uint32_t cp) {
  if (!xmlChar(cp))
    out += kReplacement;
  else
    AppendUtf8(out, cp);
}

std::string_view localOf(std::string_view qname) {
  std::size_t colon = qname.find(':');
  return colon == std::string_view::npos ? qname : qname.substr(colon + 1);
}

bool isNamespaceDecl(std::string_view qname) { return qname == "xmlns" || qname.starts_with("xmlns:"); }

bool equalsAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The parsing state of one call, over the reader's document.
struct Cursor {
  XmlReader& R;
  const unsigned char* D;  // the document's bytes
  std::size_t N;           // their number

  explicit Cursor(XmlReader& r) : R(r), D(reinterpret_cast<const unsigned char*>(r.Doc.data())), N(r.Doc.size()) {}

  bool at(std::size_t i, std::string_view s) const { return R.Doc.substr(i).starts_with(s); }

  // Records the failure at byte i and returns it.
  std::unexpected<Error> fail(std::size_t i, std::string_view what) {
    std::size_t line = 1;
    for (std::size_t k = 0; k < i && k < N; ++k) line += D[k] == '\n';
    R.Failed = Fail("xml: " + std::string(what) + " at line " + std::to_string(line));
    return Unexpected(*R.Failed);
  }

  std::size_t skipSpace(std::size_t i) const {
    while (i < N && is(D[i], kSpace)) ++i;
    return i;
  }

  // The end of the QName at i (an NCName, or two joined by one colon), or 0
  // when there is none.
  std::size_t name(std::size_t i) const {
    if (i >= N || !is(D[i], kNameStart) || D[i] == ':') return 0;
    std::size_t start = i, colon = 0;
    while (i < N && is(D[i], kName)) {
      if (D[i] == ':') {
        if (colon != 0 || i + 1 >= N || !is(D[i + 1], kNameStart) || D[i + 1] == ':') return 0;
        colon = i;
      }
      ++i;
    }
    return i > start ? i : 0;
  }

  // Appends the reference at i (D[i] == '&') decoded to R.Scratch and returns
  // the index after its ';'.
  Result<std::size_t> reference(std::size_t i) {
    std::size_t j = i + 1;
    if (j < N && D[j] == '#') {
      ++j;
      bool hex = j < N && D[j] == 'x';
      if (hex) ++j;
      std::uint32_t cp = 0;
      std::size_t digits = 0;
      for (; j < N; ++j, ++digits) {
        unsigned char c = D[j];
        std::uint32_t v;
        if (c >= '0' && c <= '9') {
          v = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
          v = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
          v = c - 'A' + 10;
        } else {
          break;
        }
        // Saturates above the last code point; such a reference names no
        // character and becomes U+FFFD.
        cp = cp > 0x10FFFF ? cp : cp * (hex ? 16 : 10) + v;
      }
      if (digits == 0 || j >= N || D[j] != ';') return fail(i, "malformed character reference");
      appendUtf8(R.Scratch, cp);
      return j + 1;
    }
    std::size_t end = name(j);
    if (end == 0 || end >= N || D[end] != ';') return fail(i, "'&' that starts no reference");
    std::string_view ent = R.Doc.substr(j, end - j);
    char c;
    if (ent == "lt") {
      c = '<';
    } else if (ent == "gt") {
      c = '>';
    } else if (ent == "amp") {
      c = '&';
    } else if (ent == "apos") {
      c = '\'';
    } else if (ent == "quot") {
      c = '"';
    } else {
      return fail(i, "unknown entity &" + std::string(ent) + ";");
    }
    R.Scratch += c;
    return end + 1;
  }

  // Appends D[from, to) to R.Scratch with line ends normalised and bad bytes
  // replaced (the content of a CDATA section).
  void appendRaw(std::size_t from, std::size_t to) {
    std::size_t seg = from, i = from;
    while (i < to) {
      unsigned char c = D[i];
      if (is(c, kPlain) || c == '<' || c == '>' || c == '&' || c == '"' || c == '\'') {
        ++i;
        continue;
      }
      int len = c < 0x80 ? -1 : utf8At(D + i, D + to);
      if (len > 0) {
        i += static_cast<std::size_t>(len);
        continue;
      }
      R.Scratch.append(R.Doc.data() + seg, i - seg);
      if (c == '\r') {
        R.Scratch += '\n';
        i += (i + 1 < to && D[i + 1] == '\n') ? 2 : 1;
      } else {
        R.Scratch += kReplacement;
        i += static_cast<std::size_t>(-len);
      }
      seg = i;
    }
    R.Scratch.append(R.Doc.data() + seg, to - seg);
  }

  // Skips the comment at i ("<!--") and returns the index after it.
  Result<std::size_t> comment(std::size_t i) {
    std::size_t dash = R.Doc.find("--", i + 4);
    if (dash == std::string_view::npos) return fail(i, "unterminated comment");
    if (dash + 2 >= N || D[dash + 2] != '>') return fail(dash, "'--' inside a comment");
    return dash + 3;
  }

  // Skips the processing instruction at i ("<?") and returns the index after
  // it. The XML declaration is read elsewhere; here it is out of place.
  Result<std::size_t> instruction(std::size_t i) {
    std::size_t end = name(i + 2);
    if (end == 0) return fail(i, "processing instruction without a target");
    if (equalsAsciiNoCase(R.Doc.substr(i + 2, end - i - 2), "xml")) {
      return fail(i, "XML declaration not at the start of the document");
    }
    if (end < N && !is(D[end], kSpace) && !at(end, "?>")) return fail(i, "bad processing instruction target");
    std::size_t close = R.Doc.find("?>", end);
    if (close == std::string_view::npos) return fail(i, "unterminated processing instruction");
    return close + 2;
  }

  // Fails on the markup at i that starts "<!" and is neither a comment nor
  // a CDATA section.
  std::unexpected<Error> badDeclaration(std::size_t i) {
    if (at(i, "<!DOCTYPE")) return fail(i, "DOCTYPE is not allowed");
    if (at(i, "<!ENTITY")) return fail(i, "ENTITY declaration is not allowed");
    return fail(i, "markup declaration is not allowed");
  }

  // Reads the byte order mark and the XML declaration, if any.
  Status prolog() {
    if (at(0, "\xEF\xBB\xBF")) {
      R.Pos = 3;
    } else if (at(0, "\xFE\xFF") || at(0, "\xFF\xFE")) {
      return fail(0, "only UTF-8 documents are read");
    }
    std::size_t i = R.Pos;
    if (!at(i, "<?xml") || i + 5 >= N || !(is(D[i + 5], kSpace) || D[i + 5] == '?')) return {};
    std::size_t close = R.Doc.find("?>", i);
    if (close == std::string_view::npos) return fail(i, "unterminated XML declaration");
    std::string_view decl = R.Doc.substr(i + 5, close - i - 5);
    std::size_t enc = decl.find("encoding");
    if (enc != std::string_view::npos) {
      std::size_t q = decl.find_first_of("\"'", enc);
      std::size_t qend = q == std::string_view::npos ? q : decl.find(decl[q], q + 1);
      if (qend == std::string_view::npos) return fail(i, "bad XML declaration");
      std::string_view name = decl.substr(q + 1, qend - q - 1);
      if (!equalsAsciiNoCase(name, "UTF-8")) return fail(i, "encoding " + std::string(name) + " is not supported");
    }
    R.Pos = close + 2;
    return {};
  }

  // Skips white space, comments and processing instructions outside the
  // root element, up to the next tag or the end.
  Status misc() {
    std::size_t i = R.Pos;
    for (;;) {
      i = skipSpace(i);
      if (i >= N) break;
      if (D[i] != '<') return fail(i, R.RootDone ? "text after the root element" : "text before the root element");
      if (at(i, "<?")) {
        Result<std::size_t> next = instruction(i);
        if (!next) return Unexpected(next.error());
        i = *next;
      } else if (at(i, "<!--")) {
        Result<std::size_t> next = comment(i);
        if (!next) return Unexpected(next.error());
        i = *next;
      } else if (at(i, "<![CDATA[")) {
        return fail(i, "CDATA section outside the root element");
      } else if (at(i, "<!")) {
        return badDeclaration(i);
      } else {
        break;
      }
    }
    R.Pos = i;
    return {};
  }

  // Reads the start tag at R.Pos into tok.
  Status startTag(XmlToken& tok) {
    std::size_t i = R.Pos + 1;
    std::size_t end = name(i);
    if (end == 0) return fail(R.Pos, "bad element name");
    if (R.Open.size() >= R.Limits.MaxDepth) {
      return fail(R.Pos, "elements nested deeper than " + std::to_string(R.Limits.MaxDepth));
    }
    tok.Kind = XmlKind::kStart;
    tok.QName = R.Doc.substr(i, end - i);
    tok.Local = localOf(tok.QName);
    R.Scratch.clear();
    R.Spans.clear();
    i = end;
    bool empty = false;
    for (;;) {
      std::size_t spaced = skipSpace(i);
      if (spaced >= N) return fail(R.Pos, "unterminated start tag");
      if (D[spaced] == '>') {
        i = spaced + 1;
        break;
      }
      if (D[spaced] == '/') {
        if (spaced + 1 >= N || D[spaced + 1] != '>') return fail(spaced, "'/' not followed by '>' in a tag");
        i = spaced + 2;
        empty = true;
        break;
      }
      if (spaced == i) {
        return fail(i, is(D[i], kNameStart) ? "attributes not separated by white space" : "bad character in a tag");
      }
      i = spaced;
      Status st = attribute(i, tok);
      if (!st) return st;
    }
    // Decoded values lie in the scratch buffer, which has stopped growing.
    for (const XmlSpan& s : R.Spans) tok.Attrs[s.Attr].Value = std::string_view(R.Scratch).substr(s.Offset, s.Size);
    R.Open.push_back(tok.QName);
    R.Pos = i;
    R.PendingEnd = empty;
    return {};
  }

  // Reads the attribute at i into tok.Attrs and moves i past it.
  Status attribute(std::size_t& i, XmlToken& tok) {
    std::size_t end = name(i);
    if (end == 0) return fail(i, "bad attribute name");
    XmlAttr a;
    a.QName = R.Doc.substr(i, end - i);
    a.Local = localOf(a.QName);
    for (const XmlAttr& other : tok.Attrs) {
      if (other.QName == a.QName) return fail(i, "duplicate attribute " + std::string(a.QName));
    }
    if (tok.Attrs.size() >= R.Limits.MaxAttrs) {
      return fail(i, "more than " + std::to_string(R.Limits.MaxAttrs) + " attributes on one element");
    }
    i = skipSpace(end);
    if (i >= N || D[i] != '=') return fail(i, "attribute " + std::string(a.QName) + " without a value");
    i = skipSpace(i + 1);
    if (i >= N || (D[i] != '"' && D[i] != '\'')) {
      return fail(i, "value of attribute " + std::string(a.QName) + " is not quoted");
    }
    unsigned char quote = D[i];
    std::size_t start = ++i, seg = i;
    bool decoded = false;
    std::size_t from = R.Scratch.size();
    for (;;) {
      if (i >= N) return fail(start - 1, "unterminated attribute value");
      unsigned char c = D[i];
      if (is(c, kValue)) {
        ++i;
        continue;
      }
      if (c == quote) break;
      if (c == '"' || c == '\'' || c == '>') {
        ++i;
        continue;
      }
      if (c == '<') return fail(i, "'<' in an attribute value");
      int len = c < 0x80 ? -1 : utf8At(D + i, D + N);
      if (len > 0) {
        i += static_cast<std::size_t>(len);
        continue;
      }
      decoded = true;
      R.Scratch.append(R.Doc.data() + seg, i - seg);
      if (c == '&') {
        Result<std::size_t> next = reference(i);
        if (!next) return Unexpected(next.error());
        i = *next;
      } else if (c == '\r' || c == '\n' || c == '\t') {
        // Each literal white space character, and a CR LF pair, is a space.
        R.Scratch += ' ';
        i += (c == '\r' && i + 1 < N && D[i + 1] == '\n') ? 2 : 1;
      } else {
        R.Scratch += kReplacement;
        i += static_cast<std::size_t>(-len);
      }
      seg = i;
    }
    if (decoded) {
      R.Scratch.append(R.Doc.data() + seg, i - seg);
      // The value is placed once the tag is read and the buffer stops growing.
      R.Spans.push_back(XmlSpan{tok.Attrs.size(), from, R.Scratch.size() - from});
    } else {
      a.Value = R.Doc.substr(start, i - start);
    }
    tok.Attrs.push_back(a);
    ++i;
    return {};
  }

  // Reads the end tag at R.Pos into tok.
  Status endTag(XmlToken& tok) {
    std::size_t i = R.Pos + 2;
    std::size_t end = name(i);
    if (end == 0) return fail(R.Pos, "bad end tag name");
    std::string_view qname = R.Doc.substr(i, end - i);
    std::size_t close = skipSpace(end);
    if (close >= N || D[close] != '>') return fail(R.Pos, "unterminated end tag");
    if (qname != R.Open.back()) {
      return fail(R.Pos, "end tag </" + std::string(qname) + "> does not match <" + std::string(R.Open.back()) + ">");
    }
    popInto(tok);
    R.Pos = close + 1;
    return {};
  }

  void popInto(XmlToken& tok) {
    tok.Kind = XmlKind::kEnd;
    tok.QName = R.Open.back();
    tok.Local = localOf(tok.QName);
    R.Open.pop_back();
    if (R.Open.empty()) R.RootDone = true;
  }

  // Reads the character data at R.Pos, up to the next tag or the end, with
  // the CDATA sections, comments and processing instructions in it. Its text
  // is a view of the document unless something had to be decoded.
  Status text(XmlToken& tok) {
    std::size_t i = R.Pos, seg = i;
    bool copying = false;
    R.Scratch.clear();
    auto copy = [&](std::size_t upto) {
      R.Scratch.append(R.Doc.data() + seg, upto - seg);
      copying = true;
    };
    while (i < N) {
      unsigned char c = D[i];
      if (is(c, kPlain) || c == '"' || c == '\'') {
        ++i;
        continue;
      }
      if (c == '<') {
        if (at(i, "<![CDATA[")) {
          std::size_t close = R.Doc.find("]]>", i + 9);
          if (close == std::string_view::npos) return fail(i, "unterminated CDATA section");
          copy(i);
          appendRaw(i + 9, close);
          i = seg = close + 3;
          continue;
        }
        Result<std::size_t> next;
        if (at(i, "<!--")) {
          next = comment(i);
        } else if (at(i, "<?")) {
          next = instruction(i);
        } else if (at(i, "<!")) {
          return badDeclaration(i);
        } else {
          break;
        }
        if (!next) return Unexpected(next.error());
        copy(i);
        i = seg = *next;
        continue;
      }
      if (c == '>') {
        if (i >= seg + 2 && D[i - 1] == ']' && D[i - 2] == ']') return fail(i, "']]>' in text");
        ++i;
        continue;
      }
      int len = c < 0x80 ? -1 : utf8At(D + i, D + N);
      if (len > 0) {
        i += static_cast<std::size_t>(len);
        continue;
      }
      copy(i);
      if (c == '&') {
        Result<std::size_t> next = reference(i);
        if (!next) return Unexpected(next.error());
        i = *next;
      } else if (c == '\r') {
        R.Scratch += '\n';
        i += (i + 1 < N && D[i + 1] == '\n') ? 2 : 1;
      } else {
        R.Scratch += kReplacement;
        i += static_cast<std::size_t>(-len);
      }
      seg = i;
    }
    if (copying) {
      R.Scratch.append(R.Doc.data() + seg, i - seg);
      tok.Text = R.Scratch;
    } else {
      tok.Text = R.Doc.substr(R.Pos, i - R.Pos);
    }
    tok.Kind = XmlKind::kText;
    R.Pos = i;
    return {};
  }
};

}  // namespace

XmlReader NewXmlReader(std::string_view doc, XmlLimits limits) {
  XmlReader r;
  r.Doc = doc;
  r.Limits = limits;
  return r;
}

Status Next(XmlReader& r, XmlToken& tok) {
  if (r.Failed) return Unexpected(*r.Failed);
  tok.Attrs.clear();
  // Each cleared on its own: a chained assignment reads back what was just
  // written, which stalls the store on every token.
  tok.QName = {};
  tok.Local = {};
  tok.Text = {};
  Cursor c(r);
  if (r.PendingEnd) {
    r.PendingEnd = false;
    c.popInto(tok);
    return {};
  }
  if (!r.Started) {
    r.Started = true;
    Status st = c.prolog();
    if (!st) return st;
  }
  for (;;) {
    if (r.Open.empty()) {
      Status st = c.misc();
      if (!st) return st;
      if (r.Pos >= c.N) {
        if (!r.RootDone) return c.fail(r.Pos, "no root element");
        tok.Kind = XmlKind::kEof;
        return {};
      }
      if (r.RootDone) return c.fail(r.Pos, "element after the root element");
      if (c.at(r.Pos, "</")) return c.fail(r.Pos, "end tag outside the root element");
      return c.startTag(tok);
    }
    if (r.Pos >= c.N) return c.fail(r.Pos, "document ends inside <" + std::string(r.Open.back()) + ">");
    if (c.at(r.Pos, "</")) return c.endTag(tok);
    if (c.D[r.Pos] == '<' && !c.at(r.Pos, "<!") && !c.at(r.Pos, "<?")) return c.startTag(tok);
    Status st = c.text(tok);
    if (!st) return st;
    if (!tok.Text.empty()) return {};
    // Only comments or processing instructions: nothing to give yet.
  }
}

const XmlAttr* FindAttr(const XmlToken& tok, std::string_view local) {
  for (const XmlAttr& a : tok.Attrs) {
    if (a.Local == local && !isNamespaceDecl(a.QName)) return &a;
  }
  return nullptr;
}

std::string_view Attr(const XmlToken& tok, std::string_view local) {
  const XmlAttr* a = FindAttr(tok, local);
  return a ? a->Value : std::string_view();
}

Status SkipElement(XmlReader& r, XmlToken& tok) {
  std::size_t depth = 1;
  while (depth > 0) {
    Status st = Next(r, tok);
    if (!st) return st;
    if (tok.Kind == XmlKind::kStart) ++depth;
    if (tok.Kind == XmlKind::kEnd) --depth;
    if (tok.Kind == XmlKind::kEof) return {};
  }
  return {};
}

}  // namespace zarn::xlsx
