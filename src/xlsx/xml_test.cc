/*
 * Checks the pull reader by turning whole documents into strings and comparing these with the
 * expected ones. Tokens writes out the sequence of tokens, or the error that ends it, while TextOf
 * joins only the character data; the table-driven tests feed their cases through one of the two.
 * The tests of state between calls (a final error, repeated ends, attribute lookup, skipped
 * elements) drive Next by hand with one reader and one reused token. A token's views die with the
 * next call of Next, so the helpers copy what they need into a string first.
 */
#include "xlsx/xml.h"

#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace zarn::xlsx {
namespace {

// The tokens of doc in a compact form, "S:qname[attr=value,...]", "T:"text"",
// "E:qname", or "error: <text>" after the tokens read before the error.
std::string Tokens(std::string_view doc, XmlLimits limits = {}) {
  XmlReader r = NewXmlReader(doc, limits);
  XmlToken tok;
  std::string out;
  // The bound turns a reader that never reaches kEof into a failed comparison ("no end") instead
  // of a hanging test. One round reads one token, so a document of 100,000 tokens or more cannot
  // be checked here unless an error stops it earlier.
  for (int n = 0; n < 100000; ++n) {
    Status st = Next(r, tok);
    // The separator goes in before the kind of token is known. An error wants it ("S:a error:
    // ..."), but at kEof it is one space too many and is taken off again.
    if (!out.empty()) out += ' ';
    if (!st) return out + "error: " + st.error().Text;
    switch (tok.Kind) {
      case XmlKind::kStart:
        out += "S:" + std::string(tok.QName);
        if (!tok.Attrs.empty()) {
          out += '[';
          for (std::size_t i = 0; i < tok.Attrs.size(); ++i) {
            if (i > 0) out += ',';
            out += std::string(tok.Attrs[i].QName) + "=" + std::string(tok.Attrs[i].Value);
          }
          out += ']';
        }
        break;
      case XmlKind::kEnd:
        out += "E:" + std::string(tok.QName);
        break;
      case XmlKind::kText:
        out += "T:\"" + std::string(tok.Text) + "\"";
        break;
      case XmlKind::kEof:
        // out is not empty here: a document without a root element ends in an error, so kEof
        // follows at least a start and an end token.
        out.pop_back();
        return out;
    }
  }
  return out + "no end";
}

// The text of the one kText token of doc (or the error's text).
std::string TextOf(std::string_view doc) {
  XmlReader r = NewXmlReader(doc);
  XmlToken tok;
  std::string text;
  // Text read before an error is dropped and the error's text returned alone, so a case can expect
  // either. Several kText tokens would be joined without a mark; use Tokens where the borders
  // between texts matter.
  for (;;) {
    Status st = Next(r, tok);
    if (!st) return "error: " + st.error().Text;
    if (tok.Kind == XmlKind::kEof) return text;
    if (tok.Kind == XmlKind::kText) text += tok.Text;
  }
}

// doc and want are views rather than C strings so that a case can hold NUL bytes: such a case
// gives the length itself, since a view made from a plain literal would stop at the first NUL.
// name only labels a failure.
struct Case {
  const char* name;
  std::string_view doc;
  std::string_view want;
};

// The attribute white space case shows the two rules that meet in a value: a tab, a CR LF pair and
// a line feed written as such become one space each, but characters from references are kept. So
// x, tab, y, CR LF, z, LF, &#10;, &#9; reads as "x y z " followed by a real line feed and a real
// tab.
TEST(XmlTest, WellFormedDocuments) {
  const Case cases[] = {
      {"empty element", "<a/>", "S:a E:a"},
      {"worksheet",
       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
       "<worksheet xmlns=\"http://x\" xmlns:r=\"http://r\"><sheetData>"
       "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\"><f>SUM(A1:A3)*2</f><v>6</v></c></row>"
       "</sheetData></worksheet>",
       "S:worksheet[xmlns=http://x,xmlns:r=http://r] S:sheetData S:row[r=1] S:c[r=A1,t=s] S:v T:\"0\" E:v E:c "
       "S:c[r=B1] S:f T:\"SUM(A1:A3)*2\" E:f S:v T:\"6\" E:v E:c E:row E:sheetData E:worksheet"},
      {"byte order mark", "\xEF\xBB\xBF<?xml version='1.0' encoding='utf-8'?><a>x</a>", "S:a T:\"x\" E:a"},
      {"prefixes", "<x:a xmlns:x='u' x:b='1'><x:c/></x:a>", "S:x:a[xmlns:x=u,x:b=1] S:x:c E:x:c E:x:a"},
      {"white space is text", "<a> <b/>\n\t</a>", "S:a T:\" \" S:b E:b T:\"\n\t\" E:a"},
      {"spaces inside tags", "<a  b = \"1\"\tc='2'  ></a  >", "S:a[b=1,c=2] E:a"},
      {"comments and instructions dropped, text joined", "<a>x<!-- c -->y<?pi data?>z<?xml-stylesheet?></a>",
       "S:a T:\"xyz\" E:a"},
      {"only a comment", "<a><!-- - --></a>", "S:a E:a"},
      {"empty comment", "<a><!----></a>", "S:a E:a"},
      {"CDATA", "<a><![CDATA[<b>&amp;]]]></a>", "S:a T:\"<b>&amp;]\" E:a"},
      {"CDATA between text", "<t>a<![CDATA[b]]>c<![CDATA[]]></t>", "S:t T:\"abc\" E:t"},
      {"line ends", "<a>x\r\ny\rz<![CDATA[\r\n]]></a>", "S:a T:\"x\ny\nz\n\" E:a"},
      {"quotes and > in text", "<a>'\"> ]> ]]&gt;</a>", "S:a T:\"'\"> ]> ]]>\" E:a"},
      {"other quote and > in values", "<a b=\"x'>y\" c='\"'/>", "S:a[b=x'>y,c=\"] E:a"},
      {"attribute white space", "<a v=\"x\ty\r\nz\n&#10;&#9;\"/>", "S:a[v=x y z \n\t] E:a"},
      {"empty value", "<a v=''/>", "S:a[v=] E:a"},
      {"misc around the root", "<!-- c -->\n<?pi?>\n<a/>\n<!-- d --><?pi x?>\n", "S:a E:a"},
      {"names", "<_a.b-c:d9 é='1'/>", "S:_a.b-c:d9[é=1] E:_a.b-c:d9"},
      {"references in values", "<a v='&lt;&gt;&amp;&apos;&quot;&#65;'/>", "S:a[v=<>&'\"A] E:a"},
  };
  // EXPECT rather than ASSERT, so that one wrong case does not hide the results of those after it.
  for (const Case& c : cases) EXPECT_EQ(Tokens(c.doc), c.want) << c.name;
}

// Each want is the message without its "xml: " start and its line number, which the loop below
// supplies or leaves open. Some cases differ by one character from a well-formed document, such as
// "<a:/>" or "<a/ >", and pin down which of several possible messages is given.
TEST(XmlTest, MalformedAndHostileDocuments) {
  const Case cases[] = {
      {"nothing", "", "no root element"},
      {"only space", " \n", "no root element"},
      {"only a comment", "<!-- x -->", "no root element"},
      {"doctype", "<!DOCTYPE a><a/>", "DOCTYPE is not allowed"},
      {"billion laughs",
       "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol \"lol\">\n"
       " <!ENTITY lol2 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n"
       " <!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">\n]>\n<lolz>&lol3;</lolz>",
       "DOCTYPE is not allowed"},
      {"doctype inside", "<a><!DOCTYPE a></a>", "DOCTYPE is not allowed"},
      {"entity declaration", "<a><!ENTITY x 'y'></a>", "ENTITY declaration is not allowed"},
      {"other declaration", "<a><!ELEMENT a ANY></a>", "markup declaration is not allowed"},
      {"unknown entity", "<a>&lol;</a>", "unknown entity &lol;"},
      {"unknown entity in value", "<a v='&nbsp;'/>", "unknown entity &nbsp;"},
      {"entity without ;", "<a>&amp</a>", "'&' that starts no reference"},
      {"bare &", "<a>a & b</a>", "'&' that starts no reference"},
      {"no digits", "<a>&#;</a>", "malformed character reference"},
      {"no hex digits", "<a>&#x;</a>", "malformed character reference"},
      {"bad digit", "<a>&#12a;</a>", "malformed character reference"},
      {"upper-case X", "<a>&#X41;</a>", "malformed character reference"},
      {"unterminated start tag", "<a", "unterminated start tag"},
      {"unterminated after attribute", "<a b='1'", "unterminated start tag"},
      {"unterminated value", "<a b='1", "unterminated attribute value"},
      {"unquoted value", "<a b=1/>", "value of attribute b is not quoted"},
      {"attribute without value", "<a b/>", "attribute b without a value"},
      {"attributes run together", "<a b='1'c='2'/>", "attributes not separated by white space"},
      {"stray character in tag", "<a\"b'/>", "bad character in a tag"},
      {"stray character after value", "<a b='1'=/>", "bad character in a tag"},
      {"duplicate attribute", "<a b='1' b='2'/>", "duplicate attribute b"},
      {"< in value", "<a b='x<y'/>", "'<' in an attribute value"},
      {"bad element name", "<1a/>", "bad element name"},
      {"space before name", "< a/>", "bad element name"},
      {"empty prefix", "<:a/>", "bad element name"},
      {"empty local name", "<a:/>", "bad element name"},
      {"two colons", "<a:b:c/>", "bad element name"},
      {"bad attribute name", "<a 1='x'/>", "bad attribute name"},
      {"slash in tag", "<a/ >", "'/' not followed by '>' in a tag"},
      {"bad end tag name", "<a></ a>", "bad end tag name"},
      {"unterminated end tag", "<a></a b>", "unterminated end tag"},
      {"mismatched end tag", "<a></b>", "end tag </b> does not match <a>"},
      {"crossed end tags", "<a><b></a></b>", "end tag </a> does not match <b>"},
      {"prefix matters", "<x:a></y:a>", "end tag </y:a> does not match <x:a>"},
      {"missing root end", "<a>", "document ends inside <a>"},
      {"missing inner end", "<a><b>text", "document ends inside <b>"},
      {"second root", "<a/><b/>", "element after the root element"},
      {"text after root", "<a/>x", "text after the root element"},
      {"text before root", "x<a/>", "text before the root element"},
      {"reference before root", "&amp;<a/>", "text before the root element"},
      {"end tag first", "</a>", "end tag outside the root element"},
      {"unterminated comment", "<a><!-- x </a>", "unterminated comment"},
      {"-- in comment", "<a><!-- a -- b --></a>", "'--' inside a comment"},
      {"comment ending --->", "<a><!-- a ---></a>", "'--' inside a comment"},
      {"unterminated CDATA", "<a><![CDATA[x</a>", "unterminated CDATA section"},
      {"CDATA before root", "<![CDATA[x]]><a/>", "CDATA section outside the root element"},
      {"unterminated instruction", "<a><?pi x</a>", "unterminated processing instruction"},
      {"instruction without target", "<a><? x?></a>", "processing instruction without a target"},
      {"late declaration", "<a/><?xml version='1.0'?>", "XML declaration not at the start of the document"},
      {"declaration after space", " <?xml version='1.0'?><a/>", "XML declaration not at the start of the document"},
      {"declaration in content", "<a><?XML version='1.0'?></a>", "XML declaration not at the start of the document"},
      {"unterminated declaration", "<?xml version='1.0'", "unterminated XML declaration"},
      {"other encoding", "<?xml version='1.0' encoding='ISO-8859-1'?><a/>", "encoding ISO-8859-1 is not supported"},
      {"UTF-16", std::string_view("\xFF\xFE<\0a\0/\0>\0", 10), "only UTF-8 documents are read"},
      {"]]> in text", "<a>x]]>y</a>", "']]>' in text"},
  };
  for (const Case& c : cases) {
    std::string got = Tokens(c.doc);
    std::size_t at = got.find("error: ");
    // This must stop the test: with at equal to npos, the sum at + 7 below would wrap round to 6
    // and cut the text at a meaningless place.
    ASSERT_NE(at, std::string::npos) << c.name << ": " << got;
    // 7 is the length of "error: ", so err starts at the reader's own text.
    std::string err = got.substr(at + 7);
    // Ending the expected prefix with " at line " makes the message match in full, not just in its
    // first words, while the number itself stays free.
    EXPECT_TRUE(err.starts_with("xml: " + std::string(c.want) + " at line ")) << c.name << ": " << err;
  }
}

