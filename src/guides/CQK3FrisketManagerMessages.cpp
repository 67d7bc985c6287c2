// The stencil manager's messages: the requests that change one stencil or
// all of them (each protected for the undo log first, its areas refreshed and
// the change recorded into a script being recorded), the lookups, removal,
// the view's changes and the window's new size.
#include <algorithm>
#include <cmath>
#include <vector>

#include "CBackdrop.h"
#include "CCanvas.h"
#include "CFrisketWidget.h"
#include "CImNav16.h"
#include "CImage16.h"
#include "CQK3FrisketManager.h"
#include "CVTLBackboneFace.h"
#include "CScriptManagerFace.h"
#include "FrisketManagerSupport.h"
#include "CQK3ResourceCollection.h"
#include "CRegion.h"
#include "SDocResize.h"
#include "gCStream.h"

using frisket::AddressOf;
using frisket::At;

namespace
{

// Routes each message by its id, with the flag telling a change from a query for most of them. A
// change looks up the stencil by address, merges pending paint, protects the old state, notes the
// old areas, alters the stencil, and then rebuilds the mask and edge map over old and new areas.
// That order matters, since the old state cannot be read once the stencil has changed. Removal,
// view changes and window resizing walk the manager's list of stencils themselves.
bool Masks(long mode)
{
    return mode == 0 || mode == 1;
}

// Only the mode counts here, not visibility, so a hidden stencil's area still gets rebuilt and
// thereby cleared.
bool Guides(long mode)
{
    return mode == 1 || mode == 2;
}
} // namespace

// Turns an address from a message into a stencil only if it is in the list. The address is
// compared and never dereferenced, so one that belongs to no listed stencil yields null.
CFrisketWidget* CQK3FrisketManager::Listed(const void* address) const
{
    if (!address)
        return nullptr;
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
    {
        CFrisketWidget* stencil = m_aFriskets[i];
        // A message may carry either the widget's address or that of its CFrisketWidgetFace base,
        // and the two can differ within one object.
        if (stencil && (address == static_cast<const void*>(stencil) ||
                        address == static_cast<const void*>(static_cast<CFrisketWidgetFace*>(stencil))))
            return stencil;
    }
    return nullptr;
}

void CQK3FrisketManager::Discard(CFrisketWidget* stencil)
{
    if (!stencil)
        return;
    // A stencil with a parent goes through DeleteMe; one that was never attached is deleted
    // directly.
    if (stencil->Parent())
        (void)stencil->DeleteMe(0);
    else
        delete stencil;
}

void CQK3FrisketManager::RedrawCanvasWidget()
{
    if (m_pCanvas && m_pCanvas->m_pCanvasWidget)
        (void)m_pCanvas->m_pCanvasWidget->PassRedraw();
}

void CQK3FrisketManager::Protect(CFrisketWidget* stencil)
{
    (void)SetBackboneData(kMsgProtectStencils, this,
                          AddressOf(stencil ? static_cast<CFrisketWidgetFace*>(stencil) : nullptr)); // the change goes on
}

// Must be called after the change: the new areas are read from the stencil here, while the caller
// has to have noted the old ones beforehand. The mode picks which maps are rebuilt.
long CQK3FrisketManager::Refresh(CFrisketWidget* stencil, const gCRect& oldArea, const gCRect& oldRect, long mode)
{
    long result = 0;
    if (Masks(mode))
        result = MaskArea(stencil->ClientAreaInCanvas(), oldArea);
    // The edge map is rebuilt even when the mask failed, and the earlier error is kept.
    if (Guides(mode))
        if (long r = OutlineArea(WidgetRectInView(stencil), oldRect); r && !result)
            result = r;
    return result;
}

