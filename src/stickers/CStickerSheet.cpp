// The sheet in memory: its stickers, lookups by point, the one-sticker
// sheet made from an image and the copy through the record.
#include "CStickerSheet.h"

#include <cmath>
#include <cstring>

#include "CImage.h"
#include "CImageBase.h"
#include "StickerRecords.h"
#include "gCFile.h"
#include "gCMaths.h"
#include "gCMemFile.h"

namespace
{
} // namespace

CStickerSheet::CStickerSheet() = default;

CStickerSheet::~CStickerSheet()
{
    (void)Reset();
}

long CStickerSheet::Reset()
{
    m_aStickers.clear();
    m_ptGrid = gCPoint(-1, -1);
    m_ptSize = gCPoint(0, 0);
    m_pThumbnail.reset();
    m_fLoaded = 0;
    m_nLargestWidth = m_nLargestHeight = 0;
    return 0;
}

CSticker* CStickerSheet::Sticker(long index) const
{
    return index >= 0 && index < StickerCount() ? m_aStickers[size_t(index)].get() : nullptr;
}

long CStickerSheet::SetImage(long index, long map, CImageBase* image)
{
    if (index < 0)
        return 6;
    if (size_t(index) >= m_aStickers.size())
        m_aStickers.resize(size_t(index) + 1);
    if (!m_aStickers[size_t(index)])
    {
        m_aStickers[size_t(index)].reset(new CSticker);
        if (!m_aStickers[size_t(index)])
            return 5;
    }
    return m_aStickers[size_t(index)]->SetImage(map, image);
}

long CStickerSheet::LoadSheet()
{
    if (m_fLoaded)
        return 0;
    gCFile file;
    if (long r = file.Open(&m_File, 1))
        return r;
    const long r = LoadData(file);
    (void)file.Close(); // read only
    return r;
}

long CStickerSheet::StickerAtPoint(gCRPoint point, long alphaTest) const
{
    const int32_t x = StickerRecords::RoundHalfAway(point.x), y = StickerRecords::RoundHalfAway(point.y);
    for (long i = StickerCount() - 1; i >= 0; --i)
    {
        const CSticker* sticker = Sticker(i);
        if (!sticker)
            continue;
        const gCRPoint& at = sticker->SheetPosition();
        const int32_t left = StickerRecords::RoundHalfAway(float(m_ptSize.x) * at.x) - sticker->Width() / 2;
        const int32_t top = StickerRecords::RoundHalfAway(float(m_ptSize.y) * at.y) - sticker->Height() / 2;
        if (x < left || x >= left + sticker->Width() || y < top || y >= top + sticker->Height())
            continue;
        if (!alphaTest)
            return i;
        const gCPoint inside(StickerRecords::RoundHalfAway(point.x - float(left)), StickerRecords::RoundHalfAway(point.y - float(top)));
        if (sticker->AlphaTest(inside, kHitThreshold))
            return i;
    }
    return -1;
}

long CStickerSheet::StickerNearPoint(gCRPoint point) const
{
    long best = -1;
    float bestDistance = 1e23f;
    for (long i = 0; i < StickerCount(); ++i)
        if (const CSticker* sticker = Sticker(i))
        {
            const float dx = sticker->SheetPosition().x - point.x, dy = sticker->SheetPosition().y - point.y;
            const float distance = dx * dx + dy * dy;
            if (distance < bestDistance)
            {
                bestDistance = distance;
                best = i;
            }
        }
    return best;
}

long CStickerSheet::CreateSheetFromImage(CImage* image)
{
    if (!image)
        return 6;
    const int32_t width = image->GetWidth(), height = image->GetHeight();
    m_ptGrid = gCPoint(1, 1);
    if (long r = SetImage(0, 4, image))
        return r;
    m_aStickers[0]->SetSheetPosition(gCRPoint(0.5f, 0.5f));
    m_nLargestWidth = width;
    m_nLargestHeight = height;
    m_ptSize = gCPoint(width, height);
    GenerateUUID(m_aID);
    return 0;
}

CStickerSheet* CStickerSheet::DuplicateSheet()
{
    std::unique_ptr<CStickerSheet> copy(new CStickerSheet);
    if (!copy)
        return nullptr;
    gCMemFile record;
    if (SaveData(record, 0) || record.Rewind() || copy->LoadData(record))
        return nullptr;
    return copy.release();
}

void CStickerSheet::EnsureID()
{
    if (!HasID())
        GenerateUUID(m_aID);
}

bool CStickerSheet::HasID() const
{
    for (uint8_t byte : m_aID)
        if (byte)
            return true;
    return false;
}

gCString CStickerSheet::DisplayName() const
{
    return m_csFileName.IsEmpty() ? m_csName : m_csFileName;
}
