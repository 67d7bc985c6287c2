/*
 * Writes the sticker gun's settings to a stream as tagged records and reads them back. A record is
 * a 4-byte tag, an 8-byte payload size and the payload; LoadLocalToolData walks the records and
 * hands each payload to ParseLoadBlock, which stores checked values in the gun's members. Order
 * matters in two places: the current id comes before the embedded sheet, and the two declared
 * counts come before the grid they describe. After the walk the loader settles which sheet id the
 * gun holds.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "CStickerGun.h"
#include "CStickerSheet.h"
#include "gCPersistencyUtils.h"
#include "gCStream.h"

namespace
{
// std::clamp lets a NaN through because comparisons with it are false, so NaN is turned into the
// low end first. With limits 0 and 1, 1.7 gives 1 and NaN gives 0.
float GunClamped(float v, float low, float high)
{
    return std::isnan(v) ? low : std::clamp(v, low, high);
}
} // namespace

long CStickerGun::SaveLocalToolData(gCStream& stream)
{
    using P = gCPersistencyUtils;
    // The id goes ahead of the sheet because reading an id record drops the embedded sheet.
    // Written the other way round, a load would throw away the sheet it had just read.
    if (long r = P::WritePersistencyBlock(&stream, int32_t(kTagCurrentID), m_aCurrentID, 16))
        return r;
    if (m_pBitmapSheet)
        if (long r = m_pBitmapSheet->SaveData(stream, 0))
            return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagParameterCount), int32_t(kParameters)))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagInputCount), int32_t(kInputs)))
        return r;
    (void)stream.WriteUint32(kTagGrid); // a short write shows in the items that follow
    (void)stream.WriteInt64(kGridBytes);
    // Each row is a 4-byte row tag followed by 8 bytes a column, a tag and a real. kGridBytes has
    // to equal the sum of these, since the loader steps to the next record by that size.
    for (int32_t row = 0; row < kParameters; ++row)
    {
        if (long r = stream.WriteUint32(kTagFirstGroup + uint32_t(row)))
            return r;
        for (int32_t column = 0; column < kInputs; ++column)
        {
            if (long r = stream.WriteUint32(kTagFirstItem + uint32_t(column)))
                return r;
            if (long r = stream.WriteReal(m_arGrid[row][column]))
                return r;
        }
    }
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagSpacing), m_rSpacing))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagTimedSprayOff), m_fTimedSprayOff))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagSprayAsPaint), m_fSprayAsPaint))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagSymmetry), m_fSymmetry))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagShadowOn), m_fShadowOn))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagShadowOffset), m_ptShadowOffset))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagShadowColour), m_pxShadowColour.Value()))
        return r;
    if (long r = P::WritePersistencyData(&stream, int32_t(kTagShadowOpacity), m_rShadowOpacity))
        return r;
    return P::WritePersistencyData(&stream, int32_t(kTagShadowBlur), m_rShadowBlur);
}

long CStickerGun::LoadLocalToolData(gCStream& stream, long length)
{
    m_nDeclaredParameters = 0;
    m_nDeclaredInputs = 0;
    const int64_t start = stream.GetFilePos();
    // A block that claims more than the stream holds is refused before any setting changes; only
    // the declared counts have been reset.
    if (length < 0 || stream.Length() - start < int64_t(length))
        return 16;
    const int64_t end = start + length;
    long result = 0;
    while (stream.GetFilePos() < end)
    {
        if (end - stream.GetFilePos() < 12)
            break; // too little for another record
        int32_t tag = 0;
        int64_t size = 0;
        const int64_t at = stream.GetFilePos();
        if (long r = stream.ReadInt32(tag))
            return r;
        if (long r = stream.ReadInt64(size))
            return r;
        // A record claiming more than the block holds, or a negative size,
        // is damage: nothing of it is read.
        if (size < 0 || size > end - (at + 12))
        {
            // Kept rather than returned, so that the stream still ends up at the end of the block
            // and the sheet id is still settled.
            result = 16;
            break;
        }
        (void)ParseLoadBlock(stream, uint32_t(tag), size); // a damaged record leaves its settings as they were
        // The next record is found from the header, not from where the parser stopped, so unknown
        // tags and partly read payloads don't upset the walk. A record at 100 with size 4 puts the
        // next one at 116.
        if (long r = stream.SetFilePos(at + 12 + size))
            return r;
    }
    if (long r = stream.SetFilePos(end))
        return r;
    if (!(m_pBitmapSheet && std::memcmp(m_pBitmapSheet->m_aID, m_aCurrentID, 16) == 0))
    {
        // Only the sheet's id is settled here: every start reads the gun's
        // settings, and the sheet's stickers are read when the gun first
        // lays one, as most starts never do.
        static constexpr uint8_t zero[16] = {};
        // The manager is asked with -1 when the gun has an id and with 0 when the id is all zero;
        // the id it fills in becomes the gun's own.
        const bool byID = std::memcmp(m_aCurrentID, zero, 16) != 0;
        uint8_t id[16];
        ManagerSheetID(m_aCurrentID, byID ? -1 : 0, id);
        SetCurrentID(id);
    }
    return result;
}

// Expects the stream at the payload's first byte. The fixed-size cases compare size with what they
// need before reading, so a short record can't take bytes from the next one. The grid stores cells
// as it goes, so a cut-off grid keeps those already read.
long CStickerGun::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    const int64_t payload = stream.GetFilePos();
    const int64_t end = payload + size;
    switch (tag)
    {
    case CStickerSheet::kTagRecord:
    {
        DeleteBitmapSheet();
        if (payload < 12)
            return 0;
        auto sheet = std::make_unique<CStickerSheet>();
        // Steps back over the 12-byte header, because the sheet reads its own record from the
        // start.
        if (long r = stream.SetFilePos(payload - 12))
            return r;
        if (long r = sheet->LoadData(stream))
            return r;
        m_pBitmapSheet = std::move(sheet);
        // Gun and sheet now share an id, which is what lets the loader skip the manager lookup at
        // its end.
        SetCurrentID(m_pBitmapSheet->m_aID);
        return 0;
    }
    case kTagCurrentID:
    {
        DeleteBitmapSheet();
        if (size < 16)
            return 16;
        uint8_t id[16];
        if (long r = stream.ReadBlock(id, 16))
            return r;
        SetCurrentID(id);
        return 0;
    }
    case kTagParameterCount:
    case kTagInputCount:
    {
        uint32_t count = 0;
        if (size < 4)
            return 16;
        if (long r = stream.ReadUint32(count))
            return r;
        // A count at or over the limit becomes 0, so the grid loops don't run and the grid keeps
        // its present values.
        if (count >= kMaxDeclaredCount)
            count = 0;
        (tag == kTagParameterCount ? m_nDeclaredParameters : m_nDeclaredInputs) = count;
        return 0;
    }
    case kTagGrid:
        // Every read stays inside the record: declared counts of up to a
        // thousand rows and columns would otherwise run on into the records
        // after it.
        for (uint32_t row = 0; row < m_nDeclaredParameters; ++row)
        {
            if (end - stream.GetFilePos() < 4)
                return 0;
            uint32_t group = 0;
            if (long r = stream.ReadUint32(group))
                return r;
            if (group < kTagFirstGroup || group >= kTagFirstGroup + uint32_t(kParameters))
                return 0;
            float* cells = m_arGrid[group - kTagFirstGroup];
            for (uint32_t column = 0; column < m_nDeclaredInputs; ++column)
            {
                if (end - stream.GetFilePos() < 8)
                    return 0;
                uint32_t item = 0;
                float amount = 0.0f;
                if (long r = stream.ReadUint32(item))
                    return r;
                if (long r = stream.ReadReal(amount))
                    return r;
                // A pair with an unknown column tag has been consumed but isn't stored, so a grid
                // with extra columns stays in step. Columns absent from the record keep their
                // present values.
                if (item >= kTagFirstItem && item < kTagFirstItem + uint32_t(kInputs))
                    cells[item - kTagFirstItem] = GunClamped(amount, -1.0f, 1.0f);
            }
        }
        return 0;
    case kTagSpacing:
    case kTagShadowOpacity:
    case kTagShadowBlur:
    {
        float v = 0.0f;
        if (size < 4)
            return 16;
        if (long r = stream.ReadReal(v))
            return r;
        if (tag == kTagSpacing)
            m_rSpacing = GunClamped(v, 0.0f, 1.0f);
        else if (tag == kTagShadowOpacity)
            m_rShadowOpacity = GunClamped(v, 0.0f, 1.0f);
        else
            m_rShadowBlur = GunClamped(v, 0.0f, 30.0f);
        return 0;
    }
    case kTagTimedSprayOff:
    case kTagShadowOn:
    case kTagSprayAsPaint:
    case kTagSymmetry:
    {
        int32_t flag = 0;
        if (size < 4)
            return 16;
        if (long r = stream.ReadFlag(flag))
            return r;
        int32_t& target = tag == kTagTimedSprayOff ? m_fTimedSprayOff
                          : tag == kTagShadowOn    ? m_fShadowOn
                          : tag == kTagSprayAsPaint ? m_fSprayAsPaint
                                                    : m_fSymmetry;
        target = flag != 0;
        return 0;
    }
    case kTagShadowOffset:
    {
        int32_t x = 0, y = 0;
        if (size < 8)
            return 16;
        if (long r = stream.ReadInt32(x))
            return r;
        if (long r = stream.ReadInt32(y))
            return r;
        m_ptShadowOffset = gCPoint(std::clamp(x, -100, 100), std::clamp(y, -100, 100));
        return 0;
    }
    case kTagShadowColour:
    {
        uint32_t colour = 0;
        if (size < 4)
            return 16;
        if (long r = stream.ReadUint32(colour))
            return r;
        // Alpha is forced to full here; StrokeMain keeps only the colour bits and works out alpha
        // from the shadow opacity. 0x00336699 becomes 0xFF336699.
        m_pxShadowColour = CPixel(colour | 0xFF000000u);
        return 0;
    }
    default:
        return 0;
    }
}
