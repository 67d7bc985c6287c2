#include "gCFileIO.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "CNativePath.h"
#include "eFileType.h"
#include "gCFRelative.h"
#include "gCFile.h"
#include "gCMemFile.h"

namespace
{
// Creates an empty file where none is. An existing file, whatever kept it
// from opening, is left exactly as it is.
void CreateMissingFile(const gCString& path)
{
    const std::string native = CNativePath::FromString(path);
    if (native.empty())
        return;
    int handle;
    do
        handle = open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    while (handle < 0 && errno == EINTR);
    if (handle >= 0)
        close(handle);
}
} // namespace

long gCFileIO::InitLoadFile(gCFile& file, gCFRelative& ref, long mode)
{
    if (!ref.IsValid())
        return 6;
    return file.Open(&ref, mode);
}

long gCFileIO::InitLoadFile(gCFile& file, gCString name, long mode, long supportRoot)
{
    gCFRelative ref(name, supportRoot);
    return InitLoadFile(file, ref, mode);
}

long gCFileIO::InitSaveFile(gCFile& file, gCFRelative& ref, long mode)
{
    if (!ref.IsValid())
        return 6;
    const long r = file.Open(&ref, mode);
    if (r != 14 && r != 17)
        return r;
    CreateMissingFile(ref.FileReference());
    return file.Open(&ref, mode);
}

long gCFileIO::InitSaveFile(gCFile& file, gCString name, long mode)
{
    gCFRelative ref(name, 0);
    return InitSaveFile(file, ref, mode);
}

long gCFileIO::LoadMemFile(gCMemFile& memory, gCFile* file)
{
    if (!file || !file->IsOpen())
        return 6;
    const int64_t length = file->GetFileLength();
    // The file's bytes go after the data already there: reading them over
    // the start would overwrite that data and leave the new end unwritten.
    const uint64_t end = memory.GetSize();
    if (memory.GrowBy(length) != 0)
        return 5;
    if (length == 0)
        return 0;
    return file->ReadBlock(memory.GetBlock()->m_pData + end, length);
}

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
