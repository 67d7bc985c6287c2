#pragma once
#include <cstdint>
#include <cstring>
#include <memory>

#include "CImage.h"
#include "CQK3Pane.h"
#include "gCArray.h"
#include "gCRect.h"

class CCanvasFace;
class CLayer;
class CLayerBase;
class CPaintCellMap;
class CQK2Control;
class CQK3RendererFace;
class CQK4SliderCreator;
class CShadWidget;
class CVTLBackboneFace;

// The shell and the engine shared by the modal layer adjustment dialogs.
//
// While the dialog is open nothing of the document changes: each preview
// step adjusts one rectangle into a throw-away copy of the layer (the work
// layer), stands that copy in the layer manager's list for the moment of a
// partial render of the composite, and puts the layer back. The canvas's
// composite image is thus the only thing the preview touches; Cancel
// renders it again from the layers. OK protects the layer for undo and
// sends the dialog's apply message round the backbone; it comes back
// through the interface's broadcast and only then is the layer adjusted,
// the same way a replayed script line or a redo adjusts it.
//
// The preview waits until the controls have rested 200 ms, then adjusts the
// visible 200-pixel tiles one per heartbeat, at least 5 ms apart.
//
// Files: CAdjustmentDlgBase.cpp the shell (set-up, controls, keys, show
// and close, undo and messages), CAdjustmentDlgBaseEngine.cpp the work on
// the layer, CAdjustmentDlgBasePanel.cpp the preview panel and its drag.
class CAdjustmentDlgBase : public CQK3Pane
{
public:
    // The widgets of every adjustment dialog's resource.
    static constexpr int32_t kPreviewID = 122101;
    static constexpr int32_t kOKID = 122102;
    static constexpr int32_t kCancelID = 122103;
    static constexpr int32_t kControlsID = 122104;
    // The control widget trees a dialog adds.
    static constexpr int32_t kToggleResource = 150300;
    static constexpr int32_t kSliderResource = 150320;
    // Button texts, and the question whether another kind of layer may be
    // turned into a paint layer.
    static constexpr uint32_t kOKText = 0xB2D05E0F;
    static constexpr uint32_t kCancelText = 0xB2D05E0E;
    static constexpr int32_t kRasteriseQuestion = int32_t(0xB2D05FE6);
    static constexpr uint32_t kRasteriseText = 0xB2D05FE7;
    static constexpr long kShowYesNoDialog = long(0xB2DFA194);
    // The undo event an adjustment records.
    static constexpr long kUndoEvent = 23;
    // Preview pacing.
    static constexpr uint32_t kRestMilliSeconds = 200;
    static constexpr uint32_t kStepMilliSeconds = 4;

    // Preview states.
    enum EPreviewState : int32_t
    {
        kWaiting = 0,
        kStepping = 1,
        kFinished = 2,
    };

    CAdjustmentDlgBase();
    ~CAdjustmentDlgBase() override;

    // --- Virtual operations of the dialogs, in slot order ---
    virtual long SetupAdjustmentControls(int64_t) { return 0; }
    virtual long QueryForRasterize();
    // 0 with the value when the id is the dialog's, else 2.
    virtual long GetControlValue(long, float&) { return 2; }
    virtual long ProcessButton(uint32_t) { return 0; }
    virtual long ProcessOK() { return 0; }
    virtual long ProcessCheckbox(long, long) { return 0; }
    virtual long SliderChanged(uint32_t, float) { return 0; }
    virtual long DoAdjustment(CLayer*, CLayer*, gCRect, long) { return 0; }
    virtual long HandleLocalButton(CQK2Control*) { return 0; }
    virtual long HandleControlValueChange(long, float) { return 0; }
    virtual long AddToggle(uint32_t id, long on);
    virtual long AddSlider(long id, CQK4SliderCreator* creator, float value);
    // A shaded row under the last control holding the resource's widget; null
    // (and nothing left behind) when either cannot be made.
    CWidget* AddControlRow(int32_t resource, long height);
    // Takes a row of AddControlRow out again with its widget.
    void DropControlRow(CWidget* widget);
    template <class Control>
    long AddControl(int32_t resource, long height, int64_t data, long id, float value);
    virtual long SetPreviewBlank(long redraw);
    virtual long ShowSourceBounds(long redraw);
    virtual long HideSourceBounds(long redraw);
    virtual long StartAdjustment();
    virtual long AdjustLayerRect(gCRect rect, long preview);
    virtual long DoFinalAdjustment();
    virtual long SaveUndoData(long index, uint32_t message, const void* data, long size);
    // The command that shows this dialog for the active layer; -1 none.
    virtual long ShowCommandID() const { return -1; }

    // --- The pane's hooks ---
    long LocalSetup(int64_t value) override;
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override;
    long DoPostHideOperations(int64_t code) override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    // --- Callbacks ---
    static long RootKey(void* dialog, CWidget* widget, CWidget*& handled, uint32_t key);
    static long PanelHeartProc(void* dialog, CWidget* widget);
    static long PreviewDragProc(void* dialog, CWidget* widget, CWidget*& handled, gCPoint& point);