long CQK3FrisketManager::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case kMsgNewDocument:
        // The stencil numbering starts over with each new document.
        CFrisketWidget::m_nFrisketIDSeed = 0;
        return 0;
    case kMsgCanvas:
        m_pCanvas = At<CCanvas>(value);
        return 0;
    case kMsgWindowResized:
        return WindowResized();
    case kMsgCursorQuery:
        // The first stencil that answers with something other than 0 ends the search, and its
        // answer is returned.
        for (long i = 0; i < m_aFriskets.GetSize(); ++i)
            if (long r = m_aFriskets[i]->ProcessData(id, data, value, flag))
                return r;
        return 0;
    case kMsgResolution:
    case kMsgUnits:
        if (flag)
            for (long i = 0; i < m_aFriskets.GetSize(); ++i)
                (void)m_aFriskets[i]->ProcessData(id, data, value, flag); // each rebuilds on its own
        return 0;
    case kMsgMergeNow:
    case kMsgMergePending:
        return MergeCurrentAndTempLayer();
    case kMsgCreateStencil:
        if (flag)
            (void)CreateFrisket(nullptr, long(value), value ? 1 : 0, -1, -1, gCString()); // none: nothing made
        return 0;
    case kMsgViewChange:
        return flag ? ViewChange(value) : 0;
    case kMsgRemove:
        return flag ? RemoveStencils(value ? Listed(At<void>(value)) : nullptr) : 0;
    case kMsgRemoveAllQuietly:
        if (flag)
            RemoveAllQuietly();
        return 0;
    case kMsgDocResize:
        // The pointer is taken from the value first, then both it and the flag are checked, so a
        // query or an empty value does nothing.
        if (const SDocResize* resize = At<SDocResize>(value); flag && resize)
            return AdjustFrisketsForDocResize(*resize);
        return 0;
    case kMsgFromLayer:
        if (auto* record = At<SFrisketFromLayer>(value); flag && record)
            return CreateFrisketFromLayer(*record);
        return 0;
    case kMsgRemask:
        if (!flag)
            return 0;
        // A value addresses one stencil, and an address not in the list is ignored; zero remasks
        // them all and stops at the first error.
        if (value)
        {
            CFrisketWidget* stencil = Listed(At<void>(value));
            return stencil ? RemaskFrisket(stencil) : 0;
        }
        for (long i = 0; i < m_aFriskets.GetSize(); ++i)
            if (long r = RemaskFrisket(m_aFriskets[i]))
                return r;
        return 0;
    case kMsgLoadBlock:
        if (flag && data)
            return LoadFrisketFromProjectFile(static_cast<gCStream*>(const_cast<void*>(data)), value);
        return 0;
    case kMsgWritePersistent:
        if (gCStream* stream = At<gCStream>(value); stream && m_pCollection)
            (void)m_pCollection->WritePersistencyData(stream); // the other records still get written
        return 0;
    case kMsgPopupChoice:
    {
        // The list's number travels in the data pointer itself, which is therefore never
        // dereferenced. Besides the main list, a number is ours when it is 100 more than a
        // category's UID, so 107 stands for category 7.
        const long list = long(reinterpret_cast<intptr_t>(data));
        const bool ours = list == kPopupListID ||
                          (m_pPopupList && m_pCollection && m_pCollection->CategoryByUID(list - 100));
        return ours ? HandlePopupSelection(list, long(value)) : 0;
    }
    case kMsgCount:
        // The count and the two lookups below answer only when the flag is 0, writing through the
        // caller's pointer.
        if (auto* count = At<int32_t>(value); !flag && count)
            *count = int32_t(m_aFriskets.GetSize());
        return 0;
    case kMsgAtIndex:
        if (auto* request = At<SFrisketAtIndex>(value); !flag && request)
        {
            // The result is written even when no stencil is found, so the caller gets null and not
            // an old pointer.
            CFrisketWidget* stencil = FrisketAt(request->m_nIndex);
            request->m_pWidget = stencil;
        }
        return 0;
    case kMsgByUniqueID:
        if (auto* request = At<SFrisketById>(value); !flag && request)
        {
            CFrisketWidget* stencil = GetFrisketByUniqueID(request->m_nID);
            request->m_pWidget = stencil;
        }
        return 0;
    default:
        break;
    }
    // The range test relies on the ids from kMsgRotation to kMsgResetScale staying together; an id
    // inserted between them would be routed here too.
    if (id == kMsgMode || id == kMsgFlipX || id == kMsgFlipY || id == kMsgInvert || id == kMsgResetPin ||
        (id >= kMsgRotation && id <= kMsgResetScale))
        return flag ? SetRequest(id, data, value) : GetRequest(id, value);
    return 0;
}