TEST(XmlTest, ErrorsNameTheLine) {
  EXPECT_EQ(Tokens("<a>\n<b>\n</c>"),
            "S:a T:\"\n\" S:b T:\"\n\" error: xml: end tag </c> does not match <b> at line 3");
}

TEST(XmlTest, ErrorIsFinalAndEofRepeats) {
  XmlReader r = NewXmlReader("<a></b>");
  XmlToken tok;
  ASSERT_TRUE(Next(r, tok));
  Status first = Next(r, tok);
  ASSERT_FALSE(first);
  // The reader stands behind the bad end tag now, so only a remembered error can give the same
  // text again, line number included.
  Status again = Next(r, tok);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().Text, first.error().Text);

  // Assigning a new reader also replaces the remembered error. tok still holds views given by the
  // old reader, which is fine as long as Next fills it before it is looked at.
  r = NewXmlReader("<a/>");
  // An empty-element tag yields two tokens, kStart and kEnd; the three calls after them must all
  // give kEof.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(Next(r, tok));
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(Next(r, tok));
    EXPECT_EQ(tok.Kind, XmlKind::kEof);
  }
}

// Resolved text is not read a second time: "&amp;lt;" gives "&lt;" and not "<". The case far above
// the last code point has 23 digits, more than 64 bits can hold, so a number that wrapped while
// being added up could pass for a valid character.
TEST(XmlTest, References) {
  const Case cases[] = {
      {"predefined", "<a>&lt;&gt;&amp;&apos;&quot;</a>", "<>&'\""},
      {"decimal and hex", "<a>&#65;&#x42;&#x00e9;&#8364;&#x1F600;</a>", "AB\u00e9\u20ac\U0001F600"},
      {"leading zeros", "<a>&#0000065;</a>", "A"},
      {"references are not normalised", "<a>&#13;&#10;&#x9;</a>", "\r\n\t"},
      {"no double decoding", "<a>&amp;lt;</a>", "&lt;"},
      {"zero", "<a>&#0;</a>", "\uFFFD"},
      {"control", "<a>&#1;</a>", "\uFFFD"},
      {"surrogate", "<a>&#xD800;</a>", "\uFFFD"},
      {"U+FFFE", "<a>&#xFFFE;</a>", "\uFFFD"},
      {"last code point", "<a>&#x10FFFF;</a>", "\U0010FFFF"},
      {"above the last code point", "<a>&#x110000;</a>", "\uFFFD"},
      {"far above", "<a>&#99999999999999999999999;</a>", "\uFFFD"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.doc), c.want) << c.name;
}

