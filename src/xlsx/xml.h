// A strict pull reader of XML tokens over a whole document in memory, for the
// parts of a workbook. It reads UTF-8 only, knows no DOCTYPE and no entities
// beyond the five predefined ones, and does not resolve namespaces: a name's
// prefix is dropped from its local name and xmlns attributes stay attributes.
#ifndef ZARN_XLSX_XML_H_
#define ZARN_XLSX_XML_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace zarn::xlsx {

enum class XmlKind {
  kStart,  // a start tag, or the first half of an empty-element tag
  kEnd,    // an end tag, or the second half of an empty-element tag
  kText,   // character data
  kEof,    // the end of a well-formed document
};

struct XmlAttr {
  std::string_view QName;  // as written, with its prefix
  std::string_view Local;  // after the prefix's colon
  std::string_view Value;  // decoded and normalised as XML says
};

struct XmlLimits {
  std::size_t MaxDepth = 256;  // open elements at a time
  std::size_t MaxAttrs = 256;  // attributes of one element
};

// One token. Every view points into the document or into the reader that
// gave the token, and stays valid until the next call of Next on that reader
// (or until that reader is moved or destroyed).
struct XmlToken {
  XmlKind Kind = XmlKind::kEof;
  std::string_view QName;      // kStart, kEnd: the element's name as written
  std::string_view Local;      // kStart, kEnd: the name without its prefix
  std::vector<XmlAttr> Attrs;  // kStart: the attributes in document order
  // kText: all the character data between two tags, never empty: references
  // resolved, CDATA sections' content included, comments and processing
  // instructions left out, line ends normalised to "\n", otherwise as written
  // (white space included).
  std::string_view Text;
};

// Implementation details follow; read only through the functions below.
struct XmlSpan {
  std::size_t Attr, Offset, Size;  // a decoded attribute value in XmlReader::Scratch
};

struct XmlReader {
  std::string_view Doc;
  XmlLimits Limits;
  std::size_t Pos = 0;
  bool Started = false;                // the prolog's start has been read
  bool RootDone = false;               // the root element has ended
  bool PendingEnd = false;             // the kEnd of an empty-element tag is due
  std::vector<std::string_view> Open;  // names of the open elements
  std::string Scratch;                 // decoded text of the current token
  std::vector<XmlSpan> Spans;          // the decoded values of the current start tag
  std::optional<Error> Failed;
};

// A reader at the start of doc, which must outlive it.
XmlReader NewXmlReader(std::string_view doc, XmlLimits limits = {});

// Reads the next token into tok (whose Attrs vector is reused). After the
// root element's end comes kEof, then kEof again at every call.
//
// Errors (texts start "xml: " and end with the line): a DOCTYPE or ENTITY
// declaration, an unknown entity or a malformed reference, a bad name, a
// stray character in a tag, unterminated tags, comments, CDATA sections,
// processing instructions and attribute values, an unquoted attribute value
// or one holding '<', a duplicate attribute (same qualified name), an end tag
// that does not match the open element, "]]>" in text, text or markup outside
// the root element, a missing root element or end tag, an XML declaration not
// at the start or naming an encoding other than UTF-8, a UTF-16 byte order
// mark, more than limits.MaxDepth open elements or limits.MaxAttrs attributes
// on one element. An error is final: every later call returns it again.
//
// Not errors: a byte sequence that is not UTF-8, and a character XML does not
// allow (C0 controls other than tab, line feed and carriage return; U+FFFE,
// U+FFFF), whether written as bytes or as a character reference to it or to
// no character at all (0, a surrogate, above U+10FFFF). Each is read as one
// U+FFFD, so text and values are always well-formed UTF-8. Names are checked
// only in ASCII: any byte from 0x80 up may stand in a name.
[[nodiscard]] Status Next(XmlReader& r, XmlToken& tok);

// The first attribute of a kStart token with the given local name, not
// counting namespace declarations (xmlns, xmlns:*); nullptr when there is none.
const XmlAttr* FindAttr(const XmlToken& tok, std::string_view local);

// The value of FindAttr, or "" when the attribute is absent.
std::string_view Attr(const XmlToken& tok, std::string_view local);

// After a kStart token: reads up to and including the matching kEnd, so that
// the next token is the one after the element. Fails like Next.
[[nodiscard]] Status SkipElement(XmlReader& r, XmlToken& tok);

}  // namespace zarn::xlsx

#endif  // ZARN_XLSX_XML_H_
