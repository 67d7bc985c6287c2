#include "CImageResource.h"

#include "CImageBase.h"
#include "CImageCodecService.h"
#include "CMemBlock.h"
#include "gCErrors.h"
#include "gCFile.h"

namespace
{
// Sizes the image to the decoded picture and hands the decoder the image's
// own pixels, so the picture is drawn straight into them.
class CImageTarget : public CImageCodecService::CDecodeTarget
{
public:
    explicit CImageTarget(CImageBase& image) : m_Image(image) {}
    ~CImageTarget() override
    {
        if (m_fLocked)
            m_Image.Unlock();
    }

    bool Prepare(int32_t width, int32_t height, CImageCodecService::SPixels& pixels) override
    {
        const int32_t bits = m_Image.GetBitsPerPixel();
        if (bits != 32 && bits != 16 && bits != 8)
            return false;
        if (m_Image.SetSize(width, height) != 0)
            return false;
        void* p = nullptr;
        if (m_Image.Lock(p) != 0 || !p)
            return false;
        m_fLocked = true;
        pixels.pPixels = p;
        pixels.nWidth = width;
        pixels.nHeight = height;
        pixels.nRowBytes = m_Image.GetLockedRowBytes();
        pixels.nBitsPerPixel = bits;
        return true;
    }

private:
    CImageBase& m_Image;
    bool m_fLocked = false;
};

// Fully transparent pixels read as 0, whatever colour the file kept for
// them, as every decoded image of the system does.
void ClearTransparentColour(CImageBase& image)
{
    void* p = nullptr;
    if (image.Lock(p) == 0 && p)
    {
        const int32_t stride = image.GetLockedStride();
        for (int32_t y = 0; y < image.GetHeight(); ++y)
        {
            uint32_t* row = static_cast<uint32_t*>(p) + size_t(y) * size_t(stride);
            for (int32_t x = 0; x < image.GetWidth(); ++x)
                if (row[x] < 0x01000000)
                    row[x] = 0;
        }
    }
    image.Unlock();
}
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
    long decoded = 16;
    if (length > 0)
    {
        CImageTarget target(image);
        decoded = CImageCodecService::Current()->Decode(bytes.m_pData, uint64_t(length), target,
                                                        nullptr, nullptr);
    }
    if (decoded != 0)
        return fail(16);
    if (image.GetBitsPerPixel() == 32)
        ClearTransparentColour(image);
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