// The cases fix how many U+FFFD a bad sequence yields. A sequence that is right as far as it goes
// but cut short gives one: E2 82 is one, F0 9F 98 before "x" is one. Where the second byte can
// never follow the first, every byte counts for itself: C0 AF gives two, ED A0 80 three, F4 90 80
// 80 four. DEL (7F) is allowed by XML and stays.
TEST(XmlTest, BadBytesBecomeReplacementCharacters) {
  const Case cases[] = {
      {"valid", "<a>\u00e9\u20ac\U0001F600</a>", "\u00e9\u20ac\U0001F600"},
      {"lone lead byte", "<a>x\xC3</a>", "x\uFFFD"},
      {"lead byte and ASCII", "<a>\xC3(</a>", "\uFFFD("},
      {"cut three-byte sequence", "<a>\xE2\x82</a>", "\uFFFD"},
      {"cut four-byte sequence", "<a>\xF0\x9F\x98x</a>", "\uFFFDx"},
      {"stray continuation bytes", "<a>\x80\xBF</a>", "\uFFFD\uFFFD"},
      {"overlong", "<a>\xC0\xAF</a>", "\uFFFD\uFFFD"},
      {"encoded surrogate", "<a>\xED\xA0\x80</a>", "\uFFFD\uFFFD\uFFFD"},
      {"above U+10FFFF", "<a>\xF4\x90\x80\x80</a>", "\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"invalid bytes", "<a>\xFE\xFF</a>", "\uFFFD\uFFFD"},
      {"U+FFFF", "<a>\xEF\xBF\xBF</a>", "\uFFFD"},
      {"control characters", "<a>\x01x\x1F\x7F</a>", "\uFFFDx\uFFFD\x7F"},
      {"NUL", std::string_view("<a>x\0y</a>", 10), "x\uFFFDy"},
      {"in CDATA", "<a><![CDATA[\xC3\x01]]></a>", "\uFFFD\uFFFD"},
      {"at the end of the document", "<a/>\xC3", "error: xml: text after the root element at line 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextOf(c.doc), c.want) << c.name;
  // Attribute values follow the same rule as text: the lone C3 and the control 02 are replaced,
  // while the complete sequence E2 82 AC stays a euro sign.
  EXPECT_EQ(Tokens("<a v='\xC3x\x02\xE2\x82\xAC'/>"), "S:a[v=\uFFFDx\uFFFD\u20ac] E:a");
}

TEST(XmlTest, DepthLimit) {
  // Builds depth start tags followed by depth end tags, so that nested(256) has exactly 256
  // elements open at its middle.
  auto nested = [](int depth) {
    std::string doc;
    for (int i = 0; i < depth; ++i) doc += "<e>";
    for (int i = 0; i < depth; ++i) doc += "</e>";
    return doc;
  };
  EXPECT_EQ(Tokens(nested(256)).find("error"), std::string::npos);
  EXPECT_NE(Tokens(nested(257)).find("error: xml: elements nested deeper than 256 at line 1"), std::string::npos);
  // The error has to come at the 257th start tag, however deep the document goes on; reading it to
  // the end would run into the bound in Tokens.
  EXPECT_NE(Tokens(nested(100000)).find("error: xml: elements nested deeper than 256"), std::string::npos);
  // An empty-element tag counts as open between its two tokens: b is the second level here and
  // just fits, while c below would be the third.
  EXPECT_EQ(Tokens("<a><b/></a>", XmlLimits{.MaxDepth = 2}), "S:a S:b E:b E:a");
  EXPECT_EQ(Tokens("<a><b><c/></b></a>", XmlLimits{.MaxDepth = 2}),
            "S:a S:b error: xml: elements nested deeper than 2 at line 1");
}

TEST(XmlTest, AttributeLimit) {
  EXPECT_EQ(Tokens("<a x='1' y='2'/>", XmlLimits{.MaxAttrs = 2}), "S:a[x=1,y=2] E:a");
  // The output has no "S:a" before the error because the limit is met while the tag is still being
  // read, so its kStart is never given out.
  EXPECT_EQ(Tokens("<a x='1' y='2' z='3'/>", XmlLimits{.MaxAttrs = 2}),
            "error: xml: more than 2 attributes on one element at line 1");
}

TEST(XmlTest, ManyDecodedValuesStayValid) {
  // Enough decoded values that the reader's buffer grows while the tag is read.
  std::string doc = "<a";
  std::string want = "S:a[";
  for (int i = 0; i < 100; ++i) {
    std::string n = std::to_string(i);
    // Each round adds a value with a reference, which has to be decoded, and a plain one, so that
    // both sorts alternate in one tag. For i = 2 this is v2='&lt;xx' and p2='2', expected as
    // "v2=<xx,p2=2". The 200 attributes stay below the default limit of 256.
    doc += " v" + n + "='&lt;" + std::string(i, 'x') + "' p" + n + "='" + n + "'";
    want += (i ? "," : "") + ("v" + n + "=<" + std::string(i, 'x')) + ",p" + n + "=" + n;
  }
  doc += "/>";
  want += "] E:a";
  EXPECT_EQ(Tokens(doc), want);
}

TEST(XmlTest, FindAttrAndAttr) {
  XmlReader r = NewXmlReader("<x:sheet xmlns:r='R' xmlns='N' name='S1' r:id='rId1' empty=''/>");
  XmlToken tok;
  ASSERT_TRUE(Next(r, tok));
  EXPECT_EQ(tok.Local, "sheet");
  EXPECT_EQ(tok.QName, "x:sheet");
  EXPECT_EQ(Attr(tok, "name"), "S1");
  EXPECT_EQ(Attr(tok, "id"), "rId1");
  ASSERT_NE(FindAttr(tok, "id"), nullptr);
  EXPECT_EQ(FindAttr(tok, "id")->QName, "r:id");
  // Without the rule for declarations, xmlns:r would be found here, since its local name is "r".
  EXPECT_EQ(FindAttr(tok, "r"), nullptr) << "a namespace declaration is no attribute to look up";
  EXPECT_EQ(FindAttr(tok, "xmlns"), nullptr);
  // A present but empty attribute and a missing one both give "" from Attr; only FindAttr tells
  // them apart.
  ASSERT_NE(FindAttr(tok, "empty"), nullptr);
  EXPECT_EQ(FindAttr(tok, "empty")->Value, "");
  EXPECT_EQ(FindAttr(tok, "missing"), nullptr);
  EXPECT_EQ(Attr(tok, "missing"), "");
  ASSERT_TRUE(Next(r, tok));
  EXPECT_EQ(tok.Kind, XmlKind::kEnd);
  EXPECT_EQ(tok.Local, "sheet");
  // The same tok held five attributes a moment ago, so this shows that Next clears the reused
  // vector for an end tag.
  EXPECT_TRUE(tok.Attrs.empty());
}

TEST(XmlTest, SkipElement) {
  // The outer b holds another b, so an implementation that stopped at the first end tag of that
  // name would stop too early. The checks of kind and name after the call would still pass then;
  // only the start of d as the next token proves the right end was found.
  XmlReader r = NewXmlReader("<a><b x='1'><c/>t<b/></b><d/></a>");
  XmlToken tok;
  ASSERT_TRUE(Next(r, tok));
  ASSERT_TRUE(Next(r, tok));
  ASSERT_EQ(tok.Local, "b");
  ASSERT_TRUE(SkipElement(r, tok));
  EXPECT_EQ(tok.Kind, XmlKind::kEnd);
  EXPECT_EQ(tok.Local, "b");
  ASSERT_TRUE(Next(r, tok));
  EXPECT_EQ(tok.Kind, XmlKind::kStart);
  EXPECT_EQ(tok.Local, "d");

  // An error inside the skipped element has to come out of SkipElement unchanged.
  r = NewXmlReader("<a><b><c></b></a>");
  ASSERT_TRUE(Next(r, tok));
  ASSERT_TRUE(Next(r, tok));
  Status st = SkipElement(r, tok);
  ASSERT_FALSE(st);
  EXPECT_TRUE(st.error().Text.starts_with("xml: end tag </b> does not match <c>"));
}

TEST(XmlTest, LargeSheet) {
  // 100,000 cells: every token is read and the document ends cleanly.
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<worksheet><sheetData>";
  for (int row = 1; row <= 10000; ++row) {
    doc += "<row r=\"" + std::to_string(row) + "\">";
    // Row 3 and column 2, for example, give the cell C3 with the value 32.25.
    for (int col = 0; col < 10; ++col) {
      doc += "<c r=\"" + std::string(1, static_cast<char>('A' + col)) + std::to_string(row) + "\" s=\"1\"><v>" +
             std::to_string(row * 10 + col) + ".25</v></c>";
    }
    doc += "</row>";
  }
  doc += "</sheetData></worksheet>";
  XmlReader r = NewXmlReader(doc);
  XmlToken tok;
  std::size_t cells = 0, texts = 0;
  // Ends at kEof or, through ASSERT_TRUE, at the first error.
  for (;;) {
    ASSERT_TRUE(Next(r, tok));
    if (tok.Kind == XmlKind::kEof) break;
    if (tok.Kind == XmlKind::kStart && tok.Local == "c") ++cells;
    if (tok.Kind == XmlKind::kText) ++texts;
  }
  EXPECT_EQ(cells, 100000u);
  // There is no white space between the elements, and the line feed after the XML declaration lies
  // outside the root, so the values are the only texts.
  EXPECT_EQ(texts, 100000u);
}

}  // namespace
}  // namespace zarn::xlsx
