// The new-painting pane's paper preview and tracing image.
#include <memory>
#include <new>

#include "CAppBase.h"
#include "CCanvasInfo.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CLayer.h"
#include "CLayerManager.h"
#include "CProxyCanvas.h"
#include "CQK3CanvasPreset.h"
#include "CQK3NewFile.h"
#include "CQK4XYMeasureFace.h"
#include "CStretcher.h"
#include "gCFRef.h"
#include "gCImageIO.h"
#include "gCRPoint.h"
#include "gCStringTable.h"

namespace newfiletracing
{
gCString AppString(uint32_t id)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

void ShowFailure(long code, uint32_t text)
{
    if (CAppBase* app = CAppBase::m_pApp)
        (void)app->ShowErrorMessage(code, AppString(text));
}

// The image widget's own picture at the widget's size, made when it has
// none of that size; null when it cannot be.
CImage* PictureOf(CImWidget* widget)
{
    const int32_t w = widget->Width(), h = widget->Height();
    if (w <= 0 || h <= 0)
        return nullptr;
    CImage* picture = widget->Image();
    if (picture && picture->GetWidth() == w && picture->GetHeight() == h && picture->HasPixels())
        return picture;
    auto made = std::make_unique<CImage>(w, h);
    if (!made->HasPixels() || widget->SetImage(made.get(), 0, 0))
        return nullptr;
    return made.release(); // the widget owns it now
}
} // namespace newfiletracing

long CQK3NewFile::UpdateCanvasProxy(long redraw)
{
    auto* preview =
        m_pRoot ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kPaperPreviewID))) : nullptr;
    if (!preview || !m_pPreviewCanvas || !m_pCanvasPreset)
        return 0;
    CCanvasInfo paper = m_pCanvasPreset->AttachedCanvasInfo();
    if (auto* layer = dynamic_cast<CLayer*>(m_pPreviewCanvas->LayerManager()->ActiveLayer()))
        (void)layer->SetFromCanvasInfo(paper); // a paper it cannot take keeps the last one
    (void)m_pPreviewCanvas->HandleCanvasInfoRequest(&paper, 1); // as above
    if (CImage* picture = newfiletracing::PictureOf(preview))
    {
        const gCRPoint start(float(preview->Width() / 2) + kCrayonOffset, 0.0f);
        // No crayon (no backbone to make one): the preview stays blank.
        (void)m_pPreviewCanvas->RenderCrayonProxy(start, picture, CPixel(kCrayonColour));
    }
    (void)preview->InvalidateTotal(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->PassRedraw();
    return 0;
}

long CQK3NewFile::ClearTracingPaper(long redraw)
{
    m_pTracingFile.reset();
    m_nTracingWidth = -1;
    m_nTracingHeight = -1;
    return UpdateTracePreview(nullptr, redraw);
}

long CQK3NewFile::PreloadTracingPaper()
{
    gCFRef chosen;
    const long asked = ChooseTracingFile(chosen);
    if (asked == 2)
        return 0;
    if (asked)
    {
        newfiletracing::ShowFailure(asked, kTracingFailedText);
        return 0;
    }
    // The framework's objects answer null when memory runs out.
    std::unique_ptr<gCFRef> file(new gCFRef(chosen));
    if (!file)
    {
        newfiletracing::ShowFailure(5, kTracingMemoryText);
        return 0;
    }
    CImage image;
    if (long r = gCImageIO::ReadImage(*file, image))
    {
        // The image chosen before, if any, stays: its preview and its size
        // still describe what the painting would get.
        newfiletracing::ShowFailure(r, kTracingFailedText);
        return 0;
    }
    m_pTracingFile = std::move(file);
    m_nTracingWidth = image.GetWidth();
    m_nTracingHeight = image.GetHeight();
    return UpdateTracePreview(&image, 1);
}

long CQK3NewFile::UpdateTracePreview(CImage* image, long redraw)
{
    auto* preview = m_pRoot
                        ? dynamic_cast<CImWidget*>(m_pRoot->FindByID(uint32_t(kTracingPreviewID)))
                        : nullptr;
    if (!preview)
        return 0;
    if (CImage* picture = newfiletracing::PictureOf(preview))
    {
        CImNav(picture).Fill(CPixel(kTracingGround));
        if (image && image->HasPixels())
        {
            const gCRect place =
                gCRect::FitInside(gCRect(0, 0, image->GetWidth(), image->GetHeight()),
                                  gCRect(0, 0, picture->GetWidth(), picture->GetHeight()));
            CImNav to(picture, &place);
            CImNav from(image);
            if (to.IsLocked() && from.IsLocked())
                (void)CStretcher::StretchBlit(&to, &from, 1); // a preview that fails stays plain
        }
    }
    if (CQK4XYMeasureFace* measure = Measure())
        (void)measure->SetTraceButtonActive(image ? 1 : 0, redraw);
    (void)preview->InvalidateTotal(0);
    if (CWidget* note = m_pRoot->FindByID(uint32_t(kNoTracingNoteID)))
        (void)note->SetVisibility(image ? 0 : 1, 0);
    if (redraw)
        (void)m_pRoot->PassRedraw();
    return 0;
}
