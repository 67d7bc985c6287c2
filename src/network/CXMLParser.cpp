/*
 * Cuts buffered XML into tags and text runs and hangs the resulting nodes under a root document.
 * Each XMLReceived appends to the buffer and runs Parse, which takes tokens from GetDataFromXML
 * and passes them to TagFound or TextFound. The stack of open sections starts with the root; its
 * top is the parent of the next node, and an end tag pops it. The stack only borrows its nodes, as
 * the tree owns them.
 */
#include "CXMLParser.h"

#include <algorithm>

#include "CNetText.h"

CXMLParser::CXMLParser()
{
    (void)UseRootXMLDocument(new CXMLDocument, 1);
    m_fTrimText = 1;
}

CXMLParser::~CXMLParser()
{
    // Deleting the root frees the whole tree, because each section deletes its children; the stack
    // entries need no delete.
    if (m_fOwnsRoot)
        delete m_pRootDocument;
    m_aOpenSections.RemoveAll();
}

CXMLElement* CXMLParser::MakeElement(const gCString&)
{
    return new CXMLElement;
}

// The document passed in must not be the root already owned, which is deleted first. Buffered
// input is kept and goes into the new tree.
long CXMLParser::UseRootXMLDocument(CXMLDocument* document, long owns)
{
    if (m_fOwnsRoot)
        delete m_pRootDocument;
    // The old entries belong to the old tree, which may be gone.
    m_aOpenSections.RemoveAll();
    m_pRootDocument = document;
    // Ownership is taken only at the end, so after an error the caller still owns the document.
    m_fOwnsRoot = 0;
    if (!document)
        return 24;
    if (long r = m_aOpenSections.Add(document))
        return r;
    if (document->m_csName.IsEmpty())
        document->m_csName = u"DOCUMENT";
    m_fOwnsRoot = owns;
    return 0;
}

long CXMLParser::XMLReceived(CMemBlockT<char>& block, unsigned long length)
{
    if (block.m_nCount < length)
        return 12;
    // Only the terminator is new; the bytes received stay as they are.
    if (block.m_nCount == length && !block.Resize(length + 1, 0))
        return 5;
    block.m_pData[length] = 0;
    size_t count = 0;
    while (count < length && block.m_pData[count])
        ++count;
    // Bytes left from the previous block go in front: if one block ends in C3 and the next starts
    // with A9, the two decode together as one character.
    std::string bytes = m_sPartialCharacter;
    bytes.append(block.m_pData, count);
    const size_t whole = CNetText::UTF8CompleteLength(bytes.data(), bytes.size());
    m_sPartialCharacter = bytes.substr(whole);
    return XMLReceived(CNetText::UTF8Text(bytes.data(), whole));
}

long CXMLParser::XMLReceived(const gCString& text)
{
    if (m_nBufferStart > 0)
    {
        m_csBuffer.RemoveChar(0, m_nBufferStart);
        // The scan position moves with the text: with a start of 10 and a scan at 14, it becomes
        // 4. A scan position of 0 stays 0.
        m_nScanPos = std::max(0L, m_nScanPos - m_nBufferStart);
        m_nBufferStart = 0;
    }
    m_csBuffer += text;
    // A token that causes an error has already been cut, so the next call goes on with the one
    // after it.
    const long r = Parse();
    // After an error complete tokens may still wait; only an unfinished one
    // is held to the cap.
    if (!r && m_csBuffer.GetLength() - m_nBufferStart > kMaxPending)
    {
        m_csBuffer = gCString();
        m_nBufferStart = 0;
        m_nScanPos = 0;
        m_fScanQuoted = false;
        return 17;
    }
    return r;
}

gCString CXMLParser::GetDataFromXML()
{
    const long n = m_csBuffer.GetLength();
    const long start = m_nBufferStart;
    if (start >= n)
        return gCString();
    const char16_t* p = m_csBuffer.GetBuffer();
    long end = -1;
    if (p[start] == u'<')
    {
        // The saved quoting counts only if an earlier scan went into this token; a new token
        // starts unquoted.
        bool quoted = m_nScanPos > start ? m_fScanQuoted : false;
        long k = std::max(start + 1, m_nScanPos);
        for (; k < n; ++k)
        {
            // A '>' between double quotes does not end the tag, so <a t="x>y"> is one token.
            if (p[k] == u'"')
                quoted = !quoted;
            else if (p[k] == u'>' && !quoted)
                break;
        }
        if (k == n)
        {
            m_nScanPos = n;
            m_fScanQuoted = quoted;
            return gCString();
        }
        end = k + 1;
    }
    else
    {
        long k = std::max(start, m_nScanPos);
        while (k < n && p[k] != u'<')
            ++k;
        if (k == n)
        {
            m_nScanPos = n;
            return gCString();
        }
        // A text run stops before the '<', which starts the next token. In hi<b> the first cut is
        // 0 to 2 and the second 2 to 5.
        end = k;
    }
    gCString token = m_csBuffer.GetMid(start, end - start);
    m_nBufferStart = end;
    m_nScanPos = 0;
    m_fScanQuoted = false;
    return token;
}

CXMLSection* CXMLParser::TopSection()
{
    const long n = m_aOpenSections.GetSize();
    return n ? static_cast<CXMLSection*>(m_aOpenSections[n - 1]) : nullptr;
}

