#include "CImage.h"

#include "CImNav.h"
#include "CImageResource.h"
#include "CRLE.h"
#include "CStretcher.h"
#include "gCMemory.h"

CImage::CImage(long flag) : CImageBase(flag)
{
    SetDepth(32);
}

CImage::CImage(int32_t width, int32_t height, long flag) : CImageBase(flag)
{
    SetDepth(32);
    Create(width, height);
}

CImage::CImage(CImageBase* source) : CImageBase(0)
{
    SetDepth(32);
    if (source && source->HasPixels() && Create(source->GetWidth(), source->GetHeight()) == 0)
        CStretcher::Blit(this, source);
}

long CImage::Copy(CImageBase* source)
{
    if (source == this)
        return 0;
    DestroySurface();
    if (!source || !source->HasPixels())
        return 0;
    if (const long result = Create(source->GetWidth(), source->GetHeight()))
        return result;
    return CStretcher::Blit(this, source);
}

CImage::~CImage()
{
    delete m_pRLE;
    m_pRLE = nullptr;
}

void CImage::DestroySurface()
{
    delete m_pRLE;
    m_pRLE = nullptr;
    CImageBase::DestroySurface();
}

template <class Key> long CImage::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    if (long r = CImageResource::CheckFile(file))
        return r;
    if (long r = LocateFromRes(kResourceType, key, file, index))
        return r;
    return CImageResource::ReadPayload(*file, *this, gCString(u"Image load size failed."),
                                       gCString(u"Image failed to load from resources."));
}

long CImage::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Load(id, file, index);
}

long CImage::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

CImage* CImage::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage>(id, file, index);
}

CImage* CImage::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage>(name, file, index);
}

CImage* CImage::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage>(id, file, index);
}

CImage* CImage::CreateSharedFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage>(name, file, index);
}

long CImage::IsCompressed() const
{
    return m_pRLE && m_pRLE->m_fCompressed ? 1 : 0;
}

long CImage::Compress()
{
    if (m_fPlatformImage || IsCompressed())
        return 0;
    delete m_pRLE;
    m_pRLE = new CRLE;
    if (!m_pRLE)
        return 5;
    long result = 0;
    if (m_pRLE->TestCompression(this) < CRLE::Threshold(m_nWidth, m_nHeight))
    {
        result = m_pRLE->CreateFromImage(this);
        if (result == 0 && m_pRLE->m_fCompressed)
        {
            CImageBase::DestroySurface();
            m_fHasPixels = 1;
            return 0;
        }
    }
    delete m_pRLE;
    m_pRLE = nullptr;
    return result;
}

long CImage::Decompress()
{
    if (m_fPlatformImage || !IsCompressed())
        return 0;
    const size_t bytes = size_t(m_nHeight) * size_t(m_nWidth) * 4;
    auto* pixels = static_cast<CPixel*>(gCMemory::m_pAllocProc(bytes));
    if (!pixels)
        return 5;
    if (m_pPixels)
        gCMemory::m_pFreeProc(m_pPixels);
    m_pPixels = reinterpret_cast<unsigned char*>(pixels);
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        CPixel* row = pixels + size_t(y) * size_t(m_nWidth);
        m_pRLE->StartRLE(0, y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            row[x] = m_pRLE->ReadPixel();
    }
    delete m_pRLE;
    m_pRLE = nullptr;
    m_fHasPixels = 1;
    return 0;
}
