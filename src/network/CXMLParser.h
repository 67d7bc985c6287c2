#pragma once
#include <string>

#include "CMemBlockT.h"
#include "CXMLDocument.h"
#include "CXMLElement.h"

class CXMLParser;

using TXMLTagOpenProc = long (*)(CXMLParser* parser, CXMLSection* element, void* userData);
// Setting keep to 0 has the closed element removed from the tree and freed.
using TXMLTagCloseProc = long (*)(CXMLParser* parser, CXMLSection* element, long& keep, void* userData);

// Reads XML that arrives in pieces of any size: complete tokens (tags and
// runs of text) are cut from the front of the input and built into a tree
// under the root document; an unfinished tag or trailing text waits for the
// next piece. Declarations, comments, document types and processing
// instructions are skipped as whole tokens (up to their first '>'); there
// is no validation, no namespace handling, no CDATA, and references in text
// are left as they stand.
class CXMLParser
{
public:
    // The most input one unfinished token may hold; past it the token is
    // dropped and 17 answered.
    static constexpr long kMaxPending = 1L << 20;

    CXMLParser();
    virtual ~CXMLParser();
    CXMLParser(const CXMLParser&) = delete;
    CXMLParser& operator=(const CXMLParser&) = delete;

    // Makes the node for a start tag (its name is set by the parser); null
    // when it cannot be made.
    virtual CXMLElement* MakeElement(const gCString& name);

    // A new root (deleting the old one when owned); the open sections start
    // again from it. 24 for a null document.
    [[nodiscard]] long UseRootXMLDocument(CXMLDocument* document, long owns);
    // `length` bytes of UTF-8 received; 12 when the block holds fewer. Bytes
    // after a 0 byte are not seen; a character cut at the end of the block
    // waits for the rest of it.
    [[nodiscard]] long XMLReceived(CMemBlockT<char>& block, unsigned long length);
    [[nodiscard]] long XMLReceived(const gCString& text);
    // Cuts and handles every complete token: 0, 1 for an end tag that closes
    // nothing open, 24 when a node cannot be made, 5 when an array cannot
    // grow, 17 when an unfinished token outgrows kMaxPending.
    [[nodiscard]] long Parse();
    // The next complete token, cut from the input; empty when there is none.
    gCString GetDataFromXML();
    long ShowStructure() { return 0; }

    static void XMLiseString(gCString& text);
    static void DeXMLiseString(gCString& text);

    // Input not yet cut: the characters from m_nBufferStart on. Cutting
    // moves the offset; the consumed front is dropped once per piece.
    gCString m_csBuffer;
    CXMLDocument* m_pRootDocument = nullptr;
    gCArray<CXMLDataHolder*> m_aOpenSections;
    long m_fOwnsRoot = 0;
    long m_fTrimText = 1;
    TXMLTagOpenProc m_pTagOpenProc = nullptr;
    void* m_pTagOpenUserData = nullptr;
    TXMLTagCloseProc m_pTagCloseProc = nullptr;
    void* m_pTagCloseUserData = nullptr;

    long m_nBufferStart = 0;

private:
    CXMLSection* TopSection();
    // The steps of Parse for one token.
    long TagFound(const gCString& token);
    long OpenElement(const gCString& name, const gCString& attributes);
    long CloseTopSection(const gCString& name);
    long TextFound(const gCString& token);

    // Where the search for the end of the current token goes on, and the
    // quoting met so far in it, so a long token fed in pieces is scanned
    // once.
    long m_nScanPos = 0;
    bool m_fScanQuoted = false;
    // The start of a UTF-8 character whose rest has not arrived.
    std::string m_sPartialCharacter;
};