// Fills in the caller's request and returns 0 in any case. For a stencil that is not listed, the
// request's value stays as the caller set it.
long CQK3FrisketManager::GetRequest(uint32_t id, int64_t value)
{
    if (!value)
        return 0;
    // The id decides how the value is cast: rotation, scale and aspect use the request with a
    // float, the others the one with an integer.
    if (id >= kMsgRotation && id <= kMsgAspect)
    {
        auto* request = At<SRealRequest>(value);
        const CFrisketWidget* stencil = Listed(request->m_pStencil);
        if (stencil)
            request->m_rValue = id == kMsgRotation ? stencil->Rotation()
                                : id == kMsgScale  ? stencil->Scale()
                                                   : stencil->Aspect();
        return 0;
    }
    auto* request = At<SRequest>(value);
    const CFrisketWidget* stencil = Listed(request->m_pStencil);
    if (!stencil)
        return 0;
    switch (id)
    {
    case kMsgMode:
        request->m_nValue = int32_t(stencil->Mode());
        break;
    case kMsgFlipX:
        request->m_nValue = int32_t(stencil->FlipX());
        break;
    case kMsgFlipY:
        request->m_nValue = int32_t(stencil->FlipY());
        break;
    case kMsgInvert:
        request->m_nValue = int32_t(stencil->Invert());
        break;
    default:
        break;
    }
    return 0;
}

long CQK3FrisketManager::SetRequest(uint32_t id, const void*, int64_t value)
{
    // Here the value is the stencil's address itself, not a request, so this id must be handled
    // before the casts below.
    if (id == kMsgResetPin)
    {
        CFrisketWidget* stencil = Listed(At<void>(value));
        if (!stencil)
            return 0;
        // Only a pin that is really offset is protected and recorded; BoostPin runs either way.
        if (stencil->PinOffset().x != 0.0f || stencil->PinOffset().y != 0.0f)
        {
            Protect(stencil);
            (void)stencil->SetPin(gCRPoint(0.0f, 0.0f), 1);
            (void)stencil->ScriptXForm();
        }
        stencil->BoostPin();
        return 0;
    }
    if (!value)
        return 0;
    // These requests always name one stencil; unlike the group below, a null address does not mean
    // all of them.
    if (id >= kMsgRotation && id <= kMsgResetScale)
    {
        const auto* request = At<SRealRequest>(value);
        CFrisketWidget* stencil = Listed(request->m_pStencil);
        return stencil ? ChangeReal(id, stencil, request->m_rValue) : 0;
    }

    // Mode, mirroring and inversion address one stencil or all of them.
    const auto* request = At<SRequest>(value);
    // The targets are gathered first so that an address not in the list leaves the group empty and
    // returns early, instead of being taken for a request to all.
    std::vector<CFrisketWidget*> addressed;
    if (request->m_pStencil)
    {
        if (CFrisketWidget* stencil = Listed(request->m_pStencil))
            addressed.push_back(stencil);
    }
    else
        for (long i = 0; i < m_aFriskets.GetSize(); ++i)
            addressed.push_back(m_aFriskets[i]);
    if (addressed.empty())
        return 0;
    (void)MergeCurrentAndTempLayer(); // pending paint keeps the mask it was painted under
    // One call before the loop protects the old state; null is passed when the request addresses
    // all stencils.
    Protect(request->m_pStencil ? addressed.front() : nullptr);
    const long wanted = request->m_nValue;
    long result = 0;
    for (CFrisketWidget* stencil : addressed)
    {
        // Both rectangles and the mode are noted before the change because Refresh needs what the
        // stencil covered until now.
        const gCRect oldArea = stencil->ClientAreaInCanvas();
        const gCRect oldRect = WidgetRectInView(stencil);
        const long oldMode = stencil->Mode();
        long r = 0;
        switch (id)
        {
        // A change from 0 to 2 must clear the mask and fill the edge map. Passing 1 to Refresh
        // does both, since mode 1 satisfies Masks and Guides alike.
        case kMsgMode:
            if (stencil->Mode() == wanted)
                continue;
            (void)stencil->SetMode(wanted, 1);
            // Both what the stencil did and what it does now change.
            r = Refresh(stencil, oldArea, oldRect, 1);
            break;
        case kMsgFlipX:
        case kMsgFlipY:
            // Any value other than 0 counts as 1, so a request of 5 on a stencil already mirrored
            // changes nothing and skips both refresh and script.
            if ((id == kMsgFlipX ? stencil->FlipX() : stencil->FlipY()) == (wanted ? 1 : 0))
                continue;
            (void)(id == kMsgFlipX ? stencil->SetFlipX(wanted ? 1 : 0, 1) : stencil->SetFlipY(wanted ? 1 : 0, 1));
            r = Refresh(stencil, oldArea, oldRect, oldMode);
            break;
        // There is no test for an unchanged value here, so the stencil is always remasked. Its
        // current area serves as both old and new.
        case kMsgInvert:
            (void)stencil->SetInvert(wanted ? 1 : 0, 1);
            r = RemaskFrisket(stencil);
            break;
        default:
            continue;
        }
        // One stencil's failure does not stop the others; the first error is returned at the end.
        if (r && !result)
            result = r;
        (void)stencil->ScriptXForm();
    }
    return result;
}

