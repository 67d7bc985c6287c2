// Resource package files: the input recognised as a package, read as one
// (header, texts, preview, groups with their file blocks, id), its groups
// written again and read back, and read as a lone group block.
#include "CQK3PackageFileGroupData.h"
#include "FuzzSupport.h"
#include "PackageFuzzStandIns.h"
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
        long version = 0;
        (void)CQK3PackageFile::IsPackageFile(&file, &version);
        (void)CQK3PackageFile::IsPackageFile(&file, nullptr);
        (void)file.Close();
    }
    CQK3PackageFile package;
    (void)package.ReadPackageFile(gCFRef(gCString(input.Path().c_str())));
    for (long k = 0; k < package.GroupCount(); ++k)
    {
        gCMemFile written;
        if (package.Group(k)->WritePersistencyData(&written) == 0 && written.Rewind() == 0)
        {
            CQK3PackageFileGroup again(-1, gCString(), -1);
            (void)again.SetupFromPersistencyBlock(&written);
        }
    }
    gCMemFile memory;
    if (size && memory.WriteBlock(data, int64_t(size)))
        return 0;
    (void)memory.Rewind();
    CQK3PackageFileGroup group(-1, gCString(), -1);
    (void)group.SetupFromPersistencyBlock(&memory);
    (void)memory.Rewind();
    CQK3PackageFileGroupData file2(nullptr);
    (void)file2.SetupFromPersistencyBlock(&memory, 1);
    return 0;
}
