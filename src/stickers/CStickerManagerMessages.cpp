// The sticker manager's data messages: the requests for sheets the
// backbone relays to it, and the notices it takes.
#include "CStickerManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "CImNav.h"
#include "CImage.h"
#include "CStretcher.h"
#include "CQK3ResourceCollection.h"
#include "CStickerSheet.h"
#include "MessageIds.h"
#include "CStickerDropInfo.h"
#include "CStickerInstanceProp.h"
#include "StickerRequests.h"
#include "gCStream.h"

namespace
{
// Nothing checks the type: the message id alone decides what the value points at, so each case of
// ProcessData must name the type its sender passed.
template <class T> T* At(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}
} // namespace

// An id with any nonzero byte decides alone: when the lists do not hold it the answer is null, and
// the index is not tried as a second choice.
CStickerSheet* CStickerManager::RequestedSheet(long index, const uint8_t* id) const
{
    static constexpr uint8_t zero[16] = {};
    if (std::memcmp(id, zero, 16) != 0)
        return m_Lists.FromID(id);
    return StickerSheet(index);
}

// An unknown sheet leaves the record untouched and still returns 0, so the caller must tell from
// the record whether it was filled. A request by id also gets the index filled in, and one by
// index gets the id.
long CStickerManager::FillName(void* record)
{
    auto* info = static_cast<CStickerSheetNameInfo*>(record);
    static constexpr uint8_t zero[16] = {};
    const bool byID = std::memcmp(info->m_aID, zero, 16) != 0;
    CStickerSheet* sheet = RequestedSheet(info->m_nIndex, info->m_aID);
    if (!sheet)
        return 0;
    if (byID)
        info->m_nIndex = int32_t(GetStickerSheetIndex(sheet));
    std::memcpy(info->m_aID, sheet->m_aID, 16);
    info->m_csCategoryName = sheet->m_csCategoryName;
    info->m_csName = sheet->DisplayName();
    return 0;
}

long CStickerManager::FillRef(void* record)
{
    auto* info = static_cast<CStickerSheetRefInfo*>(record);
    CStickerSheet* sheet = RequestedSheet(info->m_nIndex, info->m_aID);
    if (!sheet)
        return 0;
    // Id and pointer are set before the sheet is read, so when loading fails the caller has both
    // the error code and the sheet. The sheet remains the manager's.
    std::memcpy(info->m_aID, sheet->m_aID, 16);
    info->m_pSheet = sheet;
    return sheet->LoadSheet();
}

long CStickerManager::ClearThumbnail(void* record)
{
    // The sheet's own thumbnail (from its file's header, or drawn from its
    // stickers once they are read), or one of its stickers, fitted and
    // centred over the background.
    auto* info = static_cast<CStickerSheetThumbInfo*>(record);
    CStickerSheet* sheet = RequestedSheet(info->m_nIndex, info->m_aID);
    if (sheet)
        std::memcpy(info->m_aID, sheet->m_aID, 16);
    CImage* target = info->m_pTarget;
    if (!target || !target->HasPixels())
        return 0;
    const int32_t w = target->GetWidth(), h = target->GetHeight();
    // A single sticker is drawn first and the background laid under it afterwards; the sheet's
    // thumbnail further down goes the other way, background first.
    if (sheet && info->m_nStickerIndex != -1)
    {
        if (long r = sheet->GenerateThumbnail(target, info->m_nStickerIndex, info->m_fInstance))
            return r;
        // A fully transparent background would add nothing under the sticker.
        if (info->m_colBackground.A() == 0)
            return 0;
        CImNav laid(target);
        if (!laid.m_pPixels)
            return 5;
        const std::vector<CPixel> ground(size_t(w), info->m_colBackground);
        // Each row is both the upper layer and the destination, with the one prepared background
        // row beneath it.
        for (int32_t y = 0; y < h; ++y)
            CPixel::OverRow(laid.Row(y), laid.Row(y), ground.data(), w);
        return 0;
    }
    // Filled before the sheet is checked, so an unknown sheet, or one without a usable thumbnail,
    // still gives a plain background and 0.
    CImNav nav(target);
    for (int32_t y = 0; y < h; ++y)
        std::fill_n(nav.Row(y), w, info->m_colBackground);
    if (!sheet)
        return 0;
    // A thumbnail already at hand spares reading the stickers; the sheet is loaded only to draw a
    // missing one.
    if (!sheet->m_pThumbnail && sheet->LoadSheet() == 0)
        (void)sheet->GenerateThumbnail(); // a sheet that cannot be drawn leaves the ground
    auto* thumbnail = dynamic_cast<CImage*>(sheet->m_pThumbnail.get());
    if (!thumbnail || !thumbnail->HasPixels())
        return 0;
    const gCRect fitted = gCRect::FitInside(gCRect(0, 0, thumbnail->GetWidth(), thumbnail->GetHeight()),
                                            gCRect(0, 0, w, h));
    CImage scaled(fitted.Width(), fitted.Height());
    if (!scaled.HasPixels() || CStretcher::StretchBlit(&scaled, thumbnail, 1))
        return 0;
    CImNav from(&scaled);
    // Both limits keep the copy inside the target: rows stop at its height, and the width is cut
    // to what remains right of the left edge. At left 10 in a target 100 wide, at most 90 pixels
    // are laid.
    for (int32_t y = 0; y < scaled.GetHeight() && fitted.top + y < h; ++y)
    {
        CPixel* row = nav.Row(fitted.top + y) + fitted.left;
        CPixel::OverRow(row, from.Row(y), row, std::min(scaled.GetWidth(), w - fitted.left));
    }
    return 0;
}

