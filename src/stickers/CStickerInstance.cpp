/*
 * Holds the values of one placed sticker, tests points against its built image and stores it as
 * tagged items. The setters only change m_Variation unless asked to build, so the image and its
 * rectangle can lag behind the values. SaveData writes each item as a tag, a 64-bit length and a
 * payload. LoadData walks such items, hands each payload to ParseLoadBlock, and settles the
 * sticker index once all of them are read. When the sheet id matches nothing, the raw bytes are
 * kept, and SaveData writes those instead of the values.
 */
#include "CStickerInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CImNav.h"
#include "CQK3ProjectIOFace.h"
#include "CRLEInterp.h"
#include "CStickerManagerFace.h"
#include "CStickerSheetLists.h"
#include "CStickerSheet.h"
#include "CVTLBackboneFace.h"
#include "gCStream.h"

namespace
{
// Lower bound first, then upper; a value that is not a number takes the
// lower bound rather than travelling on into sizes and alphas.
float ClampFloat(float v, float low, float high)
{
    if (!(v >= low))
        v = low;
    if (v > high)
        v = high;
    return v;
}

int32_t ClampInt(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : v > high ? high : v;
}

// The head is 12 bytes, four for the tag and eight for the length. LoadData counts on that same 12
// when it steps from item to item.
[[nodiscard]] long WriteHead(gCStream& stream, uint32_t tag, int64_t length)
{
    if (long r = stream.WriteUint32(tag))
        return r;
    return stream.WriteInt64(length);
}

[[nodiscard]] long WriteFloatItem(gCStream& stream, uint32_t tag, float value)
{
    if (long r = WriteHead(stream, tag, sizeof(float)))
        return r;
    return stream.WriteReal(value);
}

[[nodiscard]] long WriteInt32Item(gCStream& stream, uint32_t tag, int32_t value)
{
    if (long r = WriteHead(stream, tag, sizeof(int32_t)))
        return r;
    return stream.WriteInt32(value);
}
} // namespace

CStickerInstance::CStickerInstance() = default;
CStickerInstance::~CStickerInstance() = default;

// The work arrays hold pointers into the build that made them and are
// refilled by the next; a moved instance starts them afresh.
CStickerInstance::CStickerInstance(CStickerInstance&& other) noexcept
    : m_imBuilt(std::move(other.m_imBuilt)), m_rcBounds(other.m_rcBounds),
      m_Variation(other.m_Variation), m_nOldRow(other.m_nOldRow), m_nOldColumn(other.m_nOldColumn),
      m_rcLimit(other.m_rcLimit), m_aUnresolvedItems(std::move(other.m_aUnresolvedItems)),
      m_fSheetIDRead(other.m_fSheetIDRead)
{
    // The image has moved away, so the source's rectangle is reset with it. Its plain values stay
    // behind as copies.
    other.m_rcBounds = gCRect();
}

CStickerInstance& CStickerInstance::operator=(CStickerInstance&& other) noexcept
{
    // Without this test a self-move would reset the rectangle of an image that is still held.
    if (this != &other)
    {
        m_imBuilt = std::move(other.m_imBuilt);
        m_rcBounds = other.m_rcBounds;
        other.m_rcBounds = gCRect();
        m_Variation = other.m_Variation;
        m_nOldRow = other.m_nOldRow;
        m_nOldColumn = other.m_nOldColumn;
        m_rcLimit = other.m_rcLimit;
        m_aUnresolvedItems = std::move(other.m_aUnresolvedItems);
        m_fSheetIDRead = other.m_fSheetIDRead;
    }
    return *this;
}

// Without a build the image and m_rcBounds stay those of the previous values, so Hit goes on
// answering for the old place.
long CStickerInstance::SetOrigin(const gCRPoint& origin, long build)
{
    m_Variation.m_ptOrigin = origin;
    return build ? BuildSticker(1) : 0;
}

long CStickerInstance::SetAngle(float angle, long build)
{
    // Truncating towards zero keeps the sign of the fraction: -1.25 leaves -0.25, which the next
    // step lifts to 0.75.
    float turn = angle - std::trunc(angle);
    if (turn < 0.0f)
        turn += 1.0f;
    // A tiny negative fraction plus one rounds to exactly one turn.
    m_Variation.m_rAngle = turn >= 1.0f ? 0.0f : turn;
    return build ? BuildSticker(1) : 0;
}

long CStickerInstance::SetScale(float scale, long build)
{
    // Zero and negative scales become 0.001, so this setter never stores the 0 at which
    // BuildSticker gives up. A value that is not a number comes out as 1000, because std::min
    // keeps its first argument when the comparison fails.
    m_Variation.m_rScale = std::max(0.001f, std::min(1000.0f, scale));
    return build ? BuildSticker(1) : 0;
}

