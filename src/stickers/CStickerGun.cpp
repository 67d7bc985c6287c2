/*
 * Chooses the sheet the spray draws from, keeps the variation grid and the other settings, and
 * answers the messages that read or change them. The current sheet is known by id alone: a sheet
 * made from an image is tried first, then the sticker manager is asked through backbone messages.
 * Settings arrive through SetToolProperty or as records through ProcessLocalData, and both paths
 * write grid cells with SetVariantTestAmount, which keeps them within -1 to 1. A change to the
 * selected cell or to the selection is then announced so that controls can follow.
 * RebuildStickerSheetList must run after the manager's sheets change, since it refills the name
 * list and replaces a current id the manager no longer knows.
 */
#include "CStickerGun.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "CAppBase.h"
#include "CImNav.h"
#include "CImNavBase.h"
#include "CImage.h"
#include "CImage8.h"
#include "CStickerSheet.h"
#include "CTextList.h"
#include "CToolProperty.h"
#include "HeadToolMaths.h"
#include "MessageIds.h"
#include "StickerRequests.h"
#include "gCMaths.h"

namespace
{
// Stands for "no sheet" in the current id; in a manager request it leaves the choice to the index.
constexpr uint8_t kNoID[16] = {};

bool GunZeroID(const uint8_t* id)
{
    return std::memcmp(id, kNoID, 16) == 0;
}

// An index value of a setting: rounded half away from zero, a value that is
// not a number or lies far outside any list taken as 0.
long GunIndexValue(float value)
{
    // Infinity and NaN give 0, while a finite 5.0e7 is held at 1000000, so the result always fits
    // the int32_t casts of the callers.
    if (!std::isfinite(value))
        return 0;
    return RoundToLong(double(std::clamp(value, -1.0e6f, 1.0e6f)));
}

// Messages carry one 64-bit value, so a record travels as its address and the receiver writes its
// answer straight into it. The callers here pass records on their own stack, which are gone once
// the calling method returns.
template <class T> int64_t GunRecord(T* record)
{
    return int64_t(reinterpret_cast<intptr_t>(record));
}
} // namespace

CStickerGun::CStickerGun()
{
    m_nType = kStickerSpray;
    (void)ResetTool(0);
}

CStickerGun::~CStickerGun() = default;

// Variant 0 is a timed spray with random angle, scatter and a shadow; variant 1 follows the tilt
// direction, sprays as paint and has timing and shadow off. For another number the grid ends up
// all zero, and the spacing, shadow and spray settings are not touched here.
long CStickerGun::ResetTool(long variant)
{
    // The grid is cleared first because each variant sets only a few cells, and amounts left from
    // earlier settings would otherwise keep acting.
    for (auto& row : m_arGrid)
        std::fill(std::begin(row), std::end(row), 0.0f);
    if (variant == 0 || variant == 1)
    {
        m_arGrid[kRowSheetRow][kInRandom] = 1.0f;
        m_arGrid[kRowSheetColumn][kInRandom] = 1.0f;
        m_arGrid[kRowScale][kInPressure] = 0.5f;
        if (variant == 0)
            m_arGrid[kRowAngle][kInRandom] = 0.25f;
        else
            m_arGrid[kRowAngle][kInTiltDirection] = 1.0f;
        m_arGrid[kRowHue][kInHue] = 1.0f;
        m_arGrid[kRowLightness][kInLightness] = 0.5f;
        m_arGrid[kRowSaturation][kInSaturation] = 1.0f;
        m_arGrid[kRowOpacity][kInColourOpacity] = 1.0f;
        if (variant == 0)
            m_arGrid[kRowScatter][kInRandom] = 0.5f;
        m_rSpacing = variant == 0 ? 0.5f : 0.95f;
        // The variant is 0 or 1 inside this block, so it serves directly as the flag.
        m_fTimedSprayOff = variant;
        m_fSprayAsPaint = variant;
        m_fShadowOn = variant == 0;
        m_ptShadowOffset = gCPoint(2, 2);
        m_pxShadowColour = CPixel(0xFF000000u);
        m_rShadowOpacity = 0.625f;
        m_rShadowBlur = 4.0f;
    }
    m_fSymmetry = 1;
    m_nSelectedParameter = 0;
    m_nSelectedInput = 0;
    CToolBase::ResetTool();
    return 0;
}

