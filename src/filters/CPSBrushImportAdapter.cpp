/*
 * Hands the brushes read by CPSBrushImport to the import pane as records of a name and a grey
 * picture, while the coverage tips stay in m_aBrushes. Records and m_aBrushes are matched by
 * index, so naming and choosing a spray head work on the kept brush at the same place.
 */
#include "CPSBrushImportAdapter.h"

#include "CImNav.h"
#include "CImNav8.h"

std::unique_ptr<CImage> CPSBrushImportAdapter::TipImage(CImage8* tip)
{
    if (!tip || tip->GetWidth() <= 0 || tip->GetHeight() <= 0)
        return nullptr;
    auto image = std::make_unique<CImage>(tip->GetWidth(), tip->GetHeight());
    if (!image->HasPixels())
        return nullptr;
    CImNav8 from(tip);
    CImNav to(image.get());
    if (!from.IsLocked() || !to.IsLocked())
        return nullptr;
    for (int32_t y = 0; y < from.m_nHeight; ++y)
    {
        const unsigned char* in = from.Row(y);
        CPixel* out = to.Row(y);
        for (int32_t x = 0; x < from.m_nWidth; ++x)
        {
            // Coverage is turned round so that full paint shows black: 255 gives grey 0 and
            // 0xFF000000, 0 gives 0xFFFFFFFF.
            const uint32_t grey = 255u - in[x];
            out[x] = CPixel(0xFF000000u | grey << 16 | grey << 8 | grey);
        }
    }
    return image;
}

long CPSBrushImportAdapter::GetBrushList(gCStream* stream, CBrushRecords& brushes)
{
    const long first = m_aBrushes.GetSize();
    // The grey pictures below are made of every tip read: they count in the
    // file's allowance with the tips, four times a tip's bytes.
    const long r = CPSBrushImport::GetBrushList(stream, m_aBrushes, int64_t(sizeof(CPixel)));
    // The loop runs after a failed read too, since the list keeps the brushes read before the
    // failure; starting at first leaves out those of earlier calls.
    for (long k = first; k < m_aBrushes.GetSize(); ++k)
    {
        CBrushRecord record;
        record.m_csName = m_aBrushes[k].m_csName;
        record.m_pTip = TipImage(m_aBrushes[k].m_pTip.get());
        brushes.push_back(std::move(record));
    }
    return r;
}

long CPSBrushImportAdapter::FixDefaultNames(CBrushRecords& brushes, const gCString& baseName)
{
    const long r = CPSBrushImport::FixDefaultNames(m_aBrushes, baseName);
    for (size_t k = 0; k < brushes.size() && long(k) < m_aBrushes.GetSize(); ++k)
        brushes[k].m_csName = m_aBrushes[long(k)].m_csName;
    return r;
}

long CPSBrushImportAdapter::SetStickerSpray(CStickerGun* spray, long index)
{
    if (index < 0 || index >= m_aBrushes.GetSize())
        return 6;
    return CPSBrushImport::SetStickerSpray(spray, m_aBrushes.GetData()[index]);
}