long CStickerInstance::SetMirrorHoriz(long mirror, long build)
{
    // Any non-zero value mirrors; BlitToWorking only tests the flag and then walks the map
    // backwards.
    m_Variation.m_fMirrorHoriz = int32_t(mirror);
    return build ? BuildSticker(1) : 0;
}

long CStickerInstance::SetMirrorVert(long mirror, long build)
{
    m_Variation.m_fMirrorVert = int32_t(mirror);
    return build ? BuildSticker(1) : 0;
}

long CStickerInstance::SetInstanceVariation(const CStickerInstanceVariationParam& variation,
                                            long build, long compress)
{
    // Apart from the opacity, values are taken as given. A scale of 0 is kept, and makes
    // BuildSticker return without drawing.
    m_Variation = variation;
    // Opacity multiplies alpha; a stored -1 would turn it into garbage.
    m_Variation.m_rOpacity = ClampFloat(m_Variation.m_rOpacity, 0.0f, 1.0f);
    return build ? BuildSticker(compress) : 0;
}

long CStickerInstance::Hit(const gCPoint& point) const
{
    // The right and bottom edges are outside: a rectangle from 10 to 20 takes points 10 to 19.
    if (point.x < m_rcBounds.left || point.x >= m_rcBounds.right || point.y < m_rcBounds.top ||
        point.y >= m_rcBounds.bottom)
        return 0;
    if (!m_imBuilt)
        return 0;
    const int32_t x = point.x - m_rcBounds.left;
    const int32_t y = point.y - m_rcBounds.top;
    // A build replaces the image before it sets m_rcBounds, so one that stops between the two
    // leaves a rectangle and an image of different sizes. This test keeps the read inside the
    // image in that case.
    if (x >= m_imBuilt->GetWidth() || y >= m_imBuilt->GetHeight())
        return 0;
    CPixel pixel;
    if (m_imBuilt->IsCompressed())
    {
        CRLEInterp reader(m_imBuilt->GetRLE());
        reader.StartInterp(x, y, y);
        pixel = reader.Interp(x, 0, 0);
    }
    else
    {
        CImNav nav(m_imBuilt.get());
        if (x >= nav.m_nWidth || y >= nav.m_nHeight)
            return 0;
        pixel = nav.Row(y)[x];
    }
    // Alpha is the top byte, so one comparison tests it whatever the colour: 0x10FFFFFF (alpha 16,
    // white) is a miss and 0x11000000 (alpha 17, black) is a hit.
    return pixel.Value() > 0x10FFFFFFu ? 1 : 0;
}

long CStickerInstance::SaveData(gCStream& stream) const
{
    const CStickerInstanceVariationParam& v = m_Variation;
    if (!v.m_pSheet)
        return m_aUnresolvedItems.empty() ? 0
                                          : stream.WriteBlock(m_aUnresolvedItems.data(),
                                                              int64_t(m_aUnresolvedItems.size()));
    // The sheet id must go out before the sticker index, because ParseLoadBlock limits the index
    // by the sheet it has already found. From here on r holds the first failure, and each later
    // step is skipped once it is set.
    long r = WriteHead(stream, kTagSheetID, sizeof(v.m_pSheet->m_aID));
    if (!r)
        r = stream.WriteBlock(v.m_pSheet->m_aID, sizeof(v.m_pSheet->m_aID));
    if (!r)
        r = WriteInt32Item(stream, kTagSticker, v.m_nSticker);
    if (!r)
        r = WriteHead(stream, kTagOrigin, 2 * sizeof(float));
    if (!r)
        r = stream.WriteReal(v.m_ptOrigin.x);
    if (!r)
        r = stream.WriteReal(v.m_ptOrigin.y);
    const std::pair<uint32_t, float> reals[] = {{kTagScale, v.m_rScale},
                                                {kTagAngle, v.m_rAngle},
                                                {kTagSize, v.m_rSize},
                                                {kTagHueShift, v.m_rHueShift},
                                                {kTagLightnessShift, v.m_rLightnessShift},
                                                {kTagSaturationShift, v.m_rSaturationShift},
                                                {kTagOpacity, v.m_rOpacity}};
    for (const auto& [tag, value] : reals)
        if (!r)
            r = WriteFloatItem(stream, tag, value);
    if (!r)
        r = WriteInt32Item(stream, kTagMirrorHoriz, v.m_fMirrorHoriz);
    if (!r)
        r = WriteInt32Item(stream, kTagMirrorVert, v.m_fMirrorVert);
    if (!r)
        r = WriteHead(stream, kTagShadowColour, sizeof(uint32_t));
    if (!r)
        r = stream.WriteUint32(v.m_pxShadowColour.Value());
    if (!r)
        r = WriteFloatItem(stream, kTagShadowBlur, v.m_rShadowBlur);
    if (!r)
        r = WriteHead(stream, kTagShadowOffset, 2 * sizeof(int32_t));
    if (!r)
        r = stream.WriteInt32(v.m_ptShadowOffset.x);
    if (!r)
        r = stream.WriteInt32(v.m_ptShadowOffset.y);
    return r;
}