float CStickerGun::ToolPixelSize(const CTabletPoint&)
{
    CStickerSheet* sheet = CurrentSheet();
    // With a sheet the range follows its stickers: a largest width of 200 and a tool size of 0.5
    // give 4 + 100 * 0.5 = 54. Without one the fixed limits are used, and the same tool size gives
    // 4 + 196 * 0.5 = 102.
    const float k = sheet ? float(sheet->m_nLargestWidth) * 0.5f : SizeHighLimit() - SizeLowLimit();
    return SizeLowLimit() + k * ToolSize();
}

float CStickerGun::ToolAdvance(float pixelSize)
{
    // A higher spacing setting means a shorter advance: at a pixel size of 100, 0.5 gives 51 and 1
    // gives 1. The added 1 keeps the advance above zero even at the top of the range. With timed
    // spray off the step is a fixed half, whatever the size.
    return m_fTimedSprayOff ? 0.5f : 1.0f + (1.0f - m_rSpacing) * pixelSize;
}

// --- The sheet ---

CTextList* CStickerGun::SheetList()
{
    if (m_pSheetListOverride)
        return m_pSheetListOverride;
    return CTextList::CreateSharedFromRes(kSheetList, nullptr, nullptr, nullptr);
}

CStickerSheet* CStickerGun::ManagerSheet(const uint8_t* id, int32_t index)
{
    CStickerSheetRefInfo info;
    info.m_nIndex = index;
    std::memcpy(info.m_aID, id, 16);
    (void)GetBackboneDataStatic(msgStickerSheetRef, nullptr, GunRecord(&info)); // no sheet leaves the pointer null
    return info.m_pSheet;
}

void CStickerGun::ManagerSheetID(const uint8_t* id, int32_t index, uint8_t* found)
{
    CStickerSheetNameInfo info;
    info.m_nIndex = index;
    std::memcpy(info.m_aID, id, 16);
    (void)GetBackboneDataStatic(msgStickerSheetName, nullptr, GunRecord(&info)); // no sheet leaves the id
    std::memcpy(found, info.m_aID, 16);
}

bool CStickerGun::ManagerKnows(const uint8_t* id)
{
    // The manager gives a sheet it knows its place (-1 when it is not among
    // the listed ones) and leaves the place alone for one it does not know.
    constexpr int32_t kUnknown = INT32_MIN;
    // The answer comes back in the place field, so it starts at a value the manager does not give;
    // -1 would not do, as it is a real answer for a known but unlisted sheet.
    CStickerSheetNameInfo info;
    std::memcpy(info.m_aID, id, 16);
    info.m_nIndex = kUnknown;
    (void)GetBackboneDataStatic(msgStickerSheetName, nullptr, GunRecord(&info)); // unknown: the place stays
    return info.m_nIndex != kUnknown;
}

void CStickerGun::SetCurrentID(const uint8_t* id)
{
    // A null id clears the choice. The bitmap sheet is not deleted here, but CurrentSheet passes
    // over it as soon as the ids differ.
    std::memcpy(m_aCurrentID, id ? id : kNoID, 16);
}

CStickerSheet* CStickerGun::CurrentSheet()
{
    // The tool's own sheet has to be compared first, because the manager is asked only for sheets
    // of its own. The returned pointer is borrowed in both cases and should not be kept across a
    // rescan or a DeleteBitmapSheet.
    if (m_pBitmapSheet && std::memcmp(m_pBitmapSheet->m_aID, m_aCurrentID, 16) == 0)
        return m_pBitmapSheet.get();
    // A zero id must stop here, since the manager would answer it with its first sheet instead of
    // none.
    if (GunZeroID(m_aCurrentID))
        return nullptr;
    return ManagerSheet(m_aCurrentID, -1);
}

void CStickerGun::DeleteBitmapSheet()
{
    m_pBitmapSheet.reset();
}

