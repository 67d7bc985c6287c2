/*
 * Carries replayed guide, selection, reference and import commands over to the live objects they
 * act on. The targets are looked up at the moment of the call, through the backbone, the interface
 * or the application window, and narrowed with dynamic_cast, so no pointer to them is kept here. A
 * selection, reference or import command whose target is missing answers 0, while loading a
 * stencil without its manager answers 6. The small text helpers at the front find a field's value
 * and the data block behind it.
 */
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>

#include "CFrisketWidget.h"
#include "CQK2Reference.h"
#include "CQK3FrisketManager.h"
#include "CQK3ReferencePanelFace.h"
#include "CQK3UIManager.h"
#include "CSelectionTool.h"
#include "CSelectionUtils.h"
#include "CVTLBackdrop.h"
#include "CWindowBase.h"
#include "MessageIds.h"
#include "ScriptText.h"
#include "gCImageIO.h"

// What the replay of guide, selection and layer commands shares, and the
// application's objects those commands land on.

long CScriptManager::ReplayField(const gCString& text, const char16_t* keyword)
{
    // The result is the position just after the keyword, where its value starts: "Mode:" in "Mode:
    // 2" gives 5. The first match counts, and -1 means the field is absent.
    const gCString key(keyword);
    const long at = text.Find(key);
    return at < 0 ? -1 : at + key.GetLength();
}

float CScriptManager::ClampReplayReal(float value, float low, float high)
{
    // A NaN would pass through std::clamp, so it is made 0 first. That 0 is clamped as well: with
    // a range of 1 to 10 it ends as 1.
    return std::clamp(std::isnan(value) ? 0.0f : value, low, high);
}

bool CScriptManager::ReplayBlockOpens(const gCString& text, long position)
{
    gCString rest = text.GetClipLeft(position);
    rest.TrimLeft(ScriptText::Blanks());
    return !rest.IsEmpty() && rest[0] == u'{';
}

long CScriptManager::OpenReplayDataBlock(const gCString& text, long position, const gCString& name)
{
    // Without a "{" the answer is 6 and no block is opened.
    return ReplayBlockOpens(text, position) ? OpenBinaryBlock(name) : 6;
}

long CScriptManager::CheckReplayImageSize(gCStream& stream)
{
    int32_t width = 0, height = 0;
    const long r = gCImageIO::GetImageSize(stream, width, height);
    if (r == 16)
        return 0; // told only by decoding, whose own limits then hold
    if (r)
        return r;
    // One side over the limit is enough for 17; a side exactly at the limit passes.
    return width > kMaxReplayImageSide || height > kMaxReplayImageSide ? 17 : 0;
}

gCString CScriptManager::ReplayScriptFolder() const
{
    const gCFRef* ref = m_FileState.m_pScriptFileRef.get();
    // Without a script file there is no folder, and the answer is an empty string.
    if (!ref)
        return gCString();
    return ref->Path();
}

CFrisketWidgetFace* CScriptManager::ReplayFrisketByID(uint32_t id)
{
    SFrisketById request;
    request.m_nID = id;
    (void)GetUIData(msgFrisketById, nullptr, AsValue(&request)); // unanswered: none
    return request.m_pWidget;
}

CQK3ReferencePanelFace* CScriptManager::ReplayReferenceAt(long index)
{
    // A negative index is turned away before the interface is asked.
    if (index < 0)
        return nullptr;
    SReferenceAtIndex request;
    request.m_nIndex = int32_t(index);
    (void)GetUIData(msgReferenceAtIndex, nullptr, AsValue(&request)); // unanswered: none
    return request.m_pPanel;
}

long CScriptManager::ReplayLoadFrisket(const SPendingFrisket& f, gCStream* stream)
{
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    auto* stencils = ui ? dynamic_cast<CQK3FrisketManager*>(ui->FrisketManager()) : nullptr;
    if (!stencils)
        return 6;
    return stencils->ProcessScriptLoadedFrisket(f.m_nUniqueID, f.m_nType, f.m_nMode, f.m_ptOrigin, f.m_rScale,
                                                f.m_rRotation, f.m_ptPin, stream);
}

void CScriptManager::ReplayShowFrisket(CFrisketWidgetFace* stencil, long show)
{
    // A null stencil, or one of another class, fails the cast and nothing happens.
    if (auto* widget = dynamic_cast<CFrisketWidget*>(stencil))
        (void)widget->SetShow(show, 1, 1); // a redraw that fails shows at the next
}