long CStickerInstance::LoadData(gCStream& stream, int64_t length)
{
    const int64_t start = stream.GetFilePos();
    const int64_t total = stream.Length();
    // Subtracting avoids the overflow that start + length could give with a huge length. Nothing
    // has been changed yet, so a refusal here leaves the instance as it was.
    if (length < 0 || start < 0 || total - start < length)
        return 16;
    // The null sheet and the -1 values mean "not read yet" for the steps after the loop. Other
    // values are not reset, so an item missing from the block leaves what the instance held.
    m_Variation.m_pSheet = nullptr;
    m_nOldRow = m_nOldColumn = -1;
    m_Variation.m_nSticker = -1;
    m_fSheetIDRead = 0;
    m_aUnresolvedItems.clear();
    int64_t consumed = 0;
    while (consumed < length)
    {
        uint32_t tag = 0;
        int64_t size = 0;
        // The test below compares the size with what is left in the stream first. Only a size that
        // passes reaches the sum consumed + 12 + size, which therefore cannot overflow.
        long r = stream.ReadUint32(tag);
        if (!r)
            r = stream.ReadInt64(size);
        // A head cut short by the block's end counts as an item running past
        // it.
        if (r || size < 0 || size > total - (start + consumed + 12) ||
            consumed + 12 + size > length)
        {
            // Even on failure the position goes to the end of the block, so a caller can carry on
            // with what follows it.
            const long seek = stream.SetFilePos(start + length);
            return seek ? seek : 16;
        }
        (void)ParseLoadBlock(stream, long(tag),
                             size); // a bad item leaves its field; the rest still count
        // The next item is found from the stated size, not from what ParseLoadBlock read. An
        // unknown tag with 20 bytes of payload moves on by 32, and a payload read short or failed
        // does not shift the items after it.
        consumed += 12 + size;
        if (long s = stream.SetFilePos(start + consumed))
            return s;
    }
    if (long s = stream.SetFilePos(start + length))
        return s;
    CStickerSheet* sheet = m_Variation.m_pSheet;
    // Row and column wait until here because the grid width is known only once the sheet is. They
    // count only if no sticker item gave an index: row 2, column 3 on a grid 5 wide gives 2 * 5 +
    // 3 = 13.
    if (m_nOldRow != -1 && m_nOldColumn != -1 && m_Variation.m_nSticker == -1 && sheet &&
        sheet->m_ptGrid.x > 0 && sheet->m_ptGrid.y > 0)
        m_Variation.m_nSticker = m_nOldRow * sheet->m_ptGrid.x + m_nOldColumn;
    if (m_Variation.m_nSticker == -1)
        m_Variation.m_nSticker = 0;
    // A sheet nobody has any more must not cost the painting its stickers:
    // the items go back into the file as they came.
    if (!sheet && m_fSheetIDRead && length > 0)
    {
        m_aUnresolvedItems.resize(size_t(length));
        long r = stream.SetFilePos(start);
        if (!r)
            r = stream.ReadBlock(m_aUnresolvedItems.data(), length);
        // A partly read copy is dropped, so that SaveData cannot write a damaged block back. The
        // load itself still succeeds.
        if (r)
            m_aUnresolvedItems.clear();
        if (long s = stream.SetFilePos(start + length))
            return s;
    }
    return 0;
}

