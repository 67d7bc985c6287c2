#include "CImage8.h"

#include "CImNav8.h"
#include "CImageResource.h"
#include "CRLE.h"
#include "CRLE8.h"
#include "gCMemory.h"

CImage8::CImage8()
{
    SetDepth(8);
}

CImage8::CImage8(int32_t width, int32_t height)
{
    SetDepth(8);
    Create(width, height);
}

CImage8::~CImage8()
{
    delete m_pRLE;
    m_pRLE = nullptr;
}

void CImage8::DestroySurface()
{
    delete m_pRLE;
    m_pRLE = nullptr;
    CImageBase::DestroySurface();
}

template <class Key> long CImage8::Load(const Key& key, gCFile* file, gCResourceIndex* index)
{
    if (long r = CImageResource::CheckFile(file))
        return r;
    if (long r = LocateFromRes(kResourceType, key, file, index))
        return r;
    return CImageResource::ReadPayload(*file, *this, gCString(u"Image8 load size failed."),
                                       gCString(u"Image8 failed to load from resources."));
}

long CImage8::GetFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return Load(id, file, index);
}

long CImage8::GetFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return Load(name, file, index);
}

CImage8* CImage8::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage8>(id, file, index);
}

CImage8* CImage8::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::Create<CImage8>(name, file, index);
}

CImage8* CImage8::CreateSharedFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage8>(id, file, index);
}

CImage8* CImage8::CreateSharedFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return CImageResource::CreateShared<CImage8>(name, file, index);
}

long CImage8::IsCompressed() const
{
    return m_pRLE && m_pRLE->m_fCompressed ? 1 : 0;
}

long CImage8::Compress()
{
    if (m_fPlatformImage || IsCompressed())
        return 0;
    delete m_pRLE;
    m_pRLE = new CRLE8;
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

long CImage8::Decompress()
{
    if (m_fPlatformImage || !IsCompressed())
        return 0;
    const size_t bytes = size_t(m_nHeight) * size_t(m_nWidth);
    auto* pixels = static_cast<unsigned char*>(gCMemory::m_pAllocProc(bytes));
    if (!pixels)
        return 5;
    if (m_pPixels)
        gCMemory::m_pFreeProc(m_pPixels);
    m_pPixels = pixels;
    for (int32_t y = 0; y < m_nHeight; ++y)
    {
        unsigned char* row = pixels + size_t(y) * size_t(m_nWidth);
        m_pRLE->StartRLE(0, y);
        for (int32_t x = 0; x < m_nWidth; ++x)
            row[x] = m_pRLE->ReadPixel();
    }
    delete m_pRLE;
    m_pRLE = nullptr;
    m_fHasPixels = 1;
    return 0;
}
