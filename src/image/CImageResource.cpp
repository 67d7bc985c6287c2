/*
 * Checks whether a resource load can go on, turns the encoded block of an image into pixels, and
 * hands resource objects to the application's image pool. The payload reader takes the length,
 * bounds it by what is left of the file, reads the bytes and decodes them. Its failures are both
 * reported and returned as a code, while the other two functions only return one.
 */
#include "CImageResource.h"

#include "CImageBase.h"
#include "CImageDecoder.h"
#include "CMemBlock.h"
#include "gCErrors.h"
#include "gCFile.h"

namespace
{
} // namespace

long CImageResource::CheckFile(const gCFile* file)
{
    if (file)
        return 0;
    CAppBase* app = CAppBase::m_pApp;
    return app && app->GetResourceFile() ? 0 : 6;
}

long CImageResource::ReadPayload(gCFile& file, CImageBase& image, const gCString& sizeText,
                                 const gCString& loadText)
{
    int32_t length = 0;
    if (long r = file.ReadInt32(length))
    {
        ReportError(23, sizeText);
        return r;
    }
    auto fail = [&](long code)
    {
        ReportError(23, loadText);
        return code;
    };
    // The length comes from the file: trusted, a damaged one would allocate
    // without bound or read past the block.
    const int64_t remaining = file.GetFileLength() - file.GetFilePos();
    if (length < 0 || int64_t(length) > remaining)
        return fail(23);
    CMemBlock bytes;
    if (length > 0 && !bytes.Resize((unsigned long)length, 0))
        return fail(5);
    if (length > 0)
        if (long r = file.ReadBlock(bytes.m_pData, length))
            return fail(r);
    // A zero length arrives here with no bytes read, so the decoder's refusal makes an empty block
    // answer 16 as well.
    if (CImageDecoder::Decode(bytes.m_pData, uint64_t(length), image) != 0)
        return fail(16);
    return 0;
}

long CImageResource::AddToPool(gCResourceObject* object)
{
    CAppBase* app = CAppBase::m_pApp;
    CResourcePool* pool = app ? app->GetPool(eResourcePoolImages) : nullptr;
    if (!pool)
        return 6;
    return pool->Add(object);
}
