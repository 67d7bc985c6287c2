// RTF as a text layer's block or the clipboard hands it over: read as 8-bit
// text and as UTF-16, then written out again.
#include <cstring>

#include "CMemBlock.h"
#include "CRTFParser.h"
#include "CRichText.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemBlock block;
    if (size && !block.Resize(size, 0))
        return 0;
    if (size)
        std::memcpy(block.m_pData, data, size);
    for (long ascii = 0; ascii < 2; ++ascii)
    {
        gCMemFile file(&block);
        (void)file.SetReadWriteTextAsAscii(ascii);
        CRichText text;
        CRTFParser reader;
        (void)reader.ReadRTF(file, text, 0); // malformed input is the point
        gCMemFile out;
        CRTFParser writer;
        (void)writer.WriteRTF(out, text, 0, 16777215);
    }
    return 0;
}
