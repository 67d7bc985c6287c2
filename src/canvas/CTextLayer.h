#pragma once
#include <cstdint>
#include <memory>

#include "CTextLayerFace.h"
#include "CTextLayerRichTextWidget.h"
#include "CXFormOverlayManagerFace.h"
#include "gCMemFile.h"
#include "gCPsdIO.h"
#include "gCRRect.h"
#include "gCRect.h"

class CCanvas;
class CDynamicTransformInfo;
class CImage;
class CRichText;

// A paint layer (type 4) whose cells are produced from styled text. The
// embedded editor holds the text, lays it out in rows and renders every row
// into images; the layer resamples those row images, turned and placed, into
// its paint-cell map, so that compositing, thumbnails, saving and undo treat
// it like any paint layer.
//
// Geometry: the text box is the editor's rectangle (ww × wh); its centre lies
// at (W/2, H/2) + origin on the layer, and the text is drawn turned by
// -rotation turns. The anchor (left edge, centre or right edge on the first
// baseline, by the alignment) stays where it is when the text changes.
//
// Interface thread only.
class CTextLayer : public CTextLayerFace
{
public:
    using CTextLayerRichTextWidget = ::CTextLayerRichTextWidget;

    static constexpr uint32_t kFileBlockHeaderID = 0xFF003380;
    static constexpr uint32_t kTagRTF = 0xFF003381;
    static constexpr uint32_t kTagOrigin = 0xFF003382;
    static constexpr uint32_t kTagRotation = 0xFF003383;
    static constexpr uint32_t kTagPadding = 0xFF003384;
    // The text and padding records of the undo property record take this
    // many bytes together, whatever the text.
    static constexpr int64_t kUndoTextSpace = 10012;
    // The largest RTF kept in the property record itself.
    static constexpr int64_t kUndoTextMax = 9987;

    CTextLayer();
    ~CTextLayer() override;

    // --- The paint layer's operations ---
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    [[nodiscard]] long Resize(const SDocResize* resize) override;
    [[nodiscard]] long RotateDocument90(long clockwise) override;
    [[nodiscard]] long Copy(const CLayerBase* source) override;
    [[nodiscard]] long LoadLayerData(gCStream* stream, int64_t length,
                                     gCProgress* progress) override;
    [[nodiscard]] long PersistLayerPropertyUndoData(gCStream* stream) override;
    [[nodiscard]] long ParseLoadLayerDataBlock(gCStream* stream, uint32_t tag, int64_t& length,
                                               gCProgress* progress) override;
    uint32_t FileBlockHeaderID() const override { return kFileBlockHeaderID; }
    [[nodiscard]] long Clear() override;
    [[nodiscard]] long MoveToPaintLayer(CLayer* destination) override;
    [[nodiscard]] long SaveExtraLayerData(gCStream* stream, CImNav16* mask) override;
    // Attaches the backbone's transform overlay to the text box (the index
    // is not used): 0 or the locked-layer refusal.
    [[nodiscard]] long SetXFormOverlay(long index) override;
    using CLayer::SetXFormOverlay;
    // Attaches the overlay when the document point hits the text; 2
    // otherwise and after a refusal.
    [[nodiscard]] long HitTransformObject(const gCRPoint& point) override;
    // The overlay's change callback (context: the layer).
    static long XFormCallbackProc(void* context, int64_t index, CXFormOverlayManagerFace::CXFormParams& params,
                                  long event);

    // --- What the canvas calls ---
    [[nodiscard]] long ButtonDownL(CWidget* canvasWidget, CWidget*& capture,
                                   gCPoint& point) override;
    long PointInText(const gCRPoint& documentPoint) override;
    void SetInitialTextOrigin(const gCRPoint& point) override;
    void SetTextEditable(long editable) override { (void)m_Editor.SetEditable(editable); }
    long TextEditable() const override { return m_Editor.m_fEditable; }

    // --- Rendering and geometry ---
    // Re-renders the text into the cells of the area (layer cells): 0, 5
    // when a row has no images or memory runs out, or the canvas's render
    // result.
    long RenderLayer(gCRect area, long render, long notify);
    // The bounds on the layer of a rectangle in editor coordinates.
    gCRRect GetWidgetRectBounds(const gCRect& rect);
    gCRRect GetEditBounds();
    void InvalidateCanvasArea(gCRect area, long immediate);
    void TranslateFromUIToWidget(gCRPoint& point);
    void TranslateFromUIToWidget(gCPoint& point);
    void TranslateFromWidgetToUI(gCRPoint& point);
    void TranslateFromWidgetToUI(gCPoint& point);
    // Re-anchors the text after a change from the old editor size and
    // bounds, then re-renders what changed.
    long UpdateLayerChangedArea(gCPoint oldSize, gCRRect oldBounds, long notify);
    void NotifyTextChange();
    long SetText(CRichText& text);
    long SetPSTextInfo(gCPsdIO::CTextLayerData* data);
    long SetTextFromScript(CRichText& text, const gCRPoint& origin, float rotation);

    // --- Editing ---
    long DoCopy() override;
    long DoCut() override;
    long DoPaste() override;
    // The editing undo: swaps the text with the saved one.
    long DoUndo() override;
    long UpdateUIWithChangedProperties();
    long HeartbeatProc(CWidget* = nullptr) override { return m_Editor.Heartbeat(); }

    // --- Caret and selection display ---
    long UpdateSelChange(const gCRect& oldRect, const gCRect& newRect);
    long InvalidateSelectionArea(long immediate) override;
    // Inverts the caret and the selection in that area of the screen image.
    long RenderSelection(CCanvas* canvas, const gCRect& area, CImage* image);

    // --- Placement ---
    // In the view's coordinates.
    long PointInTextView(const gCPoint& point);
    [[nodiscard]] long Transform(const CDynamicTransformInfo& info, const gCRPoint& point,
                                 long flag);
    using CLayer::Transform;

    // The locked-layer refusals.
    long RefuseContent();
    bool ContentLocked() const { return LayerLockAll() || PreservePixels(); }
    bool PositionLocked() const { return LayerLockAll() || PreservePosition(); }

    // The editor's size (ww, wh).
    gCPoint EditorSize() const;
    // Bounds widened by 1 on every side and rounded.
    static gCRect Widened(const gCRRect& r);

    // --- Fields ---
    CTextLayerRichTextWidget m_Editor;
    std::unique_ptr<gCMemFile> m_pPSTextRecord;
    int32_t m_fClearStalePixels = 0;
    float m_rLastBaseline = 0.0f;

private:
    // Re-render after an edit with the size and bounds taken before it.
    long ReRender(gCPoint oldSize, const gCRRect& oldBounds)
    {
        return UpdateLayerChangedArea(oldSize, oldBounds, 1);
    }
    long HandleKey(int64_t key);
    // 0 copy, 1 cut, 2 paste.
    long DoClipboard(long which);
    long HandleProperty(uint32_t id, const void* data, int64_t value, long flag);
    // The text of the undo manager's side file when the padding names one
    // and the manager is replaying the record; nothing otherwise.
    long ReadPadding(gCStream* stream, int64_t length);
    // The layer's size, or the document's when the layer reports 0 × 0.
    void PlacementSize(float& w, float& h, bool documentWhenEmpty);
};

// Registers the maker of type-4 layers with the layer factory, and the
// rich text's answer to whether the clipboard holds text.
void RegisterTextLayerMaker();