// The flag tells asking from giving: the count, name, thumbnail and manager requests answer only
// when it is 0, while the pool and image messages act only when it is set. Messages not listed
// return 0.
long CStickerManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCreateProject:
        // The pool belongs to the open painting, so a new project empties it; the registry of
        // sheet files is kept.
        m_Lists.ClearPool();
        return 0;
    case msgStickerSheetCount:
        if (auto* count = At<int32_t>(value); count && !flag)
        {
            EnsureScanned();
            *count = int32_t(StickerSheetCount());
        }
        return 0;
    case msgStickerSheetName:
        if (value && !flag)
        {
            EnsureScanned();
            return FillName(At<void>(value));
        }
        return 0;
    case msgStickerSheetThumbnail:
        if (value && !flag)
        {
            EnsureScanned();
            return ClearThumbnail(At<void>(value));
        }
        return 0;
    case msgStickerSheetRef:
        if (value)
        {
            EnsureScanned();
            return FillRef(At<void>(value));
        }
        return 0;
    case msgStickerSheetToPool:
        return flag ? AddStickerSheetToDocumentPool(At<CStickerSheet>(value)) : 0;
    case msgStickerSheetsRescanned:
        m_fScanned = 0;
        return ScanForStickerSheets();
    case msgStickerManager:
        if (auto* answer = At<CStickerManagerFace*>(value); answer && !flag)
            *answer = this;
        return 0;
    case msgDropSticker:
        if (!value)
            return 0;
        EnsureScanned();
        // SelectNewSticker takes the last sticker of the active layer, which is the one just
        // placed, so it must follow directly and only after success. After a failed drop it would
        // put the overlay on an older sticker.
        if (long r = DropSticker(At<const CStickerDropInfo>(value)))
            return r;
        return SelectNewSticker();
    case msgImageAsSticker:
        if (!value || !flag)
            return 0;
        if (long r = LoadImageAsSticker(At<gCStream>(value)))
            return r;
        return SelectNewSticker();
    case msgStickerRightClick:
        return HandleStickerRightClick(At<const CStickerInstanceProp>(value));
    case msgPopupMenuChoice:
    {
        // Only the manager's own menus: the backbone passes on every
        // choice nobody before it took.
        const long menu = long(int32_t(reinterpret_cast<intptr_t>(data)));
        const bool own = menu == kPopupListID || menu == kPlacedMenuID ||
                         (m_pCollection && m_pCollection->CategoryByUID(menu - 100));
        // The item id goes through uint32_t so that it is not sign-extended: where long has 64
        // bits, an id with its top bit set stays positive and equals the kItem constants. The two
        // -1s send HandlePopupSelection to the menu's custom data for layer and instance.
        return own ? HandlePopupSelection(menu, long(int64_t(uint32_t(value))), -1, -1) : 0;
    }
    case msgPromptAccepted:
        // This message uses both arguments: the prompt pane comes in data and the typed text in
        // value.
        return ApplyOpacityAnswer(data, At<const gCString>(value));
    case msgShadowEdited:
        return ApplyShadowAnswer(At<const void>(value));
    case msgColourPicked:
        return ApplyColourAnswer(At<const void>(value));
    case msgWritePersistentData:
        if (auto* stream = At<gCStream>(value); stream && m_pCollection)
            (void)m_pCollection->WritePersistencyData(stream); // the other records still get written
        return 0;
    default:
        (void)data;
        return 0;
    }
}
