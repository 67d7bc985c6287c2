/*
 * Keeps one clipboard item in memory and answers reads from it. Put replaces the item, Offer adds
 * to it, and Types and Data read it back. RenderPDFPage ignores the item and copies out the pixels
 * given to SetPage.
 */
#include "CHeadlessClipboardService.h"

#include <cstring>

#include "gCTrySizing.h"

long CHeadlessClipboardService::Put(const std::vector<SFlavour>& flavours)
{
    if (!m_fReachable)
        return 2;
    ++m_nPuts;
    m_aFlavours = flavours;
    // Unreadable marks last until the next Put; Offer leaves them in place.
    m_aUnreadable.clear();
    return 0;
}

long CHeadlessClipboardService::Types(std::vector<std::string>& types)
{
    if (!m_fReachable)
        return 2;
    types.clear();
    for (const SFlavour& f : m_aFlavours)
        types.push_back(f.sType);
    return 0;
}

long CHeadlessClipboardService::Data(const std::string& type, std::vector<uint8_t>& bytes)
{
    if (!m_fReachable || m_aUnreadable.count(type))
        return 2;
    // With duplicate types the first one offered is read, though Types lists both.
    for (const SFlavour& f : m_aFlavours)
        if (f.sType == type)
            return gCTrySizing([&] { bytes = f.aBytes; });
    return 2;
}

long CHeadlessClipboardService::RenderPDFPage(const void*, uint64_t,
                                              CImageCodecService::CDecodeTarget& target)
{
    if (!m_fHasPage)
        return 10;
    CImageCodecService::SPixels pixels;
    if (!target.Prepare(m_nPageWidth, m_nPageHeight, pixels) || !pixels.pPixels ||
        pixels.nBitsPerPixel != 32 || pixels.nWidth != m_nPageWidth ||
        pixels.nHeight != m_nPageHeight)
        return 16;
    // Rows are copied singly because the target's row stride may differ from the page's, which is
    // packed: for a page 3 wide, row 1 starts at pixel 3 and takes 12 bytes.
    for (int32_t y = 0; y < m_nPageHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(pixels.pPixels) + int64_t(y) * pixels.nRowBytes,
                    m_aPage.data() + int64_t(y) * m_nPageWidth, size_t(m_nPageWidth) * 4);
    return 0;
}

void CHeadlessClipboardService::Offer(const std::string& type, const std::vector<uint8_t>& bytes)
{
    m_aFlavours.push_back({type, bytes});
}

void CHeadlessClipboardService::Offer(const std::string& type, const std::string& bytes)
{
    Offer(type, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void CHeadlessClipboardService::SetPage(int32_t width, int32_t height, std::vector<uint32_t> pixels)
{
    // A pixel count that doesn't match the size leaves no page, so rendering answers 10.
    m_fHasPage = width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height);
    m_nPageWidth = width;
    m_nPageHeight = height;
    m_aPage = std::move(pixels);
}