long CStickerGun::RebuildStickerSheetList()
{
    int32_t count = 0;
    (void)GetBackboneDataStatic(msgStickerSheetCount, nullptr, GunRecord(&count)); // no manager: no sheets
    CTextList* list = SheetList();
    if (!list)
        return 5;
    // Ids and names are gathered before the list is touched, so that an unchanged set of sheets
    // can be recognised and the list left alone.
    std::vector<std::array<uint8_t, 16>> ids;
    std::vector<gCString> names;
    for (int32_t i = 0; i < count; ++i)
    {
        CStickerSheetNameInfo info;
        info.m_nIndex = i;
        (void)GetBackboneDataStatic(msgStickerSheetName, nullptr, GunRecord(&info)); // a sheet without names is listed blank
        std::array<uint8_t, 16> id;
        std::memcpy(id.data(), info.m_aID, 16);
        ids.push_back(id);
        gCString text = info.m_csName;
        // A category "Animals" and a name "Cat" are listed as "Animals - Cat"; without a category
        // the name stands alone.
        if (info.m_csCategoryName.GetLength() > 0)
        {
            text = info.m_csCategoryName;
            text += gCString(u" - ");
            text += info.m_csName;
        }
        names.push_back(text);
    }
    // The same sheets as last time: nothing to do. A list of the same length
    // but other sheets (one removed, another added) is filled again, else its
    // entries would name sheets they no longer choose.
    if (list->GetCount() == count && ids == m_aListedIDs)
        return 0;
    (void)list->Clear();
    for (int32_t i = 0; i < count; ++i)
        if (long r = list->Add(names[size_t(i)], i + 1))
            return r;
    // Reached only when every name was added. After a failed Add the old ids remain, and the
    // shortened list no longer matches the count, so the next call fills it again.
    m_aListedIDs = std::move(ids);
    if (count > 0)
    {
        DeleteBitmapSheet();
        // The sheet is named, not fetched: fetching one reads all its
        // stickers, and every start makes the gun, which draws with them
        // only when it is used.
        if (GunZeroID(m_aCurrentID) || !ManagerKnows(m_aCurrentID))
            SetCurrentID(m_aListedIDs.front().data());
    }
    else
        SetCurrentID(kNoID);
    return 0;
}

// Takes ownership of the image at once, so it is deleted on each path that does not hand it to the
// new sheet. The previous bitmap sheet goes first, even when the image turns out to be unusable.
long CStickerGun::SetBitmapHead(CImageBase* image, const gCString& name)
{
    DeleteBitmapSheet();
    std::unique_ptr<CImageBase> owned(image);
    if (!owned || !owned->HasPixels())
        return 0;
    std::unique_ptr<CImage> colour;
    if (owned->GetBitsPerPixel() == 8)
    {
        // A brush tip is a mask: it becomes pure red with the tip as alpha,
        // which the spray's colour inputs recolour to the pick-up colour.
        const int32_t w = owned->GetWidth(), h = owned->GetHeight();
        colour.reset(new CImage(w, h));
        if (!colour->HasPixels())
            return 5;
        {
            CImNavBase from(owned.get(), nullptr);
            CImNav to(colour.get());
            if (!from.m_pPixels || !to.m_pPixels)
                return 5;
            for (int32_t y = 0; y < h; ++y)
            {
                // Rows are stepped by the image's own row length in bytes, which may differ from
                // the width.
                const auto* src = static_cast<const uint8_t*>(from.m_pPixels) + ptrdiff_t(y) * from.m_nRowBytes;
                CPixel* dst = to.Row(y);
                // The mask value moves to the top byte: a tip value of 128 (0x80) becomes
                // 0x80FF0000, half-covered red.
                for (int32_t x = 0; x < w; ++x)
                    dst[x] = CPixel((uint32_t(src[x]) << 24) | 0x00FF0000u);
            }
        }
        // The source is deleted only after the block above has ended, because the navigators in it
        // still refer to the image.
        owned.reset();
    }
    else if (owned->GetBitsPerPixel() == 32)
        colour.reset(static_cast<CImage*>(owned.release()));
    else
        return 0;
    m_pBitmapSheet = std::make_unique<CStickerSheet>();
    m_pBitmapSheet->m_csName = name;
    if (long r = m_pBitmapSheet->CreateSheetFromImage(colour.get()))
        return r; // the image is still ours and goes with `colour`
    (void)colour.release(); // the sheet's sticker holds it now
    // Taking the new sheet's id as current is what makes CurrentSheet return it.
    SetCurrentID(m_pBitmapSheet->m_aID);
    return 0;
}

// --- The grid ---

void CStickerGun::SetVariantTestAmount(float amount, long row, long column)
{
    row = std::clamp<long>(row, 0, kParameters - 1);
    column = std::clamp<long>(column, 0, kInputs - 1);
    // NaN is tested separately because std::clamp would let it through. Indexes are held to the
    // grid as well, so row 12 writes row 9.
    m_arGrid[row][column] = std::isnan(amount) ? 0.0f : std::clamp(amount, -1.0f, 1.0f);
}

float CStickerGun::GetVariantTestAmount(long row, long column) const
{
    return m_arGrid[std::clamp<long>(row, 0, kParameters - 1)][std::clamp<long>(column, 0, kInputs - 1)];
}

