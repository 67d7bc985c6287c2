/*
 * Ties a toolbox object to a layer by unique id and asks the message backbone for the rest when it
 * is needed. LayerIndex turns the id into the layer's present place in the stack, and drawing,
 * activating and writing all start from that answer. Reading goes the other way, from a stored
 * index back to an id.
 */
#include "CQK4ToolboxLayer.h"

#include <cstdint>

#include "CImWidget.h"
#include "CLayerBase.h"
#include "CPreviewUpdate.h"
#include "CProjectInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CTextList.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ToolboxSupport.h"
#include "gCPersistencyUtils.h"
#include "gCRect.h"
#include "gCStream.h"


long CQK4ToolboxLayer::LayerIndex() const
{
    SLayerProp ask;
    ask.m_nUID = m_nLayerUID;
    // The call's result is dropped, so this -1 is what tells the callers that no layer answered to
    // the id.
    ask.m_nValue = -1;
    (void)GetBackboneDataStatic(msgLayerIndexByUID, nullptr, toolbox::At(&ask));
    return long(ask.m_nValue);
}

long CQK4ToolboxLayer::SetupPreviewWidget(CImWidget* preview, gCRect* bounds)
{
    if (!preview)
        return 0;
    (void)preview->SetOpaqueBlit(1);
    CProjectInfo* project = nullptr;
    (void)GetBackboneData(msgGetProjectInfo, this, toolbox::At(&project));
    if (!bounds || !project)
        return 0;
    // The project's size gives the picture its shape, whatever part of it the layer covers.
    const gCRect fitted = gCRect::FitInside(gCRect(0, 0, project->m_nWidth, project->m_nHeight), *bounds);
    return preview->SetSize(fitted.Width(), fitted.Height(), 0);
}

long CQK4ToolboxLayer::RenderUserObject(CImWidget* preview, long redraw)
{
    if (!preview)
        return 0;
    const long index = LayerIndex();
    // Without a layer no preview is requested, yet the redraw below still happens when asked for.
    if (index >= 0)
    {
        CPreviewUpdate update;
        update.m_pImWidget = preview;
        update.m_nLayerIndex = int32_t(index);
        (void)SetBackboneData(msgLayerPreview, this, toolbox::At(&update));
        (void)preview->AlphaChanged(0);
    }
    if (redraw)
        (void)preview->PassRedraw();
    return 0;
}

long CQK4ToolboxLayer::ActivateUserObject()
{
    // Stays -1 when the question goes unanswered, and the test below then sends nothing. With
    // layer 2 active, an index of 5 is sent, while an index of 2 is already right and is not.
    long active = -1;
    (void)GetBackboneData(msgSetActiveLayer, this, toolbox::At(&active));
    long index = LayerIndex();
    if (active >= 0 && index >= 0 && index != active)
        (void)SetBackboneData(msgSetActiveLayer, this, toolbox::At(&index));
    return 0;
}

long CQK4ToolboxLayer::AppendRightClickItems(CTextList* menu, gCArray<long>*, gCArray<long>*)
{
    CQK3UIManagerFace* ui = toolbox::UI();
    CQK3MenuManagerFace* menus = menu && ui ? ui->m_pMenuManager : nullptr;
    CTextList* entries = menus ? menus->MenuList(kLayerMenuList) : nullptr;
    // The layer menu itself as the menu would only grow by its own copy.
    if (!entries || entries == menu)
        return 2;
    const long count = entries->GetCount();
    // The first entry that cannot be added ends the loop with its code; entries added before it
    // stay in the menu.
    for (long k = 0; k < count; ++k)
        if (const long r = menu->Add(entries->GetTextByIndex(k), entries->ID(k)))
            return r;
    return 2;
}

gCString CQK4ToolboxLayer::LocalObjectName()
{
    SLayerProp ask;
    ask.m_nUID = m_nLayerUID;
    // A unique id of 0 would name the layer at index 0: no layer has it.
    if (m_nLayerUID)
        (void)GetBackboneData(msgLayerByUID, this, toolbox::At(&ask));
    if (const CLayerBase* layer = ask.PointerValue<CLayerBase>())
    {
        gCString name = layer->LayerName();
        if (!name.IsEmpty())
            return name;
    }
    return toolbox::TableText(kDefaultNameText);
}

long CQK4ToolboxLayer::LocalMatches(CQK4ToolboxObject* other)
{
    auto* layer = dynamic_cast<CQK4ToolboxLayer*>(other);
    return layer && layer->m_nLayerUID == m_nLayerUID ? 1 : 0;
}

long CQK4ToolboxLayer::LocalWritePersistencyData(gCStream* stream)
{
    const long index = LayerIndex();
    // The record holds 32 bits, so a larger index is refused instead of being cut down to a wrong
    // one.
    if (index < 0 || index > INT32_MAX)
        return 24;
    return gCPersistencyUtils::WritePersistencyData(stream, kTagIndex, int32_t(index));
}

long CQK4ToolboxLayer::LocalParsePersistencyBlock(long tag, int64_t size, gCStream* stream)
{
    if (tag != kTagIndex)
        return 0;
    int32_t index = -1;
    // The size is tested first, so a record too short for the number is refused before anything is
    // read from the stream.
    if (size < 4 || stream->ReadInt32(index) || index < 0)
        return 24;
    SLayerProp ask;
    ask.m_nLayer = index;
    ask.m_nUID = 0;
    // The id was cleared beforehand, so a call that succeeds without filling it in also counts as
    // no layer. The member changes after all tests have passed, so a failed read keeps the old id.
    if (GetBackboneDataStatic(msgLayerUIDAtIndex, nullptr, toolbox::At(&ask)) || !ask.m_nUID)
        return 24;
    m_nLayerUID = ask.m_nUID;
    return 0;
}
