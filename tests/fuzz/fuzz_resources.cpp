// A resource file: the index over its chunks, lookups by id and by name, and
// the sound and image loaders reading what the lookups find.
#include "CImage.h"
#include "CSound.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile file;
    const CFuzzInputEnd end(app);
    if (!OpenResources(app, file, data, size))
        return 0;
    for (long k = 0; k < app.m_Index.GetEntryCount() && k < 8; ++k)
    {
        const gCResourceIndex::SResEntry* entry = app.m_Index.GetEntry(k);
        CSound sound;
        (void)sound.GetFromRes(entry->m_nID, &app.m_File, &app.m_Index);
        (void)sound.GetFromRes(entry->m_csName, &app.m_File, &app.m_Index);
        CImage image;
        (void)image.GetFromRes(entry->m_nID, &app.m_File, &app.m_Index);
    }
    // Without the index, the loaders scan the file from where it stands.
    CSound sound;
    (void)sound.GetFromRes(2000, &app.m_File, nullptr);
    CImage image;
    (void)image.GetFromRes(gCString(u"Brush"), &app.m_File, nullptr);
    return 0;
}