void CScriptManager::ReplayFrisketXForm(CFrisketWidgetFace* stencil, const SFrisketPlacement& p)
{
    if (auto* widget = dynamic_cast<CFrisketWidget*>(stencil))
        (void)widget->UpdateFromScript(p.m_nMode, p.m_ptOrigin, p.m_rScale, p.m_rRotation, p.m_rAspect, p.m_fFlipX,
                                       p.m_fFlipY, p.m_fInvert, p.m_rRulerLength, p.m_nUnit01, p.m_nUnit23,
                                       p.m_ptPin); // refused values leave the stencil as it was
}

long CScriptManager::ReplayEdgeMapSize(long width, long height)
{
    CWindowBase* window = CWindowBase::AppWindow();
    auto* backdrop = window ? dynamic_cast<CVTLBackdrop*>(window->GetBackdrop()) : nullptr;
    return backdrop ? backdrop->ProcessScriptSetEdgeMapSize(width, height, 0) : 0;
}

// Ends what ReplayEdgeMapSize began: it asks for the backdrop's own width and height, with 1 as
// the last argument where the replay passes 0.
void CScriptManager::RestoreEdgeMapSize()
{
    CWindowBase* window = CWindowBase::AppWindow();
    auto* backdrop = window ? dynamic_cast<CVTLBackdrop*>(window->GetBackdrop()) : nullptr;
    // A map that cannot be remade keeps the size it had: larger is still
    // whole for the window.
    if (backdrop)
        (void)backdrop->ProcessScriptSetEdgeMapSize(backdrop->Width(), backdrop->Height(), 1);
}

namespace
{
CSelectionTool* ScriptTargetsSelectionTool(gCCmdTarget& from)
{
    CToolBaseFace::SToolRequest request;
    request.m_nType = CScriptManager::kSelectionToolType;
    // A selection is replayed in a session where the painter has not yet
    // picked the selection tool too: it is made when it is missing.
    request.m_nCreate = 1;
    (void)from.GetBackboneData(msgGetTool, &from, int64_t(reinterpret_cast<intptr_t>(&request))); // none stays
    return dynamic_cast<CSelectionTool*>(request.m_pTool);
}
} // namespace

// This and the other selection commands pass the tool's own code back; without a tool they answer
// 0.
long CScriptManager::ReplaySelectRectangle(gCRPoint* corners, long mode)
{
    CSelectionTool* tool = ScriptTargetsSelectionTool(*this);
    return tool ? tool->ScriptDoSelectionRectangle(corners, mode) : 0;
}

long CScriptManager::ReplaySelectEllipse(const gCRPoint& centre, float longRadius, float shortRadius,
                                         float rotation, long mode)
{
    CSelectionTool* tool = ScriptTargetsSelectionTool(*this);
    return tool ? tool->ScriptDoSelectionEllipse(centre, longRadius, shortRadius, rotation, mode) : 0;
}

long CScriptManager::ReplaySelectPolygon(gCArray<gCRPoint>& points, long mode)
{
    // A receiver of point lists takes the polygon in place of the selection tool, which is then
    // neither looked up nor made.
    if (m_pPointListReceiver)
        return m_pPointListReceiver->SelectPolygon(points, mode);
    CSelectionTool* tool = ScriptTargetsSelectionTool(*this);
    return tool ? tool->ScriptDoSelectionPolygon(points, mode) : 0;
}

long CScriptManager::ReplaySelectWand(const gCRPoint& seed, long mode)
{
    CSelectionTool* tool = ScriptTargetsSelectionTool(*this);
    return tool ? tool->ScriptDoSelectionWand(seed, mode) : 0;
}

void CScriptManager::ReplayPanSelection(CCanvasFace* canvas, const gCRPoint& offset)
{
    // With no window the backdrop stays null and the pan is still asked for.
    CWindowBase* window = CWindowBase::AppWindow();
    auto* backdrop = window ? dynamic_cast<CVTLBackdrop*>(window->GetBackdrop()) : nullptr;
    (void)CSelectionUtils::PanSelection(canvas, backdrop, offset, 0, 1); // a mask that cannot move stays
}

long CScriptManager::ReplayReferenceXForm(CQK3ReferencePanelFace* panel, const gCRPoint& location,
                                          const gCRPoint& size, float zoom, float rotation, const gCRPoint& offset)
{
    auto* reference = dynamic_cast<CQK2Reference*>(panel);
    return reference ? reference->UpdateFromScript(location, size, zoom, rotation, offset) : 0;
}

long CScriptManager::ReplayImportPainting(CImage& image, const gCString& name, float dpi, gCProgress& progress)
{
    // The import needs this class of interface; with none, or another, the image is not handed on
    // and the answer is 0.
    auto* ui = dynamic_cast<CQK3UIManager*>(CQK3UIManagerFace::Current());
    return ui ? ui->DoFileImport(image, name, dpi, progress) : 0;
}