long CStickerInstance::ParseLoadBlock(gCStream& stream, long tag, int64_t length)
{
    CStickerInstanceVariationParam& v = m_Variation;
    long r = 0;
    switch (uint32_t(tag))
    {
    case kTagSheetID:
    {
        CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
        CStickerManagerFace* face = backbone ? backbone->StickerManager() : nullptr;
        const CStickerSheetLists* lists = face ? face->SheetLists() : nullptr;
        if (!lists)
            return 8;
        // Set before the length is checked, so a block whose id is too short also keeps its raw
        // items.
        m_fSheetIDRead = 1;
        if (length < 16)
            return 0;
        uint8_t id[16] = {};
        if ((r = stream.ReadBlock(id, 16)))
            return r;
        // The pool is searched first, since a sheet found there needs no adding. The loop does not
        // stop at a match, so the later of two sheets with the same id is taken.
        for (CStickerSheet* sheet : lists->Pool())
            if (std::memcmp(sheet->m_aID, id, 16) == 0)
                v.m_pSheet = sheet;
        if (v.m_pSheet)
            return 0;
        for (CStickerSheet* sheet : lists->Registry())
            if (std::memcmp(sheet->m_aID, id, 16) == 0)
            {
                v.m_pSheet = sheet;
                // A sheet that cannot be read in still names the sticker;
                // it builds nothing.
                (void)face->AddStickerSheetToDocumentPool(sheet);
            }
        return 0;
    }
    case kTagOrigin:
        if (!(r = stream.ReadReal(v.m_ptOrigin.x)))
            r = stream.ReadReal(v.m_ptOrigin.y);
        return r;
    case kTagOldRow:
    case kTagOldColumn:
    {
        // The lower bound of 0 keeps a stored value apart from the -1 that tells LoadData the item
        // was absent.
        int32_t value = 0;
        if ((r = stream.ReadInt32(value)))
            return r;
        (uint32_t(tag) == kTagOldRow ? m_nOldRow : m_nOldColumn) = ClampInt(value, 0, 10000);
        return 0;
    }
    case kTagScale:
        if (!(r = stream.ReadReal(v.m_rScale)))
            v.m_rScale = ClampFloat(v.m_rScale, 0.001f, 1000.0f);
        return r;
    case kTagAngle:
        if (!(r = stream.ReadReal(v.m_rAngle)))
        {
            // fmod keeps the sign: 2.25 gives 0.25, while -0.25 stays negative and is lifted to
            // 0.75.
            v.m_rAngle = std::fmod(v.m_rAngle, 1.0f);
            if (v.m_rAngle < 0.0f)
                v.m_rAngle += 1.0f;
        }
        return r;
    case kTagHueShift:
    case kTagLightnessShift:
    case kTagSaturationShift:
    case kTagOpacity:
    {
        float* field = uint32_t(tag) == kTagHueShift          ? &v.m_rHueShift
                       : uint32_t(tag) == kTagLightnessShift  ? &v.m_rLightnessShift
                       : uint32_t(tag) == kTagSaturationShift ? &v.m_rSaturationShift
                                                              : &v.m_rOpacity;
        if ((r = stream.ReadReal(*field)))
            return r;
        // Files keep -1..1; an opacity below 0 means nothing drawn.
        *field = ClampFloat(*field, uint32_t(tag) == kTagOpacity ? 0.0f : -1.0f, 1.0f);
        return 0;
    }
    case kTagSize:
        // The factor is applied after the clamp, so the size kept can lie outside 0.1 to 2000: a
        // stored 1500 with a factor of 2 becomes 3000.
        if (!(r = stream.ReadReal(v.m_rSize)))
            v.m_rSize =
                ClampFloat(v.m_rSize, 0.1f, 2000.0f) * CQK3ProjectIOFace::m_rScriptLoadScale;
        return r;
    case kTagMirrorHoriz:
    case kTagMirrorVert:
    {
        int32_t flag = 0;
        if ((r = stream.ReadFlag(flag)))
            return r;
        (uint32_t(tag) == kTagMirrorHoriz ? v.m_fMirrorHoriz : v.m_fMirrorVert) = flag ? 1 : 0;
        return 0;
    }
    case kTagSticker:
    {
        int32_t index = 0;
        if ((r = stream.ReadInt32(index)))
            return r;
        // With 12 stickers an index of 40 becomes 11. For an empty sheet the inner max keeps the
        // upper bound at 0 instead of -1. Without a sheet only the general limit applies.
        v.m_nSticker =
            v.m_pSheet ? ClampInt(index, 0, int32_t(std::max(0L, v.m_pSheet->StickerCount() - 1)))
                       : ClampInt(index, 0, CStickerSheet::kMaxIndex);
        return 0;
    }
    case kTagShadowColour:
    {
        uint32_t colour = 0;
        if ((r = stream.ReadUint32(colour)))
            return r;
        v.m_pxShadowColour = colour;
        return 0;
    }
    case kTagShadowBlur:
        // BuildSticker takes its shadow margin from this value at 2.5 times, so the upper bound of
        // 50 means at most 125 pixels on each side.
        if (!(r = stream.ReadReal(v.m_rShadowBlur)))
            v.m_rShadowBlur = ClampFloat(v.m_rShadowBlur, 0.5f, 50.0f);
        return r;
    case kTagShadowOffset:
        if (!(r = stream.ReadInt32(v.m_ptShadowOffset.x)))
            r = stream.ReadInt32(v.m_ptShadowOffset.y);
        // The clamp also runs after a failed read. BuildSticker's reach around the limit rectangle
        // allows for exactly these 20 pixels.
        v.m_ptShadowOffset.x = ClampInt(v.m_ptShadowOffset.x, -20, 20);
        v.m_ptShadowOffset.y = ClampInt(v.m_ptShadowOffset.y, -20, 20);
        return r;
    default:
        return 0;
    }
}
