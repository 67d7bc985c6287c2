// The parts of gCResourceObject that read the resource file. They are here,
// with the file streams, because the kernel library does not link the
// streams library; gCResourceObject.cpp in the kernel holds the rest.
#include "CAppBase.h"
#include "gCFile.h"
#include "gCResourceIndex.h"
#include "gCResourceObject.h"

// Named, so that its helpers never meet another file's in a unity build.
namespace resourceobjectfindblock
{
void StripLineEnd(gCString& text)
{
    const long n = text.GetLength();
    if (n > 0 && text[n - 1] == u'\n')
        text.RemoveChar(n - 1, 1);
}

// Walks the chunks from the file's position to the end and on from the start
// to where it began, one full pass at most, until a chunk of the type whose
// id (or name, when `name` is given) matches. On 0 the file stands after the
// chunk's name and `foundID` and `foundName` hold the chunk's id and name.
//
// Only a walk from offset 0 is sure to step from chunk to chunk: one that
// starts elsewhere (a stale index, a file left anywhere) may begin inside a
// chunk and read its bytes as a header. A size that cannot be right is
// therefore damage only on a sure walk; an unsure walk meeting one starts
// over with a whole pass from offset 0.
long ScanChunks(gCFile* file, uint32_t type, int32_t id, const gCString* name, int32_t& foundID,
                gCString& foundName)
{
    if (!file || !file->IsOpen())
        return 17;
    const int64_t length = file->GetFileLength();
    // A position past the end is where the end is.
    int64_t start = file->GetFilePos();
    if (start > length)
        start = length;
    bool wrapped = false;
    bool sure = start == 0;
    auto wrap = [&]() -> long
    {
        wrapped = true;
        sure = true;
        return file->Rewind();
    };
    if (file->FileEnd())
        if (long r = wrap())
            return r;
    for (;;)
    {
        const int64_t position = file->GetFilePos();
        if (wrapped && position >= start)
            return 22;
        if (file->FileEnd())
        {
            // The scan wraps once; reaching the end again means the whole
            // file has been seen.
            if (wrapped)
                return 22;
            if (long r = wrap())
                return r;
            continue;
        }
        if (length - position < 8)
        {
            // Too few bytes for a chunk's tag and size: a stray tag at the
            // very end of the file, or the tail of a chunk a walk that
            // started inside one has reached. No chunk either way.
            if (wrapped)
                return 22;
            if (long r = wrap())
                return r;
            continue;
        }
        int32_t tag = 0;
        if (long r = file->ReadInt32(tag))
            return r;
        int32_t size = 0;
        if (long r = file->ReadInt32(size))
            return r;
        const int64_t payload = file->GetFilePos();
        bool damaged = size < 0 || size > length - payload;
        if (!damaged && uint32_t(tag) == type)
        {
            int32_t chunkID = 0;
            if (long r = file->ReadInt32(chunkID))
                return r;
            if (name || chunkID == id)
            {
                gCString chunkName;
                if (long r = file->ReadString(chunkName))
                    return r;
                StripLineEnd(chunkName);
                // A name that runs on past its chunk is no name.
                damaged = file->GetFilePos() > payload + size;
                if (!damaged && (!name || chunkName == *name))
                {
                    foundID = chunkID;
                    foundName = chunkName;
                    return 0;
                }
            }
        }
        if (damaged)
        {
            // Followed, such a size would lead the scan back over chunks
            // already read, without end, or anywhere in the file.
            if (sure)
                return 23;
            start = length;
            if (long r = wrap())
                return r;
            continue;
        }
        if (long r = file->SetFilePos(payload + size))
            return r;
    }
}

gCFile* ApplicationResourceFile()
{
    return CAppBase::m_pApp ? CAppBase::m_pApp->GetResourceFile() : nullptr;
}

// A file given by the caller is read with the caller's index whether or not
// there is an application; only "the application's file" needs one.
template <class Key>
long Locate(gCResourceObject& object, uint32_t type, const Key& key, gCFile*& file,
            gCResourceIndex* index, long withoutApp)
{
    CAppBase* app = CAppBase::m_pApp;
    if (!file && !app)
        return withoutApp;
    if (!file || (app && file == app->GetResourceFile()))
    {
        file = app->GetResourceFile();
        gCResourceIndex* own = app->GetResourceIndex();
        index = own && own->GetEntryCount() > 0 ? own : nullptr;
    }
    if (index && file && file->IsOpen())
    {
        const int64_t offset = index->GetLocation(key);
        if (offset != -1 && offset != file->GetFilePos())
            if (long r = file->SetFilePos(offset))
                return r;
    }
    return object.FindBlock(type, key, file);
}
} // namespace resourceobjectfindblock

long gCResourceObject::FindBlock(uint32_t type, int32_t id, gCFile* file)
{
    if (!file)
        file = resourceobjectfindblock::ApplicationResourceFile();
    int32_t foundID = 0;
    gCString foundName;
    if (long r = resourceobjectfindblock::ScanChunks(file, type, id, nullptr, foundID, foundName))
        return r;
    m_nResourceID = foundID;
    m_csName = foundName;
    return 0;
}

long gCResourceObject::FindBlock(uint32_t type, const gCString& name, gCFile* file)
{
    if (!file)
        file = resourceobjectfindblock::ApplicationResourceFile();
    int32_t foundID = 0;
    gCString foundName;
    if (long r = resourceobjectfindblock::ScanChunks(file, type, 0, &name, foundID, foundName))
        return r;
    m_nResourceID = foundID;
    m_csName = name;
    return 0;
}

long gCResourceObject::LocateFromRes(uint32_t type, int32_t id, gCFile*& file,
                                     gCResourceIndex* index, long withoutApp)
{
    return resourceobjectfindblock::Locate(*this, type, id, file, index, withoutApp);
}

long gCResourceObject::LocateFromRes(uint32_t type, const gCString& name, gCFile*& file,
                                     gCResourceIndex* index, long withoutApp)
{
    return resourceobjectfindblock::Locate(*this, type, name, file, index, withoutApp);
}
