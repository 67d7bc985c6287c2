// The clipboard members of CRichText: RTF and plain text through the
// clipboard service.
#include <algorithm>
#include <string>
#include <vector>

#include "CClipboardService.h"
#include "CMemBlock.h"
#include "CPasteboard.h"
#include "CRTFParser.h"
#include "CRichText.h"
#include "gCMemFile.h"

namespace
{
constexpr const char* kRTFTypes[] = {"text/rtf", "application/rtf", "text/richtext"};
constexpr const char* kUTF16Type = CPasteboard::kUTF16Type;
constexpr const char* kUTF8Type = CPasteboard::kUTF8Type;

bool Offers(const std::vector<std::string>& types, const char* type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// Pasted lines end in LF, the text's paragraph end, whatever ended them, and
// the text is trimmed of blank space at both ends.
void TidyPlainText(gCString& text)
{
    (void)text.Replace(gCString(u"\r\n"), gCString(u"\n"));
    (void)text.Replace(gCString(u"\n\r"), gCString(u"\n"));
    (void)text.Replace(u'\r', u'\n');
    text.Trim(gCString(u"\t \n\r"));
}

// RTF bytes read as 8-bit text into a separate text and merged.
long PasteRTF(CRichText& text, const std::vector<uint8_t>& bytes, long position)
{
    CMemBlock block;
    if (!bytes.empty())
    {
        if (!block.Resize(bytes.size(), 0))
            return 5;
        std::copy(bytes.begin(), bytes.end(), block.m_pData);
    }
    gCMemFile stream(&block);
    (void)stream.SetReadWriteTextAsAscii(1); // the mode it was in is of no interest
    CRTFParser parser;
    return parser.InsertRTF(stream, text, 0, position);
}
} // namespace

long CRichText::DoCopy(long first, long last)
{
    const long length = m_csText.GetLength();
    if (length <= 0)
        return 0;
    last = std::clamp(last, 0L, length - 1);
    first = std::clamp(first, 0L, last);
    gCMemFile stream;
    CRTFParser parser;
    if (long r = parser.WriteRTF(stream, *this, first, last))
        return r;
    std::vector<CClipboardService::SFlavour> flavours(1);
    flavours[0].sType = kRTFTypes[0];
    const unsigned char* written = stream.GetBlock() ? stream.GetBlock()->m_pData : nullptr;
    size_t count = written ? size_t(stream.Length()) : 0;
    // The writer ends its text with a 0 byte, which is no part of RTF.
    if (count > 0 && written[count - 1] == 0)
        --count;
    flavours[0].aBytes.assign(written, written + count);
    for (CClipboardService::SFlavour& plain :
         CPasteboard::TextFlavours(m_csText.GetMid(first, last - first + 1)))
        flavours.push_back(std::move(plain));
    return CClipboardService::Current()->Put(flavours) ? 2 : 0;
}

long CRichText::DoPaste(long position)
{
    CClipboardService* clipboard = CClipboardService::Current();
    std::vector<std::string> types;
    if (clipboard->Types(types))
        return 2;
    std::vector<uint8_t> bytes;
    for (const char* type : kRTFTypes)
        if (Offers(types, type) && clipboard->Data(type, bytes) == 0)
            return PasteRTF(*this, bytes, position);
    for (const char* type : {kUTF16Type, kUTF8Type})
    {
        if (!Offers(types, type) || clipboard->Data(type, bytes) != 0)
            continue;
        gCString plain;
        if (long r = CPasteboard::DecodeText(CPasteboard::TextEncodingOf(type), bytes, plain))
            return r;
        TidyPlainText(plain);
        return Insert(plain.c_str(), position);
    }
    return 2;
}

long CRichText::CanPaste()
{
    CClipboardService* clipboard = CClipboardService::Current();
    std::vector<std::string> types;
    if (clipboard->Types(types))
        return 0;
    std::vector<uint8_t> bytes;
    for (const char* type : {kRTFTypes[0], kRTFTypes[1], kRTFTypes[2], kUTF16Type, kUTF8Type})
        if (Offers(types, type) && clipboard->Data(type, bytes) == 0 && !bytes.empty())
            return 1;
    return 0;
}
