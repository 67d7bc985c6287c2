// Tagged persistence records: headers read one after the other, and a
// record's payload read again as records of its own, as nested blocks are.
#include <cstring>

#include "CMemBlock.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"

namespace
{
void ReadRecords(gCMemFile& file, int64_t end, int depth)
{
    for (int count = 0; count < 256; ++count)
    {
        int32_t tag = 0;
        int64_t size = 0;
        if (gCPersistencyUtils::ReadPersistencyHeader(&file, tag, size, end))
            return;
        const int64_t payload = file.GetFilePos();
        if (depth < 4 && (tag & 1))
            ReadRecords(file, payload + size, depth + 1);
        else
        {
            int32_t value = 0;
            (void)file.ReadInt32(value);
        }
        if (file.SetFilePos(payload + size))
            return;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CMemBlock block;
    if (size && !block.Resize(size, 0))
        return 0;
    if (size)
        std::memcpy(block.m_pData, data, size);
    gCMemFile file(&block);
    ReadRecords(file, -1, 0);
    return 0;
}
