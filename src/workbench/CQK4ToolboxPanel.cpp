// The toolbox panel's set-up, showing, messages and the pictures of layer,
// stencil and reference items. Blocks and items: CQK4ToolboxPanelList.cpp;
// swatches and the name editor: CQK4ToolboxPanelSwatches.cpp; clicks and
// menus: CQK4ToolboxPanelClicks.cpp.
#include "CQK4ToolboxPanel.h"

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CFrisketWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CProjectInfo.h"
#include "CQK2Button.h"
#include "CQK2Reference.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3SwatchInfo.h"
#include "CQK3TextEdit.h"
#include "CQK3UIManagerFace.h"
#include "CQK4Toolbox.h"
#include "CQK4ToolboxLayer.h"
#include "CQK4ToolboxObject.h"
#include "CTxEdWidget.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ToolboxSupport.h"
#include "gCRect.h"
#include "gCStringTable.h"

// Holds back the backdrop's redrawing for the lifetime of this object, which the callers declare
// as a local at the start of a list change.
CQK4ToolboxPanel::CListOperation::CListOperation(CQK4ToolboxPanel& panel)
{
    // Outside a toolbox load an operation shows its change at once; during
    // one, the list shows once, when the load ends.
    CWidget* root = panel.m_pRoot;
    if (panel.m_fSuspendRedraw && root)
        m_pHeld = root->Backdrop();
    if (m_pHeld)
        m_pHeld->SetRedrawPrevented(1);
}

// Runs after the caller's return expression has been evaluated, so work done in a return statement
// is still covered by the hold.
CQK4ToolboxPanel::CListOperation::~CListOperation()
{
    if (m_pHeld)
        m_pHeld->SetRedrawPrevented(0);
}

CQK4ToolboxPanel::CQK4ToolboxPanel()
{
    // The frame is built first; the contents then name the pane.
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPanelStateID);
    m_fTitleBar = 1;
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
}

CQK4ToolboxPanel::~CQK4ToolboxPanel()
{
    // Passes 0 where PrepareForHide passes 1 to keep the typed name. It comes first, while the
    // editor's control and widget still exist.
    if (m_fEditOpen)
        (void)HideNameEdit(0, 0);
    // The controls go before the widgets they are bound to.
    CQK2Control::DeleteAllIn(m_aItemControls);
    CQK2Control::DeleteAllIn(m_aSwatchControls);
    m_aDetachedControls.clear();
    m_aDetached.clear();
    m_aSpareItems.clear();
    m_pScrollBar.reset();
    m_aBlocks.RemoveAll();
}

// --- What the panel asks of others ---

CQK4Toolbox* CQK4ToolboxPanel::TheToolbox()
{
    // The UI manager's toolbox is preferred; the installed one is the fallback when there is no UI
    // manager or its entry is of another class.
    CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    if (auto* box = ui ? dynamic_cast<CQK4Toolbox*>(ui->Manager(CQK4ToolboxFace::kManagerKey)) : nullptr)
        return box;
    return dynamic_cast<CQK4Toolbox*>(CQK4ToolboxFace::Installed());
}

CQK4Toolbox* CQK4ToolboxPanel::Box()
{
    // The UI manager may have made a new toolbox since the set-up.
    m_pToolbox = TheToolbox();
    return m_pToolbox;
}

CQK3SwatchManager* CQK4ToolboxPanel::Swatches()
{
    return dynamic_cast<CQK3SwatchManager*>(CQK3SwatchManagerFace::Current());
}

