#pragma once
#include <string>

#include "CRTFParser.h"
#include "CRichText.h"
#include "gCMemFile.h"

// RTF in and out of memory streams, as a text layer's block carries it.
namespace rtf_test
{
// 8-bit RTF read to its end.
inline long Read(const std::string& rtf, CRichText& text)
{
    gCMemFile file;
    (void)file.SetReadWriteTextAsAscii(1);
    if (!rtf.empty() && file.WriteBlock(rtf.data(), int64_t(rtf.size())) != 0)
        return -1;
    if (file.Rewind() != 0)
        return -1;
    CRTFParser parser;
    return parser.ReadRTF(file, text, 0);
}

// Everything the writer put out, the closing 0 byte included.
inline std::string Write(CRichText& text, long first = 0, long last = 16777215, long* result = nullptr)
{
    gCMemFile file;
    CRTFParser parser;
    const long r = parser.WriteRTF(file, text, first, last);
    if (result)
        *result = r;
    const CMemBlock* block = file.GetBlock();
    return std::string(reinterpret_cast<const char*>(block->m_pData), size_t(file.GetSize()));
}

// What follows the fixed start of the body, without the closing "}\r\n" and
// 0 byte.
inline std::string Body(const std::string& rtf)
{
    const std::string start = "\\viewkind0\\uc1\\pard\\nowidctlpar";
    const size_t at = rtf.find(start);
    if (at == std::string::npos || rtf.size() < at + start.size() + 4)
        return "<no body>";
    return rtf.substr(at + start.size(), rtf.size() - at - start.size() - 4);
}
} // namespace rtf_test
