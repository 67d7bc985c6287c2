#pragma once
#include <cstdint>
#include <vector>

#include "CFillToolFace.h"
#include "CGradientManager.h"
#include "CPixel.h"
#include "CTabletPoint.h"
#include "CToolBase.h"
#include "gCArray.h"
#include "gCPoint.h"
#include "gCRect.h"

class CImage;
class CPaintCellMap;
class CTextureFillManager;
class gCFRef;

// The fill tool. A click floods the connected area of similar colour around
// the clicked cell with the current colour (fill type 0); a drag lays a
// gradient (type 1) or a texture (type 2) between the press and the release.
// The flood fill writes fill amounts into the stroke's transit values, which
// the stroke engine merges with the tool's blend mode and opacity like any
// other stroke. The gradient and texture fills write colours straight into
// the active layer's cells over the selection's bounding box (or the whole
// canvas), in bands on the thread pool when the area is tall enough.
//
// The engine never places a segment for it (its advance is 1e20): the fill
// runs once, from StrokeEnd, when the stroke completes. Only the tool itself
// fills; its symmetry copies never do.
//
// Threads: interface thread; the bands of a gradient or texture fill run on
// pool workers meanwhile. The tool mutex guards the copying of tiles into
// the masking layer and the canvas's dirty area.
class CFillTool : public CToolBase, public CFillToolFace
{
public:
    // --- Setting ids ---
    static constexpr uint32_t kSettingFillType = 150150;
    static constexpr uint32_t kSettingGradientShape = 150151;
    static constexpr uint32_t kSettingGradient = 150153;
    static constexpr uint32_t kSettingReverse = 150157;
    static constexpr uint32_t kSettingTexture = 150166;
    static constexpr uint32_t kSettingCurrentLayerOnly = 3000000068u;
    static constexpr uint32_t kSettingSmoothing = 3000000075u;
    static constexpr uint32_t kSettingTolerance = 3000000087u;
    static constexpr uint32_t kSettingSoftEdge = 3000000088u;
    static constexpr uint32_t kSettingTextureScale = 3000000147u;
    static constexpr uint32_t kSettingFlipHorizontal = 3000000541u;
    static constexpr uint32_t kSettingFlipVertical = 3000000542u;
    static constexpr uint32_t kSettingUseTextureScale = 3000000666u;

    // --- Resources ---
    static constexpr int32_t kFillTypeTexts = 150100;
    static constexpr int32_t kFillTypeImages = 150101;
    static constexpr int32_t kShapeTexts = 150110;
    static constexpr int32_t kShapeImages = 150111;
    // The texture menu and its items.
    static constexpr int32_t kTextureMenu = 150210;
    static constexpr uint32_t kItemTextureFile = 0xB2D060C4u;
    static constexpr uint32_t kItemPatterns = 0xB2D060C5u;
    static constexpr uint32_t kItemPaperGrain = 124500;
    // The commands the texture menu runs, and the file kind it asks for.
    static constexpr uint32_t kShowPatternPane = 0xB2DFA1BBu;
    static constexpr uint32_t kShowCanvasGrainPicker = 0xB2DFA18Cu;
    static constexpr uint32_t kTextureFileKind = 0xFF00411Cu;
    // The texts of the texture file errors.
    static constexpr uint32_t kNotAnImageText = 0xB2D05EEEu;
    static constexpr uint32_t kDialogFailedText = 0xB2D05EF2u;

    // --- Record tags of the settings record ---
    static constexpr uint32_t tagGradient = 0xFF004383u;
    static constexpr uint32_t tagTexture = 0xFF004480u;

    enum : int32_t
    {
        kFillFlood = 0,
        kFillGradient = 1,
        kFillTexture = 2,
    };
    static constexpr long kFillTypeCount = 3;
    static constexpr long kShapeCount = 5;
    // The texture scale that gives a size factor of exactly 1.
    static constexpr float kDefaultTextureScale = 4.0f / 19.0f;

    CFillTool();
    ~CFillTool() override;