void CQK4ToolboxPanel::Redraw()
{
    if (m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
}

long CQK4ToolboxPanel::Command(uint32_t id, int64_t value, gCCmdTarget* target)
{
    CQK3UIManagerFace* ui = UIManager();
    return ui ? ui->ExecuteCommand(long(id), value, target, 1) : 0;
}

gCString CQK4ToolboxPanel::TableText(uint32_t id)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

long CQK4ToolboxPanel::KindOf(const CWidget* widget)
{
    // Narrowing to 32 signed bits first makes a stored 0xFFFFFFFF come back as -1 even where long
    // has 64 bits, the same answer as for no widget. 0 cannot serve as "none", because it is the
    // preset kind.
    return widget ? long(int32_t(widget->GetUserData(kDataKind))) : -1;
}

long CQK4ToolboxPanel::UIDOf(const CWidget* widget)
{
    return widget ? long(int32_t(widget->GetUserData(kDataUID))) : -1;
}

// Adds up the left and top edges from the widget upwards, leaving out the ancestor's own. A widget
// at (5, 10) in a parent at (20, 30) directly inside the ancestor gives (25, 40). If the ancestor
// is not in the chain, the sum runs to the topmost widget.
gCPoint CQK4ToolboxPanel::OffsetIn(const CWidget* widget, const CWidget* ancestor)
{
    gCPoint at(0, 0);
    for (const CWidget* w = widget; w && w != ancestor; w = w->Parent())
    {
        at.x += w->ClientRect().left;
        at.y += w->ClientRect().top;
    }
    return at;
}

// Looks the object up by the id stored in the widget at each call, so the item holds no object
// pointer that could outlive its object. A null item is allowed, and the picture methods below
// rely on that.
CQK4ToolboxObject* CQK4ToolboxPanel::ObjectOfItem(const CWidget* item) const
{
    CQK4Toolbox* box = TheToolbox();
    return box && item ? box->GetUserObjectWithID(item->GetUserData(kDataUID)) : nullptr;
}

gCRect CQK4ToolboxPanel::FitThumb(long width, long height)
{
    // A size without area has no shape to fit, so the full thumbnail square is used.
    if (width <= 0 || height <= 0)
        return gCRect(0, 0, kThumbSize, kThumbSize);
    return gCRect::FitInside(gCRect(0, 0, int32_t(width), int32_t(height)),
                             gCRect(0, 0, kThumbSize, kThumbSize));
}

// --- Set-up ---

long CQK4ToolboxPanel::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    // A button whose widget is missing is left out.
    if (CWidget* menu = root->FindByID(kMenuButtonID))
        (void)AddControl(new CQK3PushButton, menu, int64_t(kMenuArrow), kMenuButtonID);
    if (CWidget* add = root->FindByID(kAddSwatchButtonID))
        (void)AddControl(new CQK3PushButton, add, int64_t(kPlusText), kAddSwatchButtonID);

    // The buttons above are already made at this point, but without a toolbox the list, scroll bar
    // and name editor are not set up.
    if (!Box())
        return 6;
    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(kShadedAreaID)))
        (void)GenerateShadedArea(nullptr, nullptr, 0, shaded);

    m_pListView = root->FindByID(kListViewID);
    m_pList = root->FindByID(kListID);
    if (!m_pListView || !m_pList)
        return 24;
    if (CWidget* bar = root->FindByID(kScrollBarID))
    {
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pListView;
        construction.m_pContent = m_pList;
        auto scroll = std::make_unique<CQK3ScrollBar>();
        // The scroll bar stays local until its set-up succeeds. On failure it is deleted here and
        // the member stays unset, which is why resizing and restyling test the member first.
        if (scroll->SetupRoot(bar, this, toolbox::At(&construction), kScrollBarID))
            return 24;
        m_pScrollBar = std::move(scroll);
    }

    CWidget* editWidget = root->FindByID(kNameEditID);
    // The name editor is optional: set-up still succeeds without its widget, unlike the list and
    // its view.
    if (!editWidget)
        return 0;
    // The cast relies on AddControl handing back the control it was given.
    m_pNameEdit = static_cast<CQK3TextEdit*>(AddControl(new CQK3TextEdit, editWidget, 0, kNameEditID));
    if (CTxEdWidget* editor = NameEditor())
    {
        // The limit and both callbacks are in place before the editor is hidden. The callbacks are
        // handed this panel as their context.
        editor->m_nMaxLength = int32_t(kMaxNameLength);
        (void)editor->SetMessage(&CQK4ToolboxPanel::EditMessage, this);
        (void)editor->SetKeyDown(&CQK4ToolboxPanel::EditKey, this);
    }
    (void)editWidget->SetVisibility(0, 0);
    return 0;
}

long CQK4ToolboxPanel::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    return 0;
}

