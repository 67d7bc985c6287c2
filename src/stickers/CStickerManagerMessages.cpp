// The sticker manager's data messages: the requests for sheets the
// backbone relays to it, and the notices it takes.
#include "CStickerManager.h"

#include <cstring>

#include "CImage.h"
#include "CQK3ResourceCollection.h"
#include "CStickerSheet.h"
#include "MessageIds.h"
#include "CStickerDropInfo.h"
#include "CStickerInstanceProp.h"
#include "StickerRequests.h"
#include "gCStream.h"

namespace
{
template <class T> T* At(int64_t value)
{
    return reinterpret_cast<T*>(static_cast<intptr_t>(value));
}
} // namespace

CStickerSheet* CStickerManager::RequestedSheet(long index, const uint8_t* id) const
{
    static constexpr uint8_t zero[16] = {};
    if (std::memcmp(id, zero, 16) != 0)
        return m_Lists.FromID(id);
    return StickerSheet(index);
}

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
    std::memcpy(info->m_aID, sheet->m_aID, 16);
    info->m_pSheet = sheet;
    return sheet->LoadSheet();
}

long CStickerManager::ClearThumbnail(void* record)
{
    // Drawing stickers into thumbnails needs the instance renderer; until
    // it is there the target is handed back clear, with the sheet's id.
    auto* info = static_cast<CStickerSheetThumbInfo*>(record);
    CStickerSheet* sheet = RequestedSheet(info->m_nIndex, info->m_aID);
    if (sheet)
        std::memcpy(info->m_aID, sheet->m_aID, 16);
    if (info->m_pTarget && info->m_pTarget->HasPixels())
        info->m_pTarget->Zero();
    return 0;
}

long CStickerManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCreateProject:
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
        return HandlePopupSelection(long(int32_t(reinterpret_cast<intptr_t>(data))),
                                    long(int64_t(uint32_t(value))), -1, -1);
    case msgPromptAccepted:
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