long CStickerGun::UpdateToolControls(long settingID)
{
    // Setting ids from kSettingFirstRow on stand for grid rows, so 0xB2D05E93 is row 2. The id
    // goes through uint32_t because it may be negative where long has 32 bits, and the 64-bit
    // difference lets smaller ids come out negative instead of wrapping round to large rows.
    const int64_t row = int64_t(uint32_t(settingID)) - int64_t(kSettingFirstRow);
    if (row < 0 || row >= kParameters)
        return 0;
    // The notice carries the amount at the given row and the selected input, under the one setting
    // id that stands for the selected cell.
    SPropertyValue record{kSettingSelectedAmount, GetVariantTestAmount(long(row), m_nSelectedInput)};
    (void)SetBackboneData(msgToolProperty, this, GunRecord(&record)); // a notice
    return 0;
}

// --- Settings ---

long CStickerGun::GetPropertyList(gCArray<CToolProperty*>* list)
{
    if (!list)
        return 0;
    // The order of this table is the order in which the entries are handed on to be appended.
    static constexpr HeadTool::SSetting kSettings[] = {
        {kSettingSheet, CToolProperty::kStickerSheets},
        {kSettingSpacing, CToolProperty::kSliderAlt},
        {kSettingTimedSpray, CToolProperty::kToggle},
        {kSettingShadow, CToolProperty::kToggle},
        {kSettingSprayAsPaint, CToolProperty::kToggle},
        {kSettingSymmetry, CToolProperty::kToggle},
        {kSettingVariantButton, CToolProperty::kButton},
        {kSettingShadowButton, CToolProperty::kButton},
        {kSettingToolSize, CToolProperty::kSize},
    };
    return HeadTool::AppendProperties(list, kSettings, int(std::size(kSettings)));
}

long CStickerGun::SetToolProperty(uint32_t id, float value)
{
    switch (id)
    {
    case kSettingSheet:
    {
        DeleteBitmapSheet();
        // With the zero id the index alone picks the sheet. If the manager has none there, the
        // current id stays as it was.
        if (CStickerSheet* sheet = ManagerSheet(kNoID, int32_t(GunIndexValue(value))))
            SetCurrentID(sheet->m_aID);
        break;
    }
    case kSettingSpacing:
        // Above 1 the advance between stroke points turns negative, and at
        // -1/3 the timed interval divides by zero: held to what the slider
        // gives.
        m_rSpacing = std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
        break;
    case kSettingTimedSpray:
        // The setting says "timed" but the member says "off", so the sense is turned round: 1
        // stores 0, and any other value stores 1. GetToolProperty turns it back.
        m_fTimedSprayOff = value != 1.0f;
        break;
    case kSettingShadow:
        m_fShadowOn = value != 0.0f;
        break;
    case kSettingSprayAsPaint:
        m_fSprayAsPaint = value != 0.0f;
        break;
    case kSettingSymmetry:
        m_fSymmetry = value != 0.0f;
        break;
    case kSettingToolSize:
        SetToolSize(value);
        break;
    case kSettingSelectedParameter:
        // The selection is clamped before it is stored, so it can index the grid directly.
        // Selecting another cell changes no amount, but the control showing the amount needs the
        // new cell's value, hence the notice.
        m_nSelectedParameter = int32_t(std::clamp<long>(GunIndexValue(value), 0, kParameters - 1));
        (void)UpdateToolControls(long(kSettingFirstRow) + m_nSelectedParameter);
        break;
    case kSettingSelectedInput:
        m_nSelectedInput = int32_t(std::clamp<long>(GunIndexValue(value), 0, kInputs - 1));
        (void)UpdateToolControls(long(kSettingFirstRow) + m_nSelectedParameter);
        break;
    case kSettingSelectedAmount:
    {
        SetVariantTestAmount(value, m_nSelectedParameter, m_nSelectedInput);
        // Only the address travels, so the fields must keep the order and types of the record that
        // ProcessLocalData reads for the same message.
        struct
        {
            int32_t row, column;
            float amount;
            int32_t notify;
        } record{m_nSelectedParameter, m_nSelectedInput, value, 1};
        (void)SetUIData(msgVariantAmount, this, GunRecord(&record)); // a notice
        break;
    }
    case kSettingWeight:
        SetToolWeight(value);
        break;
    default:
        break;
    }
    return 0;
}

