/*
 * Feeds XML to CXMLParser, whole or in pieces, and compares the tree it builds, the text it holds
 * back and the codes it answers. XMLReceived turns complete tokens into nodes under
 * m_pRootDocument and leaves the rest in m_csBuffer for the next call, so the order of calls on
 * one parser matters. Dump writes the tree as one line and Pending shows the unread rest; most
 * tests compare these two. m_aOpenSections holds the root and the elements still open, so its size
 * is 1 when no element is open. Other tests use elements, documents and the escaping functions
 * without feeding a parser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "CNetText.h"
#include "CXMLParser.h"

namespace xml_parser_test
{
std::string Narrow(const gCString& text)
{
    return CNetText::UTF8Bytes(text);
}

// The tree as one line: elements with their attributes, texts in quotes.
std::string Dump(CXMLDataHolder* node)
{
    // Type 4 is a text and type 3 an element. Anything else is taken for a plain section, such as
    // the document, and printed with its name and children only. The casts are unchecked, so they
    // rely on these numbers.
    if (node->Type() == 4)
        return "\"" + Narrow(static_cast<CXMLText*>(node)->m_csText) + "\"";
    auto* section = static_cast<CXMLSection*>(node);
    std::string out = "(" + Narrow(section->m_csName);
    if (node->Type() == 3)
    {
        auto* element = static_cast<CXMLElement*>(node);
        for (long k = 0; k < element->m_aAttributes.GetSize(); ++k)
            out += " " + Narrow(element->m_aAttributes[k].m_csName) + "=" +
                   Narrow(element->m_aAttributes[k].m_csValue);
    }
    for (long k = 0; k < section->m_aChildren.GetSize(); ++k)
    {
        // Checked here so that each comparison of trees also verifies the parent links.
        EXPECT_EQ(section->m_aChildren[k]->m_pParent, section);
        out += " " + Dump(section->m_aChildren[k]);
    }
    return out + ")";
}

// Takes raw bytes, so a piece may end inside a UTF-8 character. The block is made anew for each
// call because XMLReceived may grow it, and it stays unallocated for an empty piece.
long Feed(CXMLParser& parser, const std::string& bytes)
{
    CMemBlockT<char> block;
    if (!bytes.empty())
    {
        EXPECT_TRUE(block.Resize(bytes.size(), 0));
        std::memcpy(block.m_pData, bytes.data(), bytes.size());
    }
    return parser.XMLReceived(block, bytes.size());
}

// What lies before m_nBufferStart has been consumed already. The bytes of a character cut at the
// end of a piece are not part of this text.
std::string Pending(CXMLParser& parser)
{
    return Narrow(parser.m_csBuffer.GetClipLeft(parser.m_nBufferStart));
}

// Shared by RecordOpen and RecordClose through the parser's user pointers, so that openings and
// closings land in one log in the order they happen.
struct SEvents
{
    std::vector<std::string> log;
    bool dropAll = false;
};

long RecordOpen(CXMLParser*, CXMLSection* element, void* user)
{
    static_cast<SEvents*>(user)->log.push_back("open " + Narrow(element->m_csName));
    return 0;
}

// Clearing keep makes the parser remove the element that has just closed; the name is logged
// before that.
long RecordClose(CXMLParser*, CXMLSection* element, long& keep, void* user)
{
    auto* events = static_cast<SEvents*>(user);
    events->log.push_back("close " + Narrow(element->m_csName));
    if (events->dropAll)
        keep = 0;
    return 0;
}

TEST(CXMLParser, QuotedGreaterThanStaysInTheValueAndTheTagEndsAfterTheQuote)
{
    CXMLParser parser;
    EXPECT_EQ(Feed(parser, "<a t=\"x>y\" u='p>q'>"), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a t=x>y u=p))");
    // The apostrophe-quoted value was cut at its '>': the rest waits as text
    // and becomes a node once a tag follows.
    EXPECT_EQ(Pending(parser), "q'>");
    EXPECT_EQ(Feed(parser, "</a>"), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a t=x>y u=p \"q'>\"))");
}

// Every split point of a sample, fed as bytes so that the UTF-8 characters
// are cut too: the same tree as one piece, and after the first piece no
// node for the unfinished token.
TEST(CXMLParser, ASampleSplitAnywhereGivesTheSameTreeAsOnePiece)
{
    // The stream element is never closed, as in a running XMPP session, so the elements after it
    // have to appear under it while it is still open.
    const std::string sample = "<?xml version=\"1.0\"?><stream:stream to=\"h\" xmlns='jabber:client'>"
                               "<message from=\"a&amp;b@x/r\" id='7'><body> caf\xC3\xA9 &lt;\xE6\x97\xA5\xE6\x9C\xAC"
                               "</body><x a=\"1>2\"/></message><!-- note --><presence/>";
    CXMLParser whole;
    ASSERT_EQ(Feed(whole, sample), 0);
    const std::string expected = Dump(whole.m_pRootDocument);
    // Entities are decoded in attribute values (a&b) but left alone in text (&lt;). The blank
    // before the body's text is trimmed, and the declaration and the comment leave no trace.
    EXPECT_EQ(expected, "(DOCUMENT (stream:stream to=h xmlns=jabber:client (message from=a&b@x/r id=7 "
                        "(body \"caf\xC3\xA9 &lt;\xE6\x97\xA5\xE6\x9C\xAC\") (x a=1>2)) (presence)))");
    // Both ends are included: split 0 feeds an empty first piece, and the last split an empty
    // second one.
    for (size_t split = 0; split <= sample.size(); ++split)
    {
        SCOPED_TRACE(split);
        CXMLParser parser;
        ASSERT_EQ(Feed(parser, sample.substr(0, split)), 0);
        // What the first piece made is what its complete tokens alone make.
        const std::string pending = Pending(parser);
        std::string done = sample.substr(0, split);
        // A UTF-8 character cut at the split is held back as bytes.
        done = done.substr(0, CNetText::UTF8CompleteLength(done.data(), done.size()));
        // Pending gives UTF-8, so its size can be taken from a count of bytes. A failure here
        // would make the subtraction below wrap around.
        ASSERT_GE(done.size(), pending.size());
        // A '<' that has arrived ends the text before it.
        const std::string opener = pending.empty() || pending[0] != '<' ? "" : "<";
        CXMLParser prefix;
        // Cut inside the é, done ends in "caf" and the waiting text is taken off, so prefix gets
        // everything up to "<body>". Cut inside "</body>", the waiting part starts with '<'; that
        // '<' is added again, because without it prefix would still be holding back the text that
        // parser has already turned into a node.
        ASSERT_EQ(Feed(prefix, done.substr(0, done.size() - pending.size()) + opener), 0);
        EXPECT_EQ(Pending(prefix), opener);
        EXPECT_EQ(Dump(parser.m_pRootDocument), Dump(prefix.m_pRootDocument));
        ASSERT_EQ(Feed(parser, sample.substr(split)), 0);
        EXPECT_EQ(Dump(parser.m_pRootDocument), expected);
    }
}

TEST(CXMLParser, TextWaitsForTheNextTag)
{
    CXMLParser parser;
    EXPECT_EQ(parser.XMLReceived(gCString(u"<a>hello")), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a))");
    // The '<' shows that the text is over: both pieces become a single node, and the '<' itself
    // waits for the rest of its tag.
    EXPECT_EQ(parser.XMLReceived(gCString(u" world<")), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a \"hello world\"))");
    EXPECT_EQ(Pending(parser), "<");
}

TEST(CXMLParser, DeclarationsCommentsAndDoctypesMakeNoNode)
{
    CXMLParser parser;
    EXPECT_EQ(parser.XMLReceived(gCString(u"<?xml version=\"1.0\"?><!DOCTYPE a><!-- c --><a/>")), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a))");
    // A comment holding '>' ends there; its rest is read as text.
    EXPECT_EQ(parser.XMLReceived(gCString(u"<!-- x > y --><b/>")), 0);
    // The text " y -->" is trimmed and, as the first a is already closed, goes straight under the
    // document.
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a) \"y -->\" (b))");
}

TEST(CXMLParser, ProceduresSeeOpeningsAndClosingsInDocumentOrder)
{
    CXMLParser parser;
    SEvents events;
    parser.m_pTagOpenProc = RecordOpen;
    parser.m_pTagOpenUserData = &events;
    parser.m_pTagCloseProc = RecordClose;
    parser.m_pTagCloseUserData = &events;
    EXPECT_EQ(parser.XMLReceived(gCString(u"<a><b/></a>")), 0);
    // A self-closing tag reports both an opening and a closing, so b appears twice although it has
    // no end tag.
    EXPECT_EQ(events.log, (std::vector<std::string>{"open a", "open b", "close b", "close a"}));
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a (b)))");
}

TEST(CXMLParser, DroppingEveryClosedElementLeavesOnlyTheOpenOnes)
{
    CXMLParser parser;
    SEvents events;
    events.dropAll = true;
    parser.m_pTagCloseProc = RecordClose;
    parser.m_pTagCloseUserData = &events;
    EXPECT_EQ(parser.XMLReceived(gCString(u"<s><m><b>t</b></m><p/><q>")), 0);
    // </b> drops b with its text, </m> then drops m, and <p/> closes at once and goes too. Only s
    // and q have not been closed.
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (s (q)))");
    // The document counts as open, besides s and q.
    EXPECT_EQ(parser.m_aOpenSections.GetSize(), 3);
}

TEST(CXMLParser, EndTagsThatCloseNothingOpenAreRefused)
{
    struct SCase
    {
        const char16_t* input;
        const char* tree;
        // Counts the document as well: 2 means that a is still open, 1 that only the root is left.
        long openCount;
    };
    const SCase cases[] = {
        // Case counts.
        {u"<a></A>", "(DOCUMENT (a))", 2},
        {u"<a></b>", "(DOCUMENT (a))", 2},
        {u"</a>", "(DOCUMENT)", 1},
        // The root is never closed.
        {u"</DOCUMENT>", "(DOCUMENT)", 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Narrow(gCString(c.input)));
        CXMLParser parser;
        // A refused end tag is answered with 1, and the element it failed to match stays open.
        EXPECT_EQ(parser.XMLReceived(gCString(c.input)), 1);
        EXPECT_EQ(Dump(parser.m_pRootDocument), c.tree);
        EXPECT_EQ(parser.m_aOpenSections.GetSize(), c.openCount);
        // The refused tag was consumed; parsing goes on under what is open.
        EXPECT_EQ(Pending(parser), "");
        // z opens and closes within this call, so the count has to come out as before.
        EXPECT_EQ(parser.XMLReceived(gCString(u"<z/>")), 0);
        EXPECT_EQ(parser.m_aOpenSections.GetSize(), c.openCount);
    }
    CXMLParser parser;
    EXPECT_EQ(parser.XMLReceived(gCString(u"<a></A>")), 1);
    // The refused </A> left a open, so the proper end tag still closes it and b becomes its
    // sibling, not its child.
    EXPECT_EQ(parser.XMLReceived(gCString(u"</a><b/>")), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a) (b))");
    // What follows a refused tag in the same piece waits for the next one.
    EXPECT_EQ(parser.XMLReceived(gCString(u"</q><c/>")), 1);
    EXPECT_EQ(Pending(parser), "<c/>");
    // An empty piece adds nothing but makes the parser go on with what it had left waiting.
    EXPECT_EQ(parser.XMLReceived(gCString()), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a) (b) (c))");
}

TEST(CXMLParser, TextIsTrimmedAndStoredUndecoded)
{
    struct SCase
    {
        const char16_t* input;
        long trim;
        const char* tree;
    };
    // With trimming on, a text of nothing but blanks makes no node, while blanks inside a text
    // stay. Named and numeric entities are both stored as they came.
    const SCase cases[] = {
        {u"<a> \r\n\t </a>", 1, "(DOCUMENT (a))"},
        {u"<a> x &lt; y </a>", 1, "(DOCUMENT (a \"x &lt; y\"))"},
        {u"<a> x </a>", 0, "(DOCUMENT (a \" x \"))"},
        {u"<a>&#60;</a>", 1, "(DOCUMENT (a \"&#60;\"))"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Narrow(gCString(c.input)));
        CXMLParser parser;
        // Has to be set before the input, since the text is trimmed when its node is made.
        parser.m_fTrimText = c.trim;
        EXPECT_EQ(parser.XMLReceived(gCString(c.input)), 0);
        EXPECT_EQ(Dump(parser.m_pRootDocument), c.tree);
    }
}

TEST(CXMLParser, AttributeTextsGiveTheirAttributes)
{
    struct SCase
    {
        const char16_t* text;
        const char* attributes;
    };
    // A name may stand without a value, so the blanks in a = "1" give two attributes, a and 1,
    // both empty. A value with no name before it is skipped, as =x shows. Named entities are
    // decoded once, so &amp;lt; ends as &lt;, and numeric ones stay as written.
    const SCase cases[] = {
        {u"a=\"1\" b='x y'", " a=1 b=x y"},
        {u"a = \"1\"", " a= 1="},
        {u"t=\"it's\"", " t=its"},
        {u"v=\"a&amp;b\" n=\"&#38;\"", " v=a&b n=&#38;"},
        {u"=x  plain", " plain="},
        {u"d=\"&amp;lt;\"", " d=&lt;"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(Narrow(gCString(c.text)));
        CXMLElement element;
        EXPECT_EQ(element.SetAttributes(gCString(c.text)), 0);
        // The element has no name, so the bracket is followed directly by the blank that Dump puts
        // before each attribute.
        EXPECT_EQ(Dump(&element), std::string("(") + c.attributes + ")");
    }
}

TEST(CXMLParser, AttributesAreFoundAddedAndRemovedWithoutRegardToCase)
{
    CXMLElement element;
    // AddAttribute stores the value as given. Unlike SetAttributes it decodes nothing, so the
    // entity is still there below.
    EXPECT_EQ(element.AddAttribute(gCString(u"Type"), gCString(u"&amp;")), 0);
    CXMLElementAttribute* found = element.GetAttributeByName(gCString(u"tYPE"), 0);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Narrow(found->m_csValue), "&amp;");
    EXPECT_EQ(element.GetAttributeByName(gCString(u"id"), 0), nullptr);
    // With 1 as second argument a missing attribute is added under the name asked for, with an
    // empty value; with 0 the answer is null.
    CXMLElementAttribute* made = element.GetAttributeByName(gCString(u"id"), 1);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(Narrow(made->m_csName), "id");
    EXPECT_TRUE(made->m_csValue.IsEmpty());
    EXPECT_EQ(element.RemoveAttribute(gCString(u"TYPE")), 0);
    // Removing a name that is not there also answers 0, so the result does not tell whether
    // something was removed.
    EXPECT_EQ(element.RemoveAttribute(gCString(u"none")), 0);
    EXPECT_EQ(Dump(&element), "( id=)");
}

TEST(CXMLParser, SectionsFindChildrenAndJoinTheirTexts)
{
    CXMLParser parser;
    EXPECT_EQ(parser.XMLReceived(gCString(u"<q>one<Key>k</Key>two<key/></q>")), 0);
    auto* q = parser.m_pRootDocument->GetSubElementByName(gCString(u"Q"));
    ASSERT_NE(q, nullptr);
    // Joins only the texts directly under q: the "k" inside Key is left out.
    EXPECT_EQ(Narrow(q->GetText()), "onetwo");
    // Both Key and key match, since case is ignored. The first in document order is answered, as
    // its text "k" shows; the second is empty.
    CXMLSection* key = q->GetSubElementByName(gCString(u"key"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(Narrow(key->GetText()), "k");
    EXPECT_EQ(q->GetSubElementByName(gCString()), nullptr);
    EXPECT_EQ(q->GetSubElementByName(gCString(u"none")), nullptr);

    CXMLDocument document;
    EXPECT_EQ(document.AddElement(nullptr), 6);
    auto* first = new CXMLElement;
    // The document is still empty, so 0 is the only position accepted. A refused element is left
    // unattached, and the same one can be added right after.
    EXPECT_EQ(document.AddElementAt(first, 1), 6);
    EXPECT_EQ(document.AddElementAt(first, -1), 6);
    EXPECT_EQ(document.AddElementAt(first, 0), 0);
    auto* second = new CXMLElement;
    second->m_csName = u"b";
    // Position 0 puts the new element before the one already there.
    EXPECT_EQ(document.AddElementAt(second, 0), 0);
    EXPECT_EQ(document.m_aChildren[0], second);
    EXPECT_EQ(document.AddElementAt(nullptr, 0), 6);
}

TEST(CXMLParser, EscapingRoundTripsAnyText)
{
    gCString all(u"\"&'<>");
    CXMLParser::XMLiseString(all);
    EXPECT_EQ(Narrow(all), "&quot;&amp;&apos;&lt;&gt;");
    // Decoding is a single pass: &amp;lt; becomes &lt; and is not read again as '<'. Otherwise a
    // text that really contains "&lt;" would not survive the round trip.
    gCString nested(u"&amp;lt;");
    CXMLParser::DeXMLiseString(nested);
    EXPECT_EQ(Narrow(nested), "&lt;");

    // The fixed seed gives the same texts on every run, so a failing round can be repeated.
    std::mt19937 random(150);
    // Besides the five escaped characters it holds the letters of their entity names, ';' and '#',
    // so a random text can come close to an entity before it is escaped.
    const char16_t alphabet[] = u"\"&'<>;agltmpqsou#é日 ";
    // One less than the array, to leave out the terminating zero.
    const size_t letters = sizeof(alphabet) / sizeof(alphabet[0]) - 1;
    for (int round = 0; round < 2000; ++round)
    {
        gCString text;
        // Lengths run from 0 to 23, so empty texts occur too.
        const int length = int(random() % 24);
        for (int k = 0; k < length; ++k)
            text += alphabet[random() % letters];
        gCString copy = text;
        CXMLParser::XMLiseString(copy);
        // Only '<' and '"' are looked for, as '&' has to appear in the escaped text: it starts
        // every entity.
        for (long k = 0; k < copy.GetLength(); ++k)
        {
            ASSERT_NE(copy[k], u'<');
            ASSERT_NE(copy[k], u'"');
        }
        CXMLParser::DeXMLiseString(copy);
        ASSERT_TRUE(copy == text) << Narrow(text);
    }
}

TEST(CXMLParser, ReceivedBlocksAreReadAsUTF8AndKeptIntact)
{
    CXMLParser parser;
    CMemBlockT<char> block;
    const std::string bytes = "<a>caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC</a>";
    ASSERT_TRUE(block.Resize(bytes.size(), 0));
    std::memcpy(block.m_pData, bytes.data(), bytes.size());
    // The count is one more than the block holds, so the call is refused with 12 before anything
    // is parsed; the tree below has a single a, from the second call.
    EXPECT_EQ(parser.XMLReceived(block, bytes.size() + 1), 12);
    EXPECT_EQ(parser.XMLReceived(block, bytes.size()), 0);
    // Grown by the terminator alone; what was received is untouched.
    ASSERT_EQ(block.m_nCount, bytes.size() + 1);
    EXPECT_EQ(std::string(block.m_pData, bytes.size()), bytes);
    EXPECT_EQ(block.m_pData[bytes.size()], 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a \"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\"))");
    EXPECT_TRUE(parser.m_pRootDocument->GetSubElementByName(gCString(u"a"))->GetText() == gCString(u"café 日本"));

    // Bytes after a 0 byte are not seen.
    const std::string cut("<b/>\0<c/>", 9);
    // The length 9 given to cut is 4 + 1 + 4. Without it the string would end before the zero byte
    // and c would never be sent.
    EXPECT_EQ(Feed(parser, cut), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a \"caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC\") (b))");
}

TEST(CXMLParser, AnUnfinishedTokenPastTheCapIsDropped)
{
    CXMLParser parser;
    // The quote stays open, so the x's that follow all belong to one unfinished tag.
    EXPECT_EQ(parser.XMLReceived(gCString(u"<a><b t=\"")), 0);
    const gCString piece = gCString::GetRepeatChar(u'x', 1 << 16);
    long r = 0;
    // At most 17 pieces of 65536 characters, 1114112 in all, so the cap has to be met by then. The
    // loop stops at the first nonzero answer; the 17 expected below is that answer, not the number
    // of pieces.
    for (int k = 0; k < 17 && r == 0; ++k)
        r = parser.XMLReceived(piece);
    EXPECT_EQ(r, 17);
    EXPECT_EQ(Pending(parser), "");
    // Only the unfinished b was lost. The element a is still open, takes c as its child and can be
    // closed.
    EXPECT_EQ(parser.XMLReceived(gCString(u"<c/></a>")), 0);
    EXPECT_EQ(Dump(parser.m_pRootDocument), "(DOCUMENT (a (c)))");
}

TEST(CXMLParser, TheRootCanBeReplaced)
{
    CXMLParser parser;
    EXPECT_EQ(parser.XMLReceived(gCString(u"<a>")), 0);
    // Answers 24 yet still takes the old root away, and until a new one is set XMLReceived answers
    // 1.
    EXPECT_EQ(parser.UseRootXMLDocument(nullptr, 0), 24);
    EXPECT_EQ(parser.m_pRootDocument, nullptr);
    EXPECT_EQ(parser.XMLReceived(gCString(u"<b/>")), 1);
    // A local declared after the parser, so it is destroyed first and the parser must not own it.
    CXMLDocument document;
    document.m_csName = u"root";
    EXPECT_EQ(parser.UseRootXMLDocument(&document, 0), 0);
    // The open a went with the old root: the new document alone is open, so c goes directly under
    // it. The b sent in between was not kept.
    EXPECT_EQ(parser.m_aOpenSections.GetSize(), 1);
    EXPECT_EQ(parser.XMLReceived(gCString(u"<c/>")), 0);
    EXPECT_EQ(Dump(&document), "(root (c))");
}
} // namespace xml_parser_test
