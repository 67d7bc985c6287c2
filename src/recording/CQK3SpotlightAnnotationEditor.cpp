#include "CQK3SpotlightAnnotationEditor.h"

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CCanvasHighlightOverlayManager.h"
#include "CQK2Button.h"
#include "CQK2Control.h"
#include "CQK3PushButton.h"
#include "CScriptManager.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "RecordingSupport.h"

namespace
{
CCanvasFace* SpotlightCanvas()
{
    CScriptManager* manager = recording::ScriptManager();
    if (!manager)
        return nullptr;
    CCanvasFace* canvas = nullptr;
    (void)manager->GetBackboneData(msgGetCanvas, static_cast<gCCmdTarget*>(manager),
                                   int64_t(reinterpret_cast<intptr_t>(&canvas))); // none stays null
    return canvas;
}

} // namespace

CQK3SpotlightAnnotationEditor::CQK3SpotlightAnnotationEditor() = default;

long CQK3SpotlightAnnotationEditor::RootKey(void* context, CWidget* widget, CWidget*& handled, uint32_t key)
{
    auto* editor = static_cast<CQK3SpotlightAnnotationEditor*>(context);
    // A key answer other than 0 is a failure the window reports: the keys
    // the editor takes are claimed instead, and every other key goes on to
    // the window as if the editor were not there.
    switch (key)
    {
    case 3:
    case 13:
        handled = widget;
        editor->HideEditor(1);
        return 0;
    case 27:
        handled = widget;
        editor->HideEditor(0);
        return 0;
    default:
        return 0;
    }
}

CQK3SpotlightAnnotationEditor::~CQK3SpotlightAnnotationEditor()
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        delete m_aControls[k];
    m_aControls.RemoveAll();
    // A widget deleted while a child leaves its parent's list itself.
    delete m_pRoot;
}

long CQK3SpotlightAnnotationEditor::SetupRoot(gCCmdTarget*, CWidget* parent, int64_t)
{
    if (!parent)
        if (CWindowBase* window = CWindowBase::AppWindow())
            parent = dynamic_cast<CWidget*>(window->GetBackdrop());
    if (!parent)
        return 0;
    m_pRoot = CWidget::CreateFromRes(kRootID, nullptr, nullptr);
    if (!m_pRoot)
        return 24;
    (void)m_pRoot->SetVisibility(0, 0);
    (void)parent->AddChild(m_pRoot, 0);
    (void)m_pRoot->SetKeyDown(&RootKey, this);
    struct SControl
    {
        int32_t m_nID;
        uint32_t m_nText;
    };
    for (const SControl& c : {SControl{kHandleID, 0}, SControl{kGripID, 0}, SControl{kAcceptID, kAcceptText},
                              SControl{kCancelID, kCancelText}, SControl{kColourID, kColourText}})
    {
        CWidget* widget = m_pRoot->FindByID(uint32_t(c.m_nID));
        if (!widget)
            continue;
        CQK2Control* control = c.m_nText ? static_cast<CQK2Control*>(new CQK3PushButton) : new CQK2Button;
        if (control->SetupRoot(widget, this, c.m_nText, c.m_nID) || m_aControls.Add(control))
            delete control;
    }
    return 0;
}

long CQK3SpotlightAnnotationEditor::ShowEditor(const void* spotlight)
{
    CCanvasFace* canvas = SpotlightCanvas();
    if (!canvas)
        return 6;
    if (!spotlight)
        return 24;
    m_Data = *static_cast<const CQK3SpotlightData*>(spotlight);
    m_rCentreX = m_Data.m_rCentreX;
    m_rCentreY = m_Data.m_rCentreY;
    m_rRadius = m_Data.m_rRadius;
    m_pxColour = m_Data.m_pxColour;
    if (m_Data.m_fNew)
    {
        // A new highlight starts in the middle of the view.
        const gCRect view = canvas->CanvasWidgetRect();
        gCRPoint centre(float(view.left + view.right) / 2.0f, float(view.top + view.bottom) / 2.0f);
        canvas->Translate(centre);
        m_rCentreX = centre.x;
        m_rCentreY = centre.y;
        m_rRadius = 100.0f;
    }
    UpdateHighlight(0);
    m_fShown = true;
    if (m_pRoot)
    {
        (void)m_pRoot->SetVisibility(1, 1);
        (void)m_pRoot->SetFocus(1);
    }
    return 0;
}

