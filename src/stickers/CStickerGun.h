#pragma once
#include <cstdint>
#include <array>
#include <memory>
#include <vector>

#include "CStickerInstanceVariationParam.h"
#include "CToolBase.h"

class CImageBase;
class CStickerInstance;
class CStickerSheet;
class CTextList;
class gCString;

// The sticker spray (tool type 4920). Along a stroke it places stickers of
// one sheet: each placement picks a sticker and fills a variation record
// from a grid of ten parameters by sixteen inputs (constant, random,
// placement count, the pick-up colour, the stylus and the position). On a
// sticker layer each placement becomes an instance, so it stays editable; on
// a paint layer the built sticker is blended into the cells on workers.
//
// The sheet is named by its 16-byte id and found through the sticker
// manager each time it is needed, so a rescan that frees the manager's
// sheets never leaves the tool holding a freed one. The bitmap sheet (one
// made from a brush tip by SetBitmapHead) is the tool's own.
//
// Interface thread, except the blending jobs of a placement into paint,
// which share state only under the engine's mutex.
class CStickerGun : public CToolBase
{
public:
    // --- Settings ---
    static constexpr uint32_t kSettingSheet = 0xB2D05E89u;
    static constexpr uint32_t kSettingSelectedParameter = 0xB2D05E8Au;
    static constexpr uint32_t kSettingSelectedInput = 0xB2D05E8Bu;
    static constexpr uint32_t kSettingSelectedAmount = 0xB2D05E8Cu;
    static constexpr uint32_t kSettingSpacing = 0xB2D05E8Du;
    static constexpr uint32_t kSettingTimedSpray = 0xB2D05E8Eu;
    static constexpr uint32_t kSettingShadow = 0xB2D05E8Fu;
    static constexpr uint32_t kSettingSprayAsPaint = 0xB2D05E90u;
    static constexpr uint32_t kSettingFirstRow = 0xB2D05E91u;
    static constexpr uint32_t kSettingSymmetry = 0xB2D06104u;
    static constexpr uint32_t kSettingVariantButton = 0xB2D05E62u;
    static constexpr uint32_t kSettingShadowButton = 0xB2D05E63u;
    static constexpr uint32_t kSettingToolSize = 0xB2D05E64u;

    // --- Messages of its own ---
    static constexpr uint32_t msgResetVariant = 0xFF0010FAu;
    static constexpr uint32_t msgBitmapSheet = 0xFF0010FEu;
    static constexpr uint32_t msgVariantAmount = 0xFF001101u;

    // The shared text list of the sheet names.
    static constexpr int32_t kSheetList = 50170;

    // --- Tool data ---
    static constexpr uint32_t kTagCurrentID = 0xFF003D01u;
    static constexpr uint32_t kTagParameterCount = 0xFF003D02u;
    static constexpr uint32_t kTagInputCount = 0xFF003D03u;
    static constexpr uint32_t kTagGrid = 0xFF003D40u;
    static constexpr uint32_t kTagFirstGroup = 0xFF003D41u;
    static constexpr uint32_t kTagFirstItem = 0xFF003D81u;
    static constexpr uint32_t kTagSpacing = 0xFF003DC1u;
    static constexpr uint32_t kTagTimedSprayOff = 0xFF003DC2u;
    static constexpr uint32_t kTagShadowOn = 0xFF003DC3u;
    static constexpr uint32_t kTagSprayAsPaint = 0xFF003DC4u;
    static constexpr uint32_t kTagShadowOffset = 0xFF003DC5u;
    static constexpr uint32_t kTagShadowColour = 0xFF003DC6u;
    static constexpr uint32_t kTagShadowOpacity = 0xFF003DC7u;
    static constexpr uint32_t kTagShadowBlur = 0xFF003DC8u;
    static constexpr uint32_t kTagSymmetry = 0xFF003DC9u;

    // --- The variation grid ---
    static constexpr int32_t kParameters = 10;
    static constexpr int32_t kInputs = 16;
    // The grid record's payload: per row a group tag and per column a tag
    // and an amount.
    static constexpr int64_t kGridBytes = int64_t(kParameters) * (4 + kInputs * 8);
    static_assert(kGridBytes == 1320);
    // Declared counts at or above this are taken as none.
    static constexpr uint32_t kMaxDeclaredCount = 1001;

    enum EParameter : int32_t
    {
        kRowSheetRow = 0,
        kRowSheetColumn = 1,
        kRowScale = 2,
        kRowAngle = 3,
        kRowHue = 4,
        kRowLightness = 5,
        kRowSaturation = 6,
        kRowOpacity = 7,
        kRowScatter = 8,
        kRowOffset = 9,
    };
    enum EInput : int32_t
    {
        kInConstant = 0,
        kInRandom = 1,
        kInCount = 2,
        kInHue = 3,
        kInLightness = 4,
        kInSaturation = 5,
        kInColourOpacity = 6,
        kInPressure = 7,
        kInTilt = 8,
        kInTiltDirection = 9,
        kInStrokeDirection = 10,
        kInX = 11,
        kInY = 12,
        kInCentreDistance = 13,
        kInWheel = 14,
        kInBarrel = 15,
    };

    // Inputs 3 to 15 of one placement, in column order.
    struct CTestParamValue
    {
        float m_arValue[13] = {};
        float Input(long column) const { return m_arValue[column - kInHue]; }
        float& Input(long column) { return m_arValue[column - kInHue]; }
    };

    // One job of a placement into paint: rows [first, end) of the placement
    // rectangle, counted from its top.
    struct SAddStickerThreadData
    {
        CStickerGun* m_pTool = nullptr;
        CStickerInstance* m_pInstance = nullptr;
        CLayerNavs* m_pNavs = nullptr;
        gCRect m_rcPlace;
        gCRect* m_pTouched = nullptr;
        int32_t m_nFirstRow = 0;
        int32_t m_nEndRow = 0;
        long m_nResult = 0;
    };