    // --- The tool base's operations ---
    void ResetTool() override;
    float ToolPixelSize(const CTabletPoint&) override { return 1.0f; }
    void LoadToolHead() override {}
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long SaveLocalToolData(gCStream& stream) override;
    [[nodiscard]] long LoadLocalToolData(gCStream& stream, long length) override;
    void SetupDerivedTool() override {}
    float SizeLowLimit() override { return 1.0f; }
    float SizeHighLimit() override { return 1.0f; }
    float ToolAdvance(float) override { return 1.0e20f; }
    long ContinuousFlow() const override { return 0; }
    long ContinuousFlowRegulation() const override { return 1; }
    [[nodiscard]] long StrokeStart(CLayerNavs* navs, gCRect& area) override;
    // The fill at the stroke's current point: 2 after filling (also when a
    // closed mask cell leaves nothing to fill), 0 when nothing applies, or
    // the failure of the merged source.
    [[nodiscard]] long StrokeMain(CLayerNavs* navs, gCRect& area) override;
    // The tool itself fills under a progress indicator; a copy does nothing.
    [[nodiscard]] long StrokeEnd(CLayerNavs* navs, gCRect& area) override;
    [[nodiscard]] long PutToSurface(CPaintCell&, long, const gCRPoint&, float, uint32_t) override { return 0; }
    [[nodiscard]] long GetPropertyList(gCArray<CToolProperty*>* list) override;
    [[nodiscard]] long SetToolProperty(uint32_t settingID, float value) override;
    float GetToolProperty(uint32_t settingID) override;
    [[nodiscard]] long ToolDown(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    [[nodiscard]] long ToolUpCompleteStroke(CCanvas* canvas, CLayerNavs* navs, CTabletPoint& point) override;
    using CToolBase::ToolDown;

    // --- The canvas's face ---
    long FillType() const override { return m_nFillType; }

    // --- The flood fill ---
    // The fill amount of a cell against the seed, 0 (not filled) to 65535,
    // for a tolerance of 0 .. 1.
    static uint32_t GenFillAlpha(CPixel seed, CPixel cell, float tolerance, long softEdge);
    // The scanline walk from the clicked cell: source colours from the
    // source map, amounts into the transit of the layer cursors' map. 0, or
    // 5 when a transit tile cannot be made.
    [[nodiscard]] long FillSpans(const gCPoint& cell, CLayerNavs* navs, CPaintCellMap& source);

    // --- The gradient and texture fills ---
    // One band's job.
    struct SThreadData
    {
        CLayerNavs* m_pNavs = nullptr;
        float m_rStartX = 0.0f, m_rStartY = 0.0f;
        float m_rEndX = 0.0f, m_rEndY = 0.0f;
        gCRect m_rcBand;
        CFillTool* m_pTool = nullptr;
    };
    // The most jobs a fill is split into, and the fewest rows each gets.
    static constexpr long kMaxFillJobs = 8;
    static constexpr int32_t kLeastBandRows = 16;
    // Areas up to this many rows are painted on the calling thread.
    static constexpr int32_t kInlineRows = 31;

    // Prepares and runs a gradient or texture fill from the press to the
    // release: 0 for the flood fill or a texture fill without a texture;
    // the job array's failure; else 2, with the area painted in `area`.
    [[nodiscard]] long GradientTextureFillCanvas(CLayerNavs* navs, const CTabletPoint& start,
                                                 const CTabletPoint& end, gCRect& area);
    // Paints one band of the prepared fill from S to E.
    void GradientTextureFillChunk(CLayerNavs* navs, const gCRect& band, const gCRPoint& S, const gCRPoint& E);
    static void ChunkThreadEntry(void* data);

    // The texture manager a fill takes its texture from; null: the
    // application's.
    CTextureFillManager* m_pTextureFill = nullptr;

    // --- The texture menu ---
    // The pattern picker's popup event: the texture menu, for the tool
    // itself and the picker's first event only.
    long HandleTexturePickerEvent(uint32_t event);

    // --- Fields, in their order ---
    int32_t m_nFillType = kFillFlood;
    float m_rTolerance = 0.1f;
    int32_t m_fSoftEdge = 1;
    int32_t m_fCurrentLayerOnly = 1;
    int32_t m_nGradientShape = 0;
    int32_t m_fReverseGradient = 0;
    int32_t m_fFlipHorizontal = 0;
    int32_t m_fFlipVertical = 0;
    int32_t m_fUseTextureScale = 1;
    float m_rTextureScale = kDefaultTextureScale;
    int32_t m_fGradientUsed = 0;
    int32_t m_fTextureUsed = 0;
    // The rows the running flood fill has touched.
    int32_t m_nFirstRow = 0;
    int32_t m_nLastRow = 0;
    // The colour of the source cell under the click.
    CPixel m_pxSeed;
    // The last press and release.
    CTabletPoint m_tpStart;
    CTabletPoint m_tpEnd;
    // The walk's stack of seeds, kept between fills.
    std::vector<gCPoint> m_aSeeds;
    // The rows the walk filled, from `left` to `right` inclusive.
    struct SFillSpan
    {
        int32_t y, left, right;
    };
    std::vector<SFillSpan> m_aSpans;
    // Whether the stroke was released, and whether its gradient or texture
    // fill ran.
    int32_t m_fReleased = 0;
    int32_t m_fGradientFilled = 0;
    // The jobs of the last gradient or texture fill.
    gCArray<SThreadData> m_aThreadData;

private:
    // What the bands of one gradient or texture fill share, read-only while
    // they run.
    struct SFillState
    {
        const CGradientManager::CQKGradient* m_pGradient = nullptr;
        // Fetched on the calling thread: the bands never ask the backbone.
        CGradientManager::CCurrentColours m_Colours;
        const CTextureFillManager* m_pTextures = nullptr;
        float m_rMetallic = 0.0f;
        int32_t m_fPreserve = 0;
    };
    SFillState m_Fill;
    // The flood fill of StrokeMain, for the tool itself.
    [[nodiscard]] long FloodFill(CLayerNavs* navs, gCRect& area);
    // A texture image file made the fill texture: 0, or the error shown.
    long TakeTextureFile(gCFRef& file);
    // The settings record's tagged blocks after the fixed items, up to
    // `end`.
    [[nodiscard]] long LoadTaggedBlocks(gCStream& stream, int64_t end);
};
