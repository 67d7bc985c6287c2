#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "CHeadlessImageCodecService.h"
#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CScopedService.h"
#include "ImageMagick.h"
#include "gCFTypeList.h"
#include "gCMemFile.h"
#include "gCString.h"

// Bytes as PSD documents and painting files lay them down, assembled field
// by field: numbers big-endian (Be…) or little-endian (Le…).
class CBytes
{
public:
    CBytes& U8(uint32_t v)
    {
        m_aBytes.push_back(uint8_t(v));
        return *this;
    }
    CBytes& Be16(uint32_t v) { return U8(v >> 8).U8(v); }
    CBytes& Be32(uint32_t v) { return Be16(v >> 16).Be16(v); }
    CBytes& Le32(uint32_t v) { return U8(v).U8(v >> 8).U8(v >> 16).U8(v >> 24); }
    CBytes& Le64(uint64_t v) { return Le32(uint32_t(v)).Le32(uint32_t(v >> 32)); }
    CBytes& Text(const std::string& s)
    {
        m_aBytes.insert(m_aBytes.end(), s.begin(), s.end());
        return *this;
    }
    CBytes& Append(const std::vector<uint8_t>& v)
    {
        m_aBytes.insert(m_aBytes.end(), v.begin(), v.end());
        return *this;
    }
    CBytes& Append(const CBytes& other) { return Append(other.m_aBytes); }
    // A length-prefixed part: its 32-bit big-endian length, then it.
    CBytes& Section(const CBytes& body) { return Be32(uint32_t(body.Size())).Append(body); }
    size_t Size() const { return m_aBytes.size(); }
    const std::vector<uint8_t>& Get() const { return m_aBytes; }

private:
    std::vector<uint8_t> m_aBytes;
};

// A memory file holding the bytes, positioned at its start.
inline void Fill(gCMemFile& file, const std::vector<uint8_t>& bytes)
{
    if (!bytes.empty())
        (void)file.WriteBlock(bytes.data(), int64_t(bytes.size()));
    (void)file.SetFilePos(0);
}

inline std::vector<uint8_t> Contents(gCMemFile& file)
{
    const uint64_t size = file.GetSize();
    const uint8_t* p = size ? file.GetBlock()->m_pData : nullptr;
    return std::vector<uint8_t>(p, p + size);
}

// The platform's formats as a headless codec service describes them: PNG
// and JPEG read and written, so that writing by name and recognising by
// MIME type find them. Encoding writes the scripted bytes, or fails when
// asked to.
class CScopedImageTypes
{
public:
    explicit CScopedImageTypes(CHeadlessImageCodecService& codecs, bool encodes = true)
    {
        const std::vector<CImageCodecService::SImageType> types = {
            {gCString(u"PNG image"), gCString(u"image/png"), gCString(u"png"), {}, 0},
            {gCString(u"JPEG image"), gCString(u"image/jpeg"), gCString(u"jpg"), {gCString(u"jpeg")}, 0},
        };
        codecs.SetImageTypes(types, types);
        if (encodes)
            codecs.SetEncodedBytes({0xFF, 0xD8, 0xFF, 0xD9});
        (void)gCFTypeList::InitOSImageTypeList();
    }
    ~CScopedImageTypes() { gCFTypeList::ClearOSImageTypeList(); }
    CScopedImageTypes(const CScopedImageTypes&) = delete;
    CScopedImageTypes& operator=(const CScopedImageTypes&) = delete;
};

inline void Paint(CImage& image, uint32_t (*colour)(int32_t x, int32_t y))
{
    CImNav nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = CPixel(colour(x, y));
}

inline void Paint(CImage8& image, uint8_t (*grey)(int32_t x, int32_t y))
{
    CImNav8 nav(&image);
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            nav.Row(y)[x] = grey(x, y);
}

inline std::string TestFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}