long CXMLParser::CloseTopSection(const gCString& name)
{
    const long n = m_aOpenSections.GetSize();
    // The root is never closed: nodes after it would have no open parent.
    if (n < 2)
        return 1;
    CXMLSection* top = TopSection();
    // Only the innermost open section is compared; a match further down the stack is not looked
    // for.
    if (!top || !(top->m_csName == name))
        return 1;
    // Popped before the callback runs, so the top of the stack is then the parent, which the
    // removal below relies on.
    m_aOpenSections.RemoveAt(n - 1, 1);
    if (!m_pTagCloseProc)
        return 0;
    // A callback that leaves this alone keeps the element; its return value is ignored.
    long keep = 1;
    m_pTagCloseProc(this, top, keep, m_pTagCloseUserData);
    if (keep)
        return 0;
    CXMLSection* parent = TopSection();
    for (long k = parent->m_aChildren.GetSize() - 1; k >= 0; --k)
        if (parent->m_aChildren[k] == top)
        {
            // Unlinked before the delete, or the parent's destructor would free the element again.
            parent->m_aChildren.RemoveAt(k, 1);
            break;
        }
    delete top;
    return 0;
}

long CXMLParser::Parse()
{
    for (;;)
    {
        const gCString token = GetDataFromXML();
        if (token.IsEmpty())
            return 0;
        if (long r = token[0] == u'<' ? TagFound(token) : TextFound(token))
            return r;
    }
}

long CXMLParser::TagFound(const gCString& token)
{
    const long length = token.GetLength();
    if (token[length - 1] != u'>')
        return 1;
    // Drops the angle brackets: <br/> has length 5 and gives br/, which becomes the name br with
    // the empty-tag flag set.
    gCString tag = token.GetMid(1, length - 2);
    // Declarations, comments, document types and processing instructions.
    if (!tag.IsEmpty() && (tag[0] == u'!' || tag[0] == u'?'))
        return 0;
    bool endTag = false;
    bool emptyTag = false;
    if (!tag.IsEmpty() && tag[0] == u'/')
    {
        endTag = true;
        tag = tag.GetClipLeft(1);
    }
    else if (!tag.IsEmpty() && tag[tag.GetLength() - 1] == u'/')
    {
        emptyTag = true;
        tag = tag.GetLeft(tag.GetLength() - 1);
    }
    gCString name = tag;
    gCString attributes;
    const long space = tag.Find(gCString(u" "));
    if (space >= 0)
    {
        name = tag.GetLeft(space);
        attributes = tag.GetClipLeft(space + 1);
    }
    if (!endTag)
    {
        if (long r = OpenElement(name, attributes))
            return r;
    }
    // An empty tag is opened and closed in one go, so both callbacks run for it.
    if (endTag || emptyTag)
        return CloseTopSection(name);
    return 0;
}

long CXMLParser::OpenElement(const gCString& name, const gCString& attributes)
{
    CXMLSection* top = TopSection();
    if (!top)
        return 1;
    CXMLElement* element = MakeElement(name);
    if (!element)
        return 24;
    element->m_csName = name;
    (void)element->SetAttributes(attributes);
    if (long r = top->m_aChildren.Add(element))
    {
        // Not in the tree yet, so it must be freed here. Once the parent holds it, a later failure
        // leaves it to the tree.
        delete element;
        return r;
    }
    element->m_pParent = top;
    if (long r = m_aOpenSections.Add(element))
        return r;
    // The callback sees the name, attributes and parent set, but no children yet.
    if (m_pTagOpenProc)
        m_pTagOpenProc(this, element, m_pTagOpenUserData);
    return 0;
}

long CXMLParser::TextFound(const gCString& token)
{
    gCString run = token;
    if (m_fTrimText)
    {
        run.Trim(gCString(u" \t\n\r"));
        // Blank runs, such as the indentation between tags, make no node while trimming is on.
        if (run.IsEmpty())
            return 0;
    }
    CXMLSection* top = TopSection();
    if (!top)
        return 1;
    auto* text = new CXMLText;
    if (!text)
        return 24;
    text->m_csText = run;
    if (long r = top->m_aChildren.Add(text))
    {
        delete text;
        return r;
    }
    text->m_pParent = top;
    return 0;
}

void CXMLParser::XMLiseString(gCString& text)
{
    // Built in a second string so that an ampersand just written is not escaped again: a<b becomes
    // a&lt;b.
    gCString escaped;
    for (long k = 0; k < text.GetLength(); ++k)
    {
        switch (text[k])
        {
        case u'"': escaped += u"&quot;"; break;
        case u'&': escaped += u"&amp;"; break;
        case u'\'': escaped += u"&apos;"; break;
        case u'<': escaped += u"&lt;"; break;
        case u'>': escaped += u"&gt;"; break;
        default: escaped += text[k]; break;
        }
    }
    text = escaped;
}

// Replaces just these five references; others, such as &#65;, stay as they are.
void CXMLParser::DeXMLiseString(gCString& text)
{
    // "&amp;" last, so "&amp;lt;" gives "&lt;".
    text.Replace(gCString(u"&gt;"), gCString(u">"));
    text.Replace(gCString(u"&lt;"), gCString(u"<"));
    text.Replace(gCString(u"&apos;"), gCString(u"'"));
    text.Replace(gCString(u"&quot;"), gCString(u"\""));
    text.Replace(gCString(u"&amp;"), gCString(u"&"));
}