float CStickerGun::GetToolProperty(uint32_t id)
{
    switch (id)
    {
    case kSettingSheet:
    {
        // A bitmap sheet belongs to the tool and has no place in the manager's list, so it reports
        // -1, as does having no sheet.
        if (m_pBitmapSheet)
            return -1.0f;
        if (GunZeroID(m_aCurrentID))
            return -1.0f;
        CStickerSheetNameInfo info;
        std::memcpy(info.m_aID, m_aCurrentID, 16);
        info.m_nIndex = -1;
        (void)GetBackboneDataStatic(msgStickerSheetName, nullptr, GunRecord(&info)); // unknown: -1 stays
        return float(info.m_nIndex);
    }
    case kSettingSpacing:
        return m_rSpacing;
    case kSettingTimedSpray:
        return m_fTimedSprayOff ? 0.0f : 1.0f;
    case kSettingShadow:
        return float(m_fShadowOn);
    case kSettingSprayAsPaint:
        return float(m_fSprayAsPaint);
    case kSettingSymmetry:
        return float(m_fSymmetry);
    case kSettingToolSize:
        return ToolSize();
    case kSettingSelectedParameter:
        return float(m_nSelectedParameter);
    case kSettingSelectedInput:
        return float(m_nSelectedInput);
    case kSettingSelectedAmount:
        return GetVariantTestAmount(m_nSelectedParameter, m_nSelectedInput);
    case kSettingWeight:
        return ToolWeight();
    default:
        return 0.0f;
    }
}

// --- Messages ---

long CStickerGun::ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag)
{
    // A message that names this tool as its data is treated as a read even when the flag asks for
    // a write, so the tool's own notices cannot overwrite its settings.
    const bool get = flag == 0 || data == this;
    // The value is an address only for the messages that pass a record; for msgResetVariant it is
    // the plain variant number, so this pointer must not be used there.
    void* record = reinterpret_cast<void*>(intptr_t(value));
    switch (id)
    {
    case msgStickerSheetsRescanned:
        (void)RebuildStickerSheetList(); // without the list the sheets stay as they were
        (void)SetUIData(msgToolPropertiesChanged, this, 0);
        return 0;
    case msgResetVariant:
        (void)ResetTool(long(value));
        (void)SetBackboneData(msgToolSettingsLoaded, this, 0);
        (void)SetBackboneData(msgToolSettingsChanged, this, 0);
        return 0;
    case msgBitmapSheet:
        // Nothing is written when there is no bitmap sheet, so the sender has to set its pointer
        // to null beforehand. The sheet remains the tool's.
        if (record && m_pBitmapSheet)
            *static_cast<CStickerSheet**>(record) = m_pBitmapSheet.get();
        return 0;
    case msgVariantAmount:
    {
        if (!record)
            return 0;
        struct SAmount
        {
            int32_t row, column;
            float amount;
            int32_t notify;
        };
        auto* r = static_cast<SAmount*>(record);
        if (get)
        {
            r->amount = GetVariantTestAmount(r->row, r->column);
            return 0;
        }
        SetVariantTestAmount(r->amount, r->row, r->column);
        // Only a change to the selected cell affects the control that shows the amount, so other
        // cells send no notice to it.
        if (r->row == m_nSelectedParameter && r->column == m_nSelectedInput)
            (void)UpdateToolControls(long(kSettingFirstRow) + r->row);
        // A sender that changes several cells can leave notify at 0 until the last one, and the
        // change is then announced once.
        return r->notify ? SetBackboneData(msgToolSettingsChanged, this, 0) : 0;
    }
    case msgShadowSettings:
    {
        if (!record)
            return 0;
        struct SShadow
        {
            int32_t on;
            uint32_t colour;
            float opacity, blur;
            int32_t x, y;
        };
        auto* r = static_cast<SShadow*>(record);
        if (get)
        {
            *r = {m_fShadowOn, m_pxShadowColour.Value(), m_rShadowOpacity, m_rShadowBlur, m_ptShadowOffset.x,
                  m_ptShadowOffset.y};
            return 0;
        }
        // A write replaces all six values together, so a sender that wants to change one should
        // read the record first and send it back whole.
        m_fShadowOn = r->on;
        m_pxShadowColour = CPixel(r->colour);
        m_rShadowOpacity = r->opacity;
        m_rShadowBlur = r->blur;
        m_ptShadowOffset = gCPoint(r->x, r->y);
        return SetBackboneData(msgToolSettingsChanged, this, 0);
    }
    default:
        return 0;
    }
}
