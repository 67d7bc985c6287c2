// XML as a server streams it: the first byte chooses the size of the pieces
// the rest arrives in and whether closed elements are kept; each piece is
// parsed as it comes. The tree built must hang together, and every text and
// attribute value, escaped for sending and read back, must come out as it
// went in.
#include <cstdlib>
#include <cstring>

#include "CXMLParser.h"
#include "FuzzSupport.h"

namespace
{
long DropClosed(CXMLParser*, CXMLSection*, long& keep, void*)
{
    keep = 0;
    return 0;
}

void RoundTrip(const gCString& text)
{
    gCString sent = text;
    CXMLParser::XMLiseString(sent);
    CXMLParser::DeXMLiseString(sent);
    if (!(sent == text))
        std::abort();
}

void Walk(CXMLDataHolder* node, int depth)
{
    if (depth > 100000)
        std::abort();
    if (node->Type() == 4)
    {
        RoundTrip(static_cast<CXMLText*>(node)->m_csText);
        return;
    }
    auto* section = static_cast<CXMLSection*>(node);
    if (node->Type() == 3)
    {
        auto* element = static_cast<CXMLElement*>(node);
        for (long k = 0; k < element->m_aAttributes.GetSize(); ++k)
            RoundTrip(element->m_aAttributes[k].m_csValue);
    }
    (void)section->GetText();
    for (long k = 0; k < section->m_aChildren.GetSize(); ++k)
    {
        CXMLDataHolder* child = section->m_aChildren[k];
        if (!child || child->m_pParent != section)
            std::abort();
        Walk(child, depth + 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t piece = size_t(data[0] & 0x7F) + 1;
    const bool drop = data[0] & 0x80;
    ++data;
    --size;
    CXMLParser parser;
    if (parser.UseRootXMLDocument(new CXMLDocument, 1))
        return 0;
    if (drop)
        parser.m_pTagCloseProc = DropClosed;
    for (size_t at = 0; at < size; at += piece)
    {
        const size_t n = size - at < piece ? size - at : piece;
        CMemBlockT<char> block;
        if (!block.Resize(n, 0))
            return 0;
        std::memcpy(block.m_pData, data + at, n);
        if (parser.XMLReceived(block, n))
            break;
        if (parser.Parse() > 1)
            break;
    }
    Walk(parser.m_pRootDocument, 0);
    return 0;
}
