// Bodies the update service sends: the input read as the version and news
// reply and as the list of file definitions, as the transfer manager reads
// a reply once it is whole. What it read is looked over: every file
// definition with the names and numbers it was given.
#include <cstdlib>

#include "CQKUTransferManager.h"
#include "FuzzSupport.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    gCMemFile body;
    if (size && body.WriteBlock(data, int64_t(size)))
        return 0;
    CQKUTransferManager manager;
    (void)manager.VersionAndNewsInfoReceived(&body);
    if (body.Length() != int64_t(size))
        std::abort();
    (void)manager.FileDefsReceived(&body);
    for (const CFileData& entry : manager.m_aNewFileDefs)
        if (entry.m_csName.GetLength() > long(size) || entry.m_csFolder.GetLength() > long(size))
            std::abort();
    return 0;
}