long CQK4ToolboxPanel::UpdateLocalPanelStyle(CPixel colour)
{
    // The pane's own controls were given the colour by the frame; the
    // items' and swatches' buttons keep their look, the scroll bar follows.
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

// --- Showing ---

long CQK4ToolboxPanel::GetDefaultPositionForPane(CWidget::CPositioner* positioner,
                                                 CXFormWidget::ERelativeScreen* relative)
{
    if (!positioner)
        return 0;
    // The pane opens at the cursor; without an application the default point is used.
    const gCPoint cursor = CAppBase::m_pApp ? CAppBase::m_pApp->CursorLoc() : gCPoint();
    positioner->m_rX = float(cursor.x);
    positioner->m_rY = float(cursor.y);
    if (relative)
        *relative = CXFormWidget::eScreenOfPoint;
    return 2;
}

long CQK4ToolboxPanel::PrepareForShow(long, long, int64_t)
{
    // The order matters: the rebuild makes the item controls, the search for the active layer's
    // item runs over them, and the thumbnail drawn last belongs to the item found. Clearing the
    // flag first means these steps are not held back by a load.
    m_fSuspendRedraw = 0;
    FreeDetached();
    (void)RebuildListContents(0);
    (void)UpdateActiveLayerObject(-1);
    return UpdateLayerThumb(0, 1, nullptr);
}

long CQK4ToolboxPanel::PrepareForHide(long, long, int64_t)
{
    // A name being typed when the panel goes is kept, as a press elsewhere
    // keeps it; the menus and the keys are given back.
    if (m_fEditOpen)
        (void)HideNameEdit(1, 0);
    return 0;
}

// --- Messages ---

long CQK4ToolboxPanel::ProcessContentData(uint32_t id, const void* data, int64_t value, long flag)
{
    // The value is an object pointer just for the added, pinned, unpinned and layer redraw
    // messages. Elsewhere it is an id, a flag, an index or another pointer, so this variable must
    // not be followed there.
    auto* object = reinterpret_cast<CQK4ToolboxObject*>(intptr_t(value));
    switch (id)
    {
    case msgCreateProject:
        // The value carries the new project, whose proportions may differ, so the layer pictures
        // are resized as well. A hidden panel can skip this because PrepareForShow does the same
        // work from scratch.
        if (Visible())
        {
            (void)UpdateActiveLayerObject(-1);
            (void)UpdateLayerThumb(1, 1, reinterpret_cast<CProjectInfo*>(intptr_t(value)));
        }
        return 0;
    case msgCanvasRefresh:
        if (Visible() && value)
        {
            (void)UpdateActiveLayerObject(-1);
            (void)UpdateLayerThumb(1, 0, nullptr);
        }
        return 0;
    case msgActiveLayerChanged:
        // The value is the new active layer's index; -1 would make the update ask for it instead.
        if (Visible())
        {
            (void)UpdateActiveLayerObject(long(value));
            (void)UpdateLayerThumb(1, 0, nullptr);
        }
        return 0;
    case msgLayerChanged:
    case msgLayerContentsChanged:
    case msgClearLayerCommand:
    case msgUndoAreaRestored:
        // The message is not examined for which layer changed: the active layer's item is the one
        // drawn again.
        if (Visible())
            (void)UpdateLayerThumb(1, 0, nullptr);
        return 0;
    case CFrisketWidget::kMsgContentChanged:
        // The stencil names itself in the value, as its face; the data is
        // empty.
        if (const auto* stencil = reinterpret_cast<const CFrisketWidgetFace*>(intptr_t(value)))
            (void)UpdateStencil(stencil->UniqueID(), 1);
        return 0;
    case msgReferenceChanged:
        (void)UpdateRefContents(CQK2Reference::FromNotice(data), 1);
        return 0;
    case msgSwatchDisplayMode:
        // A mode set goes round with flag 1; a question is not ours.
        if (flag)
            (void)SetupSwatches(1);
        return 0;
    case msgSwatchesRemoved:
        if (Visible() && value)
            (void)RemoveSwatchWidget(
                reinterpret_cast<const CQK3SwatchManager::CSwatchRetriever*>(intptr_t(value)), 1, 1);
        return 0;
    case msgSwatchSetChanged:
        if (value == 1)
            (void)SetupSwatches(1);
        return 0;
    case msgLocalSwatchAdded:
    {
        // Only a swatch added from here, or by the interface's command, is
        // named on the spot.
        const auto* ui = static_cast<const gCCmdTarget*>(UIManager());
        // The sender arrives as an untyped address, and a base class part can lie at another
        // address than the whole object. The UI manager is therefore compared twice: as its
        // gCCmdTarget part, and as the start of the complete object, which dynamic_cast to void
        // gives.
        const bool asker = data && (data == static_cast<const void*>(this) ||
                                    data == static_cast<const void*>(ui) ||
                                    (ui && data == dynamic_cast<const void*>(ui)));
        if (asker && Swatches())
            (void)ShowEditForSwatch(long(value), 1);
        return 0;
    }
    case msgSwatchAdded:
    {
        CQK3SwatchManager* swatches = Swatches();
        CQK3SwatchInfo* swatch = swatches ? swatches->SwatchByUID(long(value)) : nullptr;
        // Swatches of other sets have no place in this panel's block.
        if (!swatch || swatch->m_nSet != kSwatchKind)
            return 0;
        CListOperation operation(*this);
        // A swatch that already has a widget is refreshed in place, so a repeated message does not
        // add a second one.
        if (CQK2Control* control = WidgetForSwatchByUID(swatch->m_nUID))
            return UpdateSwatchContents(swatch, control, 1);
        CQK2Control* control = AddSwatchWidget(swatch);
        if (!control)
            return 0;
        (void)LayoutBlockContents(kSwatchKind, nullptr, 0);
        (void)PositionListContents(0, 1);
        // Scrolling comes last because the new widget has its final place only after its block and
        // then the whole list have been laid out.
        return EnsureItemVisible(control, 1);
    }
    case msgToolboxObjectAdded:
    {
        CListOperation operation(*this);
        return AddItem(object, 1, 1);
    }
    case msgToolboxObjectRemoved:
    {
        CListOperation operation(*this);
        // The id is in the low 32 bits of the value. Going through int32_t gives it the same
        // signed form as UIDOf, so 4294967295 becomes -1 in both.
        return RemoveItem(long(int32_t(uint32_t(value))), 1);
    }
    case msgToolboxObjectRenamed:
    {
        CListOperation operation(*this);
        (void)UpdateObjectName(long(int32_t(uint32_t(value))), 1, nullptr, nullptr);
        return 0;
    }
    case msgToolboxContentChanged:
    case msgToolboxCleared:
    {
        // A cleared toolbox has deleted every object the items stood for.
        CListOperation operation(*this);
        return RebuildListContents(1);
    }
    case msgToolboxObjectPinned:
    case msgToolboxObjectUnpinned:
    {
        CListOperation operation(*this);
        // A message without an object passes -1, the same value UIDOf gives for no widget.
        return UpdateItemWorkbenchPin(object ? long(int32_t(object->m_nUID)) : -1, 1, nullptr, object);
    }
    case msgToolboxLayerRedraw:
        if (object)
        {
            CListOperation operation(*this);
            // The object may have no item in the list, or an item without a picture; then nothing
            // is drawn.
            CWidget* item = GetBaseForItemUID(long(int32_t(object->m_nUID)));
            if (auto* picture = item ? dynamic_cast<CImWidget*>(item->FindByID(kPictureID)) : nullptr)
                (void)object->RenderUserObject(picture, 1);
        }
        return 0;
    case msgToolboxLoading:
        // 0 marks the start of a load and any other value its end. In between, each CListOperation
        // holds back redrawing; at the end the flag is cleared before the single redraw that shows
        // the result.
        if (value == 0)
            m_fSuspendRedraw = 1;
        else
        {
            m_fSuspendRedraw = 0;
            Redraw();
        }
        return 0;
    default:
        return 0;
    }
}

// --- Pictures ---

long CQK4ToolboxPanel::UpdateActiveLayerObject(long layerIndex)
{
    // Cleared before any return, so a layer without an item leaves no pointer to the previous one.
    // The pointer refers to a control in m_aItemControls, so it has to be found again after the
    // list is rebuilt.
    m_pActiveLayerItem = nullptr;
    // The answer overwrites the argument, so -1 means "whichever layer is active now".
    if (layerIndex == -1)
        (void)GetBackboneData(msgSetActiveLayer, this, toolbox::At(&layerIndex));
    SLayerProp ask;
    ask.m_nLayer = int32_t(layerIndex);
    ask.m_nUID = 0;
    (void)GetBackboneData(msgLayerUIDAtIndex, this, toolbox::At(&ask));
    // An id of 0 means no layer was found, and searching on would match items whose stored id is
    // 0.
    if (!ask.m_nUID)
        return 0;
    for (long k = 0; k < m_aItemControls.GetSize(); ++k)
    {
        CWidget* item = m_aItemControls[k]->Root();
        // For a layer item kDataGuide holds the layer's id, while kDataUID holds the toolbox
        // object's own; the two numberings are unrelated.
        if (KindOf(item) == CQK4ToolboxObject::kLayer && item->GetUserData(kDataGuide) == ask.m_nUID)
        {
            m_pActiveLayerItem = m_aItemControls[k];
            break;
        }
    }
    return 0;
}

// Draws the active layer's item again, after refitting the pictures of all layer items when a
// resize is asked for. It depends on UpdateActiveLayerObject having chosen the item beforehand.
long CQK4ToolboxPanel::UpdateLayerThumb(long redraw, long resize, CProjectInfo* info)
{
    CListOperation operation(*this);
    if (resize)
        (void)UpdateLayerThumbSizes(info, 0);
    CWidget* item = m_pActiveLayerItem ? m_pActiveLayerItem->Root() : nullptr;
    // With no active item the lookup gives null, so the item is not touched inside the branch.
    if (CQK4ToolboxObject* object = ObjectOfItem(item))
        if (auto* picture = dynamic_cast<CImWidget*>(item->FindByID(kPictureID)))
            (void)object->RenderUserObject(picture, 0);
    if (redraw)
        Redraw();
    return 0;
}

long CQK4ToolboxPanel::UpdateLayerThumbSizes(CProjectInfo* info, long redraw)
{
    // A project given by the caller is used as it is; otherwise the current one is asked for, and
    // without any the sizes stay as they are.
    if (!info)
        (void)GetBackboneData(msgGetProjectInfo, this, toolbox::At(&info));
    if (!info)
        return 0;
    // One size serves all layer items, because it comes from the project and not from the single
    // layer.
    const gCRect fitted = FitThumb(info->m_nWidth, info->m_nHeight);
    for (long k = 0; k < m_aItemControls.GetSize(); ++k)
    {
        CWidget* item = m_aItemControls[k]->Root();
        if (KindOf(item) != CQK4ToolboxObject::kLayer)
            continue;
        auto* picture = dynamic_cast<CImWidget*>(item->FindByID(kPictureID));
        // Pictures that already have the right size are skipped, which saves making a new image
        // and drawing the layer again.
        if (!picture || (picture->Width() == fitted.Width() && picture->Height() == fitted.Height()))
            continue;
        (void)picture->SetSize(fitted.Width(), fitted.Height(), 0);
        // The layer draws into the picture the widget holds: it gets one of
        // the new size (the widget owns it once set).
        auto fresh = std::make_unique<CImage>(int32_t(fitted.Width()), int32_t(fitted.Height()));
        // Ownership passes to the widget only when SetImage answers 0. If it refuses, or the image
        // got no pixels, the unique_ptr still owns the image and deletes it.
        if (fresh->HasPixels() && picture->SetImage(fresh.get(), 0, 0) == 0)
            (void)fresh.release();
        // The new image does not yet show the layer, so it is drawn at once; the redraw on screen
        // is left to the single call after the loop.
        if (CQK4ToolboxObject* object = ObjectOfItem(item))
            (void)object->RenderUserObject(picture, 0);
    }
    if (redraw)
        Redraw();
    return 0;
}

CWidget* CQK4ToolboxPanel::GetReferenceObjectWithUID(uint32_t referenceUID) const
{
    for (long k = 0; k < m_aItemControls.GetSize(); ++k)
    {
        CWidget* item = m_aItemControls[k]->Root();
        // The kind is compared too, since stencil and layer items keep their ids in the same
        // kDataGuide slot and the numbers could coincide.
        if (KindOf(item) == CQK4ToolboxObject::kReference && item->GetUserData(kDataGuide) == referenceUID)
            return item;
    }
    return nullptr;
}

long CQK4ToolboxPanel::UpdateRefContents(CQK2Reference* reference, long redraw)
{
    if (!reference)
        return 0;
    CListOperation operation(*this);
    CWidget* item = GetReferenceObjectWithUID(uint32_t(reference->m_nUniqueID));
    CQK4ToolboxObject* object = ObjectOfItem(item);
    // The object is null whenever the item is, so testing the object also guards the call on the
    // item.
    if (auto* picture = object ? dynamic_cast<CImWidget*>(item->FindByID(kPictureID)) : nullptr)
        (void)object->RenderUserObject(picture, redraw);
    return 0;
}

// Finds the first stencil item with this id and has its object draw the picture again; an id
// without an item changes nothing and still answers 0.
long CQK4ToolboxPanel::UpdateStencil(uint32_t stencilUID, long redraw)
{
    CListOperation operation(*this);
    for (long k = 0; k < m_aItemControls.GetSize(); ++k)
    {
        CWidget* item = m_aItemControls[k]->Root();
        if (KindOf(item) != CQK4ToolboxObject::kStencil || item->GetUserData(kDataGuide) != stencilUID)
            continue;
        CQK4ToolboxObject* object = ObjectOfItem(item);
        if (auto* picture = object ? dynamic_cast<CImWidget*>(item->FindByID(kPictureID)) : nullptr)
            (void)object->RenderUserObject(picture, redraw);
        // Stops at the first match even when its object or picture is missing.
        break;
    }
    return 0;
}