// Brings the value into range, then compares it with the current one, so a request that ends up at
// the same value leaves pixels and undo log alone. The script line is still written in that case.
long CQK3FrisketManager::ChangeReal(uint32_t id, CFrisketWidget* stencil, float value)
{
    bool same = false;
    switch (id)
    {
    case kMsgRotation:
        // NaN and infinity are dropped without an error; NaN would otherwise pass through the
        // arithmetic and the clamps unchanged.
        if (!std::isfinite(value))
            return 0;
        // Rotation is kept as a fraction of a full turn: 1.25 becomes 0.25, and -0.25 becomes 0.75
        // once 1 is added.
        value = value - std::trunc(value);
        if (value < 0.0f)
            value += 1.0f;
        same = value == stencil->Rotation();
        break;
    case kMsgScale:
        if (!std::isfinite(value))
            return 0;
        // Comparing after the clamp means that a request for 250 on a stencil already at 100
        // counts as no change.
        value = std::clamp(value, 0.005f, 100.0f);
        same = value == stencil->Scale();
        break;
    case kMsgAspect:
        if (!std::isfinite(value))
            return 0;
        value = std::clamp(value, 0.1f, 10.0f);
        same = value == stencil->Aspect();
        break;
    // This is the scale reset: the value passed in is ignored, and it counts as unchanged only if
    // both scale and aspect are already 1.
    default:
        same = stencil->Scale() == 1.0f && stencil->Aspect() == 1.0f;
        break;
    }
    long result = 0;
    if (!same)
    {
        (void)MergeCurrentAndTempLayer(); // pending paint keeps the mask it was painted under
        Protect(stencil);
        // These must be read after Protect but before the setter, while the stencil still covers
        // its old place.
        const gCRect oldArea = stencil->ClientAreaInCanvas();
        const gCRect oldRect = WidgetRectInView(stencil);
        switch (id)
        {
        case kMsgRotation:
            (void)stencil->SetRotation(value, 1, 1);
            break;
        case kMsgScale:
            (void)stencil->SetScale(value, 1, 1);
            break;
        case kMsgAspect:
            (void)stencil->SetAspect(value, 1);
            break;
        default:
            (void)stencil->SetAspect(1.0f, 0);
            (void)stencil->SetScale(1.0f, 1, 1);
            break;
        }
        // None of these setters is asked to change the mode, so the current one also tells which
        // maps the stencil was in before.
        result = Refresh(stencil, oldArea, oldRect, stencil->Mode());
        RedrawCanvasWidget();
    }
    (void)stencil->ScriptXForm();
    return result;
}

