// Package templates: the input's version probed, read as a template, and
// what was read written again and read back to the same contents.
#include "CQK3PackageTemplate.h"
#include "FuzzSupport.h"
#include "gCFile.h"
#include "gCMemFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp* app = []
    {
        auto* made = new CFuzzApp;
        InstallSmallPictureCodec();
        return made;
    }();
    (void)app;
    static CFuzzFile input;
    gCFile file;
    if (input.Open(file, data, size) == 0)
    {
        (void)CQK3PackageTemplate::Version(&file);
        (void)file.Close();
    }
    gCMemFile memory;
    if (size && memory.WriteBlock(data, int64_t(size)))
        return 0;
    CQK3PackageTemplate contents;
    if (contents.Read(memory) != 0)
        return 0;
    gCMemFile written;
    if (contents.Write(written) != 0)
        return 0;
    CQK3PackageTemplate again;
    if (again.Read(written) != 0 || again.m_aGroups.size() != contents.m_aGroups.size())
        __builtin_trap();
    for (size_t k = 0; k < again.m_aGroups.size(); ++k)
        if (again.m_aGroups[k].m_aFiles.size() != contents.m_aGroups[k].m_aFiles.size())
            __builtin_trap();
    return 0;
}
