#include "gCFileIO.h"

#include "eFileType.h"

uint32_t gCFileIO::GetMacTypeFromExtension(gCString extension)
{
    if (extension[0] != u'.')
        extension.Insert(u'.', 0);
    extension.ToUpper();
    for (int32_t row = 0; row < kFileTypeUnknown; ++row)
    {
        gCString candidate(sPCFileType[row]);
        if (candidate.IsEmpty())
            continue;
        candidate.ToUpper();
        if (candidate == extension)
            return eMacFileType[row];
    }
    return kMacTypeUnknown;
}