// Removes one stencil, or all of them when given null. The redraw and the notice to the interface
// follow even if the list was empty.
long CQK3FrisketManager::RemoveStencils(CFrisketWidget* stencil)
{
    // The id is read now because the stencil may no longer exist after DeleteMe; 0 in the final
    // notice stands for all.
    const uint32_t id = stencil ? stencil->UniqueID() : 0;
    bool removed = false;
    if (m_aFriskets.GetSize() > 0)
    {
        (void)MergeCurrentAndTempLayer(); // pending paint keeps the mask it was painted under
        (void)SetBackboneData(kMsgProtectRemoved, this,
                              AddressOf(stencil ? static_cast<CFrisketWidgetFace*>(stencil) : nullptr)); // goes on
        if (stencil)
        {
            (void)stencil->DeleteMe(0);
            RecordStencilDeleted(id);
            removed = true;
        }
        else
            while (m_aFriskets.GetSize() > 0)
            {
                CFrisketWidget* last = m_aFriskets[m_aFriskets.GetSize() - 1];
                const uint32_t lastID = last->UniqueID();
                // The size before the deletion shows whether DeleteMe took the stencil off the
                // list. Without the removal below, one that stayed would keep this loop running
                // forever.
                const long before = m_aFriskets.GetSize();
                (void)last->DeleteMe(0);
                if (m_aFriskets.GetSize() == before)
                    m_aFriskets.RemoveAt(before - 1, 1); // a stencil without a parent is dropped all the same
                RecordStencilDeleted(lastID);
                removed = true;
            }
    }
    // The document counts as modified only if a stencil really went.
    if (removed)
        (void)SetBackboneData(kMsgDocumentModified, this, 0);
    RedrawCanvasWidget();
    (void)SetUIData(kMsgRemoved, this, int64_t(id));
    return 0;
}

// Writes a line only while a script is being recorded; during playback, or without a script
// manager, it does nothing.
void CQK3FrisketManager::RecordStencilDeleted(uint32_t id)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (script && script->State() == CScriptManagerFace::kRecording)
        (void)script->ScriptRemoveFrisket(id); // a lost line does not bring the stencil back
}

// Empties the list without the undo protection, script lines, modified mark, redraw or notice that
// RemoveStencils adds.
void CQK3FrisketManager::RemoveAllQuietly()
{
    while (m_aFriskets.GetSize() > 0)
    {
        CFrisketWidget* last = m_aFriskets[m_aFriskets.GetSize() - 1];
        // As in RemoveStencils, the size check guarantees that each round shortens the list and
        // the loop ends.
        const long before = m_aFriskets.GetSize();
        (void)last->DeleteMe(0);
        if (m_aFriskets.GetSize() == before)
            m_aFriskets.RemoveAt(before - 1, 1);
    }
}