void CQK3SpotlightAnnotationEditor::UpdateHighlight(long redraw)
{
    CCanvasFace* canvas = SpotlightCanvas();
    auto* viewCanvas = dynamic_cast<CCanvas*>(canvas);
    if (m_pRoot && viewCanvas)
    {
        gCRPoint view(m_rCentreX, m_rCentreY);
        viewCanvas->UnTranslate(view);
        if (CWidget* handle = m_pRoot->FindByID(uint32_t(kHandleID)))
        {
            (void)handle->SetPosition(long(view.x) - handle->Width() / 2, long(view.y) - handle->Height() / 2, 0);
            if (CWidget* grip = m_pRoot->FindByID(uint32_t(kGripID)))
                (void)grip->SetPosition(long(view.x + m_rRadius * canvas->ViewScale()) - grip->Width() / 2,
                                        long(view.y) - grip->Height() / 2, 0);
        }
        if (CWidget* bar = m_pRoot->FindByID(uint32_t(kButtonBarID)))
        {
            const long d = long(m_rRadius * canvas->ViewScale() + 0.5f);
            long y = long(view.y) + d - bar->Height() / 2;
            if (y + bar->Height() > m_pRoot->Height())
                y = long(view.y) - d - bar->Height() / 2;
            (void)bar->SetPosition(long(view.x) - bar->Width() / 2, y, 0);
        }
    }
    if (CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed())
        (void)overlay->DoCanvasHighlight(gCRPoint(m_rCentreX, m_rCentreY), m_rRadius, CPixel(m_pxColour),
                                         redraw); // always 0
}

bool CQK3SpotlightAnnotationEditor::SetRadius(float radius)
{
    if (radius < kMinRadius)
        return false;
    m_rRadius = radius;
    UpdateHighlight(1);
    return true;
}

void CQK3SpotlightAnnotationEditor::ToggleColour()
{
    m_pxColour = m_pxColour == kBlack ? kWhite : kBlack;
    UpdateHighlight(1);
}

void CQK3SpotlightAnnotationEditor::HideEditor(long accept)
{
    if (!m_fShown)
        return;
    m_fShown = false;
    if (m_pRoot)
        (void)m_pRoot->SetVisibility(0, 1);
    CScriptManager* manager = recording::ScriptManager();
    CCanvasHighlightOverlayManager* overlay = CCanvasHighlightOverlayManager::Installed();
    if (accept)
    {
        if (manager)
            (void)manager->Pause(0); // always 0
        if (overlay)
            (void)overlay->ScriptHighlight(); // a failed write is kept by the recorder
        if (manager)
            (void)manager->Pause(1); // always 0
    }
    else if (overlay)
    {
        if (m_Data.m_fNew)
            (void)overlay->DismissCanvasHighlight(); // always 0
        else
            (void)overlay->DoCanvasHighlight(gCRPoint(m_Data.m_rCentreX, m_Data.m_rCentreY), m_Data.m_rRadius,
                                             CPixel(m_Data.m_pxColour), 1); // always 0
    }
    if (manager && m_Data.m_nScriptState != CScriptManager::kStateRecordingPaused)
        (void)manager->Pause(0); // always 0
}

long CQK3SpotlightAnnotationEditor::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    if (id == msgControlClicked)
    {
        const auto* control = static_cast<const CQK2Control*>(data);
        switch (control ? control->ID() : 0)
        {
        case kAcceptID:
            HideEditor(1);
            return 2;
        case kCancelID:
            HideEditor(0);
            return 2;
        case kColourID:
            ToggleColour();
            return 2;
        default:
            return 0;
        }
    }
    if (id == msgAppWindowResized && m_fShown)
    {
        UpdateHighlight(0);
        return 0;
    }
    return gCCmdTarget::ProcessData(id, data, value, flag);
}