    CStickerGun();
    ~CStickerGun() override;

    // --- The engine's operations ---
    void ResetTool() override { (void)ResetTool(0); }
    float ToolPixelSize(const CTabletPoint& point) override;
    void LoadToolHead() override {}
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override { (void)RebuildStickerSheetList(); }
    float SizeLowLimit() override { return 4.0f; }
    float SizeHighLimit() override { return 200.0f; }
    float ToolAdvance(float pixelSize) override;
    long ContinuousFlow() const override { return 1; }
    long ContinuousFlowRegulation() const override { return m_fTimedSprayOff; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override { return StrokeMain(navs, area); }
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    float DirectionSmoothing() override { return 3.0f; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    // One tool data record whose tag and size the caller has read.
    [[nodiscard]] virtual long ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size);

    // --- Its own ---
    // The defaults of variant 0, 1 or any other, then the base's reset.
    long ResetTool(long variant);
    // The bitmap sheet made from the image (the tool takes it) under the
    // name: 0 (also for no image or one without pixels), 5 without memory,
    // else the sheet's error.
    [[nodiscard]] long SetBitmapHead(CImageBase* image, const gCString& name);
    void DeleteBitmapSheet();
    CStickerSheet* BitmapSheet() const { return m_pBitmapSheet.get(); }
    // Refills the sheet list and finds the current sheet again: 0, or 5
    // without the list.
    [[nodiscard]] long RebuildStickerSheetList();
    // The sheet of the current id: the bitmap sheet when the ids agree,
    // else the manager's; null when there is none.
    CStickerSheet* CurrentSheet();
    const uint8_t* CurrentID() const { return m_aCurrentID; }
    void SetCurrentID(const uint8_t* id);

    // --- The grid and its evaluators ---
    void SetVariantTestAmount(float amount, long row, long column);
    float GetVariantTestAmount(long row, long column) const;
    long UpdateToolControls(long settingID);
    // The engine's two random words stepped once: a real in [0, 1).
    double NextRandom();
    long GetIntParam(long maximum, long row, const CTestParamValue& v, long stepMode);
    float GetRealParam(long row, const CTestParamValue& v, long wrap, long negativePlusOne);
    float GetRealSymmetricParam(long row, const CTestParamValue& v);
    // The wait between timed placements, in milliseconds.
    static uint32_t TimedSprayInterval(float spacing);

    // --- Placement ---
    [[nodiscard]] long AddSingleStickerInstance(CLayerNavs* navs, gCRect& changed,
                                                const CStickerInstanceVariationParam& param);
    [[nodiscard]] long PlaceStickerChunk(CStickerInstance& instance, CLayerNavs* navs, const gCRect& place,
                                         gCRect& touched, long firstRow, long endRow);
    static void AddStickerIntoLayerThreadEntry(void* data);

    // The shared list of sheet names; tests put their own in its place.
    static CTextList* SheetList();
    static inline CTextList* m_pSheetListOverride = nullptr;

    // --- Members ---
    uint8_t m_aCurrentID[16] = {};
    float m_arGrid[kParameters][kInputs] = {};
    float m_rSpacing = 0.5f;
    int32_t m_fTimedSprayOff = 0;
    int32_t m_fSprayAsPaint = 0;
    int32_t m_fSymmetry = 1;
    int32_t m_fShadowOn = 1;
    gCPoint m_ptShadowOffset{2, 2};
    CPixel m_pxShadowColour = 0xFF000000u;
    float m_rShadowOpacity = 0.625f;
    float m_rShadowBlur = 4.0f;
    int32_t m_nSelectedParameter = 0;
    int32_t m_nSelectedInput = 0;
    uint32_t m_nDeclaredParameters = 0;
    uint32_t m_nDeclaredInputs = 0;
    std::unique_ptr<CStickerSheet> m_pBitmapSheet;
    std::vector<SAddStickerThreadData> m_aThreadJobs;

    // The stroke's placement state.
    float m_rNextSpacing = 0.0f;
    float m_rDistanceSincePlacement = 0.0f;
    // Milliseconds of the clock at the last placement attempt.
    uint32_t m_nLastPlacementMs = 0;
    // The ids of the sheets the list was last filled with, in list order.
    std::vector<std::array<uint8_t, 16>> m_aListedIDs;

private:
    // The sticker manager's sheet for the id (the first sheet for a zero
    // id), loaded; null when it has none.
    static CStickerSheet* ManagerSheet(const uint8_t* id, int32_t index);
    // The id of the sticker manager's sheet for the id (the first sheet's
    // for a zero id), without reading the sheet; the id given when it has
    // none.
    static void ManagerSheetID(const uint8_t* id, int32_t index, uint8_t* found);
    // Whether the sticker manager knows a sheet of that id, without reading it.
    static bool ManagerKnows(const uint8_t* id);
    // One placement step's gathering of inputs 3 to 15 at the point.
    void GatherInputs(const CStrokePoint& point, float pressure, CTestParamValue& v);
    // The copies of a placement under painting symmetry; false when
    // symmetry does not apply.
    [[nodiscard]] long PlaceSymmetryCopies(CLayerNavs* navs, gCRect& area,
                                           const CStickerInstanceVariationParam& param, bool& done);
    [[nodiscard]] long PlaceIntoPaint(CLayerNavs* navs, gCRect& changed, const CStickerInstanceVariationParam& param);
    void NotePlacementTime();
    uint32_t NowMs() const;
};