// Brings the stencils back when the value is 1 and hides them for any other value. The interface
// is told before they are hidden for 0, and after they are shown again for 1.
long CQK3FrisketManager::ViewChange(int64_t value)
{
    if (value == 0)
        (void)SetUIData(kMsgViewChangeNotice, this, 0);
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
    {
        CFrisketWidget* stencil = m_aFriskets[i];
        // Taken before the contents are rebuilt, because the rebuild can change the stencil's
        // rectangle and the old one still has to be cleared from the edge map.
        const gCRect oldRect = WidgetRectInView(stencil);
        if (value != 1)
        {
            // Visibility is saved only on the first hiding. If two hidings came in a row, the
            // second would save the already hidden state, and the stencil would not return
            // afterwards.
            if (!m_fHiddenForView)
                stencil->SetVisibleOnLoad(stencil->Visible());
            (void)stencil->CWidget::SetVisibility(0, 0);
            if (CWidget* pin = stencil->PinWidget())
                (void)pin->SetVisibility(0, 0);
        }
        else
        {
            (void)stencil->RebuildContents(0);
            // Only stencils that were visible before the hiding are shown again; one the user had
            // hidden stays hidden.
            if (stencil->VisibleOnLoad())
            {
                (void)stencil->CWidget::SetVisibility(1, 0);
                if (CWidget* pin = stencil->PinWidget())
                    (void)pin->SetVisibility(1, 0);
            }
            stencil->SetVisibleOnLoad(1);
        }
        // The edge map is in view pixels, so it has to follow the view; a stencil just hidden is
        // erased from it by the same call.
        if (Guides(stencil->Mode()))
            (void)OutlineArea(WidgetRectInView(stencil), oldRect); // the edge map follows the next change
    }
    // Set only after the loop, since each stencil in it must still see the state from before this
    // change.
    m_fHiddenForView = value != 1 ? 1 : 0;
    if (value == 1)
        (void)SetUIData(kMsgViewChangeNotice, this, 1);
    RedrawCanvasWidget();
    return 0;
}

// Rebuilds every stencil for the new window size, then redoes both maps. Without a canvas mask
// that has pixels it does nothing at all.
long CQK3FrisketManager::WindowResized()
{
    if (!m_pCanvas || !m_pCanvas->m_pSelectionMask || !m_pCanvas->m_pSelectionMask->HasPixels())
        return 0;
    CImage16* mask = m_pCanvas->m_pSelectionMask.get();
    // If neither flag is set, the pass over all the pixels is skipped. Otherwise the stencil byte
    // is cleared everywhere, not just under the stencils' present areas, and the high byte is
    // kept.
    if (m_pCanvas->m_fStencilMask || m_pCanvas->m_fHasSelectionMask)
    {
        CImNav16 nav(mask, nullptr);
        if (!nav.m_pPixels)
            return 5;
        for (int32_t y = 0; y < nav.m_nHeight; ++y)
        {
            uint16_t* row = nav.Row(y);
            for (int32_t x = 0; x < nav.m_nWidth; ++x)
                row[x] &= 0xFF00u;
        }
    }
    // Regions gather the areas so that places where stencils overlap are rebuilt once, not once
    // for each stencil.
    CRegion masking, guiding;
    for (long i = 0; i < m_aFriskets.GetSize(); ++i)
    {
        // Hidden stencils are rebuilt too, so they fit when shown again; the rebuild must precede
        // reading the areas, which depend on it.
        CFrisketWidget* stencil = m_aFriskets[i];
        (void)stencil->RebuildContents(0);
        if (!stencil->Visible())
            continue;
        if (Masks(stencil->Mode()))
            if (long r = masking.AddRect(stencil->ClientAreaInCanvas()))
                return r;
        if (Guides(stencil->Mode()))
            if (long r = guiding.AddRect(WidgetRectInView(stencil)))
                return r;
    }
    gCArray<gCRect> rects;
    if (long r = guiding.GetRects(rects))
        return r;
    // Passing a rectangle as both old and new makes OutlineArea clear and refill exactly that
    // area.
    for (long i = 0; i < rects.GetSize(); ++i)
        if (long r = OutlineArea(rects[i], rects[i]))
            return r;
    // The array is used again for the masking areas, so the guiding ones are removed first.
    rects.RemoveAll();
    if (long r = masking.GetRects(rects))
        return r;
    // By now every stencil is rebuilt, so each call can lay in whichever masking stencils reach
    // its rectangle, not just the one that contributed it.
    for (long i = 0; i < rects.GetSize(); ++i)
        if (long r = MaskArea(rects[i], rects[i]))
            return r;
    return 0;
}
