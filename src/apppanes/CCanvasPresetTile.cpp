/*
 * Builds the tiles that show canvas presets, each with a sample crayon stroke on the preset's
 * paper. MakePreviewCanvas sets up one proxy canvas that the tiles share; Make then builds a tile
 * from its resource, reads the preset file and has DrawStroke put that paper on the canvas and
 * render into the tile's picture. Without the canvas Make still returns a named tile, but draws no
 * picture. Tint colours a finished tile by whether it is chosen.
 */
#include "CCanvasPresetTile.h"

#include <cmath>
#include <new>

#include "CCanvasInfo.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CProjectInfo.h"
#include "CProxyCanvas.h"
#include "CQK3CanvasPreset.h"
#include "CQK3CustomPickerPane.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ResourcePane.h"
#include "CQK4PaperImages.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCFRef.h"

CCanvasPresetTile::CCanvasPresetTile() = default;
CCanvasPresetTile::~CCanvasPresetTile() = default;

long CCanvasPresetTile::MakePreviewCanvas(gCCmdTarget* sender)
{
    std::unique_ptr<CProxyCanvas> canvas(new CProxyCanvas);
    if (!canvas)
        return 24;
    canvas->SetType(kCanvasType);
    if (const long r = canvas->Initialise())
        return r;
    CProjectInfo project(kCanvasWidth, kCanvasHeight, gCString(), gCString(), nullptr);
    // The project is a local passed by address inside the integer argument, so it is there only
    // for the length of this call.
    if (const long r = canvas->ProcessData(msgCreateProject, sender,
                                           int64_t(reinterpret_cast<intptr_t>(&project)), 1))
        return r;
    // The grain is copied now, before any preset has changed the canvas; DrawStroke falls back on
    // it.
    CCanvasInfo start;
    if (canvas->HandleCanvasInfoRequest(&start, 0) == 0)
        m_pStartGrain = CQK4PaperImages::CopyGrain(start.m_imPaperTexture);
    // Kept only after the steps above succeed, so a failed set-up leaves m_pCanvas as it was.
    m_pCanvas = std::move(canvas);
    return 0;
}

long CCanvasPresetTile::DrawStroke(const CCanvasInfo& paper, CImage* target)
{
    CProxyCanvas* canvas = m_pCanvas.get();
    if (!canvas || !target || !target->HasPixels())
        return 0;
    CCanvasInfo copy = paper;
    // Because the canvas is shared, a preset without a grain gets the starting one explicitly, not
    // whatever an earlier tile put there.
    if (!copy.m_imPaperTexture)
        copy.m_imPaperTexture = m_pStartGrain.get();
    // A paper the canvas refuses leaves the one it had: the stroke then
    // shows that, which is no reason to leave the tile blank.
    (void)canvas->HandleCanvasInfoRequest(&copy, 1);
    if (auto* layer = dynamic_cast<CLayer*>(canvas->LayerManager()->ActiveLayer()))
        (void)layer->SetFromCanvasInfo(copy);
    const gCRPoint start(std::round(kStrokeReach * float(target->GetWidth())), 0.0f);
    // Without a crayon (no backbone to make one) the picture stays white.
    (void)canvas->RenderCrayonProxy(start, target, CPixel(kStrokeColour));
    return 0;
}

CWidget* CCanvasPresetTile::Make(const gCFRef* file, CQK3ResourceCollection* collection, CWidget* parent)
{
    CWidget* tile = CCoWidget::CreateFromRes(kTileID, nullptr, nullptr);
    if (!tile)
        return nullptr;
    // A parent that refuses the tile has not taken it, so it is deleted here.
    if (parent && parent->AddChild(tile, 0))
    {
        delete tile;
        return nullptr;
    }
    auto* preview = dynamic_cast<CImWidget*>(tile->FindByID(uint32_t(kPreviewID)));
    if (preview && file && file->IsValid() && m_pCanvas)
    {
        if (CWidget* installed = tile->FindByID(uint32_t(kInstalledID)))
            (void)installed->SetVisibility(collection && collection->IsInstalledItem(const_cast<gCFRef*>(file)) ? 1 : 0,
                                           0);
        CQK3CanvasPreset preset;
        const int32_t w = int32_t(preview->Width()), h = int32_t(preview->Height());
        if (preset.InitialiseFromPresetFile(file) == 0 && w > 0 && h > 0)
        {
            // The picture is painted white first because DrawStroke can answer 0 without drawing.
            // Until SetImage accepts it, the unique_ptr owns it, and a failure at any step frees
            // it and leaves the preview unchanged.
            std::unique_ptr<CImage> picture(new CImage(w, h));
            if (picture && picture->HasPixels() && CQK4PaperImages::FillWhite(picture.get()) == 0 &&
                DrawStroke(preset.AttachedCanvasInfo(), picture.get()) == 0 &&
                preview->SetImage(picture.get(), 0, 0) == 0)
            {
                (void)picture.release(); // the preview's now
                (void)preview->SetVisibility(1, 0);
                (void)preview->InvalidateTotal(0);
            }
        }
    }
    if (auto* name = dynamic_cast<CTxWidget*>(tile->FindByID(uint32_t(kNameID))))
    {
        (void)name->SetText(file ? file->FileName() : gCString(), 1, 0);
        // Runs after SetText, since the fit depends on the text; a tile 100 wide leaves 94 for the
        // name.
        CQK3CustomPickerPane::FitLabelDownTo(name, long(tile->Width()) - 6, kLeastNameHeight);
    }
    return tile;
}

void CCanvasPresetTile::Tint(CWidget* tile, bool chosen, CPixel interfaceColour, long redraw)
{
    // A null tile, or one of another widget type, fails the cast and is left alone.
    if (auto* ground = dynamic_cast<CCoWidget*>(tile))
        (void)ground->SetClientColour(chosen ? CQK3ResourcePane::ChosenTint(interfaceColour) : CPixel(0xFFFFFFFFu),
                                      redraw);
}
