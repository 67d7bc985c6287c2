// A string-table file: loading with and without replacement, then lookups
// of every entry and of fields past the last.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile file;
    gCFile input;
    if (file.Open(input, data, size))
        return 0;
    gCStringTable table;
    (void)table.SetKeepNames(1);
    (void)table.AppendFromRes(&input, size & 1);
    for (long k = 0; k < table.GetCount() && k < 64; ++k)
    {
        const uint32_t id = table.GetIDByIndex(k);
        for (long field = 0; field < 4; ++field)
            table.GetString(id, field);
        table.GetString(table.GetStringNameByIndex(k), 1);
    }
    (void)input.Rewind();
    gCStringTable::FindFromFile(&input, 2, 1);
    return 0;
}