    // --- The rest of the shell ---
    long PositionControls();
    long HandleButton(CQK2Control* control);
    long PreparePreviewForShow();
    long PrepareSlidersForShow();
    CQK2Control* GetCustomControl(long id) const;
    long ApplySelectionMerge(CLayer* layer, gCRect rect);
    // The show checks every dialog makes: 0 to go on preparing, 2 when the
    // dialog is not to be shown (refused, or the rasterise question asked),
    // 1 when there is no painting to work on (shown, nothing to prepare).
    long CheckLayerForShow(int64_t value);
    // The heartbeat's work, with the clock's reading.
    long PreviewStep(uint32_t now);
    // The tile the scan at (column, row) stands on and whether it counts:
    // visible in the canvas view and meeting the adjustment bounds.
    gCRect PreviewTile(int32_t column, int32_t row) const;
    bool TileCounts(const gCRect& tile) const;

    // --- Reading the painting ---
    static CVTLBackboneFace* Backbone();
    static CCanvasFace* Canvas();
    // The layer the dialog works on, when it is a layer at all; the paint
    // layer, when it is one.
    CLayerBase* TargetLayer() const;
    CLayer* TargetPaintLayer() const;
    bool HasUsableSelection(gCRect* extents) const;

    // --- Fields, in the order they have always had ---
    gCRect m_rcPreviewArea;
    gCRect m_rcSource;
    CImage m_imThumbnail;
    CShadWidget* m_apBars[4] = {nullptr, nullptr, nullptr, nullptr};
    gCRect m_rcBounds;
    std::unique_ptr<CPaintCellMap> m_pSavedCells;
    int32_t m_fNeedsRenderedLayer = 0;
    std::unique_ptr<CImage> m_pRenderedLayer;
    std::unique_ptr<CLayer> m_pWorkLayer;
    int32_t m_nPreviewState = kFinished;
    uint32_t m_nLastStepTime = 0;
    int32_t m_nTileColumn = 0;
    int32_t m_nTileRow = 0;
    int32_t m_nLayerIndex = -1;
    int32_t m_nTileSize = 200;
    gCArray<CQK2Control*> m_aButtons;
    gCArray<CQK2Control*> m_aControls;
    CWidget* m_pControlsContainer = nullptr;
    // The layer the dialog was shown for: a dialog whose layer has gone (or
    // whose painting was replaced) closes without applying anything.
    CLayerBase* m_pShownLayer = nullptr;

protected:
    // The bars around the source in the thumbnail go.
    void DropSourceBounds();
    // The preview objects go: saved cells, rendered layer, work layer.
    void DropPreviewObjects();
    // The composite rendered again from the layers, the whole view redrawn.
    long RestoreComposite();
    // The whole canvas view invalidated.
    static void InvalidateWholeView(CCanvasFace* canvas);
    // Copies the composite's source rectangle into the preview widget,
    // centred, and tells the widget: 5 when an image cannot be reached.
    long ShowSourceInPreview(long redraw);
    // The script manager's line prefix and fields, for a dialog's own keys.
    static long RecordLine(uint32_t type, long index, const gCString& fields);
    // A replayed line's value after the first occurrence of the key (with
    // its colon): 0 and the value unchanged when the key is missing, the
    // script manager's error when what follows cannot be read.
    static long ExtractReal(const gCString& line, const gCString& key, float& value);
    static long ExtractFlag(const gCString& line, const gCString& key, long& value);
    // A flag as a script line writes it.
    static const char16_t* YesNo(long on) { return on ? u"YES" : u"NO"; }
    // An address carried in a message's 64-bit value.
    static int64_t AddressValue(const void* object) { return int64_t(reinterpret_cast<intptr_t>(object)); }
    // Records the block for undo, then applies it through the message:
    // nothing is applied that the painter could not take back, and a block
    // that cannot be recorded is reported.
    long RecordAndApply(uint32_t message, const void* block, long size);
    // The block an apply message carries: this dialog's own (by address),
    // or a redo's recorded bytes, whole or in the shorter form an older
    // record has (read into `shortBlock`, the rest left at its defaults).
    // Null for anything else.
    template <class T>
    const T* ApplyBlockOf(const void* data, int64_t value, T* shortBlock = nullptr, int64_t shortSize = 0) const
    {
        if (!value)
            return nullptr;
        if (data == static_cast<const void*>(this))
            return reinterpret_cast<const T*>(intptr_t(value));
        if (data && value == int64_t(sizeof(T)))
            return static_cast<const T*>(data);
        if (data && shortBlock && shortSize > 0 && shortSize < int64_t(sizeof(T)) && value == shortSize)
        {
            *shortBlock = T();
            std::memcpy(static_cast<void*>(shortBlock), data, size_t(shortSize));
            return shortBlock;
        }
        return nullptr;
    }
    // The replayed line when it is this dialog's type: its layer taken and
    // the preview prepared. Null for another dialog's line or a layer that
    // has gone (`result` 0), or with the preparation's failure in `result`.
    const gCString* BeginReplay(const void* data, int64_t value, uint32_t type, long& result);
    // Whether the adjusted layer has gone from under the dialog.
    bool LayerGone() const;
    // The preview widget's image widget.
    CImWidget* PreviewWidget() const;
    // The run of a make-or-fail step of the preview: a layer made when
    // missing, the saved cells copied.
    long MakeSavedCells(CLayer* layer);
    long MakeWorkLayer(CLayer* layer);
    long MakeRenderedLayer();
};
