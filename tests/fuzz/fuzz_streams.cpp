// Typed reads from a memory stream and from a file, in an order the input
// itself chooses: every reader must stop at the end of the data.
#include <cstring>
#include <vector>

#include "CMemBlock.h"
#include "FuzzSupport.h"
#include "gCMemFile.h"

namespace
{
// The input serves twice, as the stream's content and as the script of reads. Each byte picks a
// reader by its remainder by 10, so 23 gives case 3, a block read of 23 * 16 = 368 bytes.
void ReadAll(gCStream& stream, const uint8_t* data, size_t size)
{
    // At most 64 reads, however long the input is.
    for (size_t k = 0; k < size && k < 64; ++k)
    {
        gCString text;
        gCRect rect;
        C3RPoint point;
        uint64_t u64 = 0;
        double real = 0;
        int32_t flag = 0;
        // In the block read the byte is 3 to 253, so the length asked for runs from 48 to 4048
        // bytes.
        std::vector<char> buffer(data[k] * 16u);
        switch (data[k] % 10)
        {
        case 0: (void)stream.ReadAsciiString(text); break;
        case 1: (void)stream.ReadString(text); break;
        case 2: (void)stream.ReadString2(text); break;
        case 3: (void)stream.ReadBlock(buffer.data(), int64_t(buffer.size())); break;
        case 4: (void)stream.ReadUint64(u64); break;
        case 5: (void)stream.ReadReal64Flip(real); break;
        case 6: (void)stream.ReadRect(rect); break;
        case 7: (void)stream.Read3RPoint(point); break;
        case 8: (void)stream.ReadFlag(flag); break;
        // Only bytes with remainder 9 come here, so positions run from 1 (byte 9) to 241 (byte
        // 249) and can lie past a short input's end.
        default: (void)stream.SetFilePos(int64_t(data[k]) - 8); break;
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile fuzzFile;
    CMemBlock block;
    if (size && !block.Resize(size, 0))
        return 0;
    if (size)
        std::memcpy(block.m_pData, data, size);
    gCMemFile memory(&block);
    ReadAll(memory, data, size);
    gCFile file;
    if (fuzzFile.Open(file, data, size) == 0)
        ReadAll(file, data, size);
    return 0;
}
