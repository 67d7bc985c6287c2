/*
 * Makes the pods, lays them out along the left, right and top of one container widget, and matches
 * them to the panels they stand for. SetupManager must find the container first, then reads the
 * hidden ids, adds the pods of the table, positions them and at last applies the saved panel
 * states. The three group arrays are the shared state: their order is the order on screen, and a
 * null entry marks where a side group turns from column to row. The manager owns the pods while
 * the container holds their widgets, so a watch object on the container reports when that goes
 * first.
 */
#include "CQK3PodManager.h"
#include "PaneLookups.h"

#include <map>
#include <memory>

#include "CAppBase.h"
#include "CImWidget.h"
#include "CQK3Pane.h"
#include "CQK3PanelState.h"
#include "CQK3PanelStateManager.h"
#include "CQK3Pod.h"
#include "CQK3PodHideData.h"
#include "CQK3PersistencyManager.h"
#include "CQK3UIManagerFace.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "CXFormWidget.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"
#include "gCStringTable.h"

namespace podsetup
{
using namespace panelookup;

// The standard pods in the order they are made, with their edge group, the
// icon handed to the pod and the panel they stand for (-1: none). A pod id
// of 0 is the separator between a group's column and its bottom row.
struct SPodRow
{
    int32_t m_nPodID;
    int32_t m_nEdge;
    int32_t m_nIcon;
    int32_t m_nPanelID;
};
// Rows of one edge are laid out in this order, starting at the corner. The two lookups between pod
// and panel ids read this table as well, so a changed panel id changes both the layout's partner
// panel and the restoring of saved panels.
constexpr SPodRow kPods[] = {
    {CQK3PodManager::kToolPod, 2, 0, CQK3PodManager::kToolPickerPanel},
    {CQK3PodManager::kSettingsPod, 2, 109050, 150200},
    {CQK3PodManager::kStencilsPod, 2, 109052, 124000},
    {CQK3PodManager::kStickersPod, 2, 109051, 124100},
    {0, 2, 0, -1},
    {CQK3PodManager::kPresetsPod, 2, 109060, 112160},
    {CQK3PodManager::kColourPod, 4, 0, CQK3PodManager::kColourPickerPanel},
    {CQK3PodManager::kRefsPod, 4, 109054, 124200},
    {CQK3PodManager::kTracePod, 4, 0, CQK3PodManager::kTracingPanel},
    {CQK3PodManager::kLayersPod, 4, 109055, 113001},
    {0, 4, 0, -1},
    {CQK3PodManager::kGlassPod, 4, 0, -1},
    {CQK3PodManager::kSwatchesPod, 4, 109053, 119001},
    {CQK3PodManager::kMenuPod, 1, 0, CQK3PodManager::kMenuBarPanel},
};

std::map<int32_t, CQK3PodManager::PodMaker>& PodMakers()
{
    // Built on first use, so a library may register its maker during static initialisation,
    // whatever the order in which libraries start.
    static std::map<int32_t, CQK3PodManager::PodMaker> makers;
    return makers;
}

CQK3PersistencyManager* PodStore()
{
    // Null if any link of the chain is absent; SetupManager then starts with no saved hidden pods.
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    CStartupUIManager* ui = app ? app->UIManager() : nullptr;
    return ui ? ui->PersistencyManager() : nullptr;
}

bool InOwnWindow(const CQK3Pane* pane)
{
    // A pane in its own palette window takes no room in the container, so layout and placing leave
    // it out.
    return pane->PaletteWindow() != nullptr;
}

// The size of the pane's own root, the panel as laid out before any scale.
gCPoint RootSize(CQK3Pane* pane)
{
    CWidget* root = pane->ControlRoot();
    return root ? gCPoint(root->Width(), root->Height()) : gCPoint(0, 0);
}

// The ids the hidden list may hold: the pods of the table.
bool HoldsID(const gCArray<int32_t>& ids, int32_t id)
{
    for (long k = 0; k < ids.GetSize(); ++k)
        if (ids[k] == id)
            return true;
    return false;
}
} // namespace podsetup
using namespace podsetup;

// --- The pod classes of other libraries ---

void CQK3PodManager::RegisterPodMaker(int32_t podID, PodMaker maker)
{
    // A second registration for the same id replaces the first. AddPod looks the maker up when it
    // makes the pod, so one registered later does not change a pod that already exists.
    PodMakers()[podID] = maker;
}

CQK3PodManager::PodMaker CQK3PodManager::GetPodMaker(int32_t podID)
{
    const auto found = PodMakers().find(podID);
    // Null tells AddPod to make a plain CQK3Pod.
    return found == PodMakers().end() ? nullptr : found->second;
}

void CQK3PodManager::ForgetPodMakers()
{
    PodMakers().clear();
}

CQK3PodManager* CQK3PodManager::Current()
{
    CQK3UIManagerFace* ui = UI();
    return ui ? dynamic_cast<CQK3PodManager*>(ui->Manager(kManagerKey)) : nullptr;
}

// Hangs on the container as a user object, so that its destructor runs when the container lets go
// of it. Whichever side goes first cuts the link: the manager's destructor nulls m_pPods, and
// ContainerGoing nulls the manager's pointer to the watch.
class CQK3PodManager::CContainerWatch : public gCResourceObject
{
public:
    explicit CContainerWatch(CQK3PodManager* pods) : m_pPods(pods) {}
    ~CContainerWatch() override
    {
        if (m_pPods)
            m_pPods->ContainerGoing();
    }
    CQK3PodManager* m_pPods;
};

// The slot of the container's user objects the watch takes.
constexpr uint32_t kWatchSlot = 7;

CQK3PodManager::CQK3PodManager() = default;

// Runs from the watch's destructor while the container is being taken down. The drag records go
// first because they point to pods without owning them. Afterwards the groups are empty and the
// container pointer is null, which AddPod, PositionCornerPod and the docking code test for.
void CQK3PodManager::ContainerGoing()
{
    (void)ClearPodDragCheckArray();
    for (gCArray<CQK3Pod*>* group : {&m_aLeftPods, &m_aRightPods, &m_aTopPods})
    {
        for (long k = 0; k < group->GetSize(); ++k)
            if (CQK3Pod* pod = (*group)[k])
            {
                // Its widget went with the container.
                pod->m_pRoot = nullptr;
                delete pod;
            }
        group->RemoveAll();
    }
    m_pPodContainer = nullptr;
    // The watch is being destroyed at this moment, so it is only forgotten here, not deleted. Were
    // the pointer kept, the manager's destructor would write into freed memory.
    m_pContainerWatch = nullptr;
}

CQK3PodManager::~CQK3PodManager()
{
    // The watch stays with the container and may outlive the manager; without this it would call
    // ContainerGoing on an object that is gone.
    if (m_pContainerWatch)
        m_pContainerWatch->m_pPods = nullptr;
    (void)ClearPodDragCheckArray();
    for (gCArray<CQK3Pod*>* group : {&m_aLeftPods, &m_aRightPods, &m_aTopPods})
    {
        // Each pod leaves the list before it goes, so that its destructor
        // finds nothing of itself to forget.
        while (group->GetSize() > 0)
        {
            CQK3Pod* pod = (*group)[group->GetSize() - 1];
            group->RemoveAt(group->GetSize() - 1, 1);
            // For a separator the entry is null, and deleting null does nothing.
            delete pod;
        }
        group->RemoveAll();
    }
}

// --- Set-up ---

long CQK3PodManager::SetupManager(CWidget* root)
{
    if (root)
        m_pPodContainer = root->FindByID(uint32_t(kContainerID));
    // With a null root a container found earlier is kept; only when there is none at all does
    // set-up end with 24.
    if (!m_pPodContainer)
        return 24;
    // The watch goes in only if the slot is free, so another user object there is not replaced.
    // Once SetUserObject answers non-zero the container owns it; on failure it is deleted here.
    if (!m_pContainerWatch && !m_pPodContainer->GetUserObject(kWatchSlot))
    {
        auto* watch = new CContainerWatch(this);
        if (m_pPodContainer->SetUserObject(kWatchSlot, watch))
            m_pContainerWatch = watch;
        else
            delete watch;
    }
    (void)m_pPodContainer->SetActive(1);
    (void)m_pPodContainer->SetVisibility(1, 0);
    if (CQK3PersistencyManager* store = PodStore())
    {
        // The address travels as an integer. The cast to gCStream comes first, so that the integer
        // holds the address of the stream base even where that differs from the address of the
        // gCMemFile.
        gCMemFile block;
        if (store->GetPersistedData(long(kHiddenPodsBlock),
                                    int64_t(reinterpret_cast<intptr_t>(static_cast<gCStream*>(&block)))) == 0)
            (void)ReadPersistedHiddenPodIDs(&block);
    }
    // AddPod makes hidden pods too; for the side groups LayOutGroup turns them off afterwards,
    // which is why the hidden ids are read before this point. An error ends the set-up and leaves
    // the pods of earlier rows in place.
    for (const SPodRow& row : kPods)
    {
        if (row.m_nPodID == 0)
        {
            (void)Group(row.m_nEdge)->Add(nullptr);
            continue;
        }
        if (long r = AddPod(row.m_nPodID, row.m_nEdge, row.m_nIcon))
            return r;
    }
    (void)PositionPods(kAllEdges);
    (void)ReadShowPanelPersistency();
    return 0;
}

long CQK3PodManager::AddPod(long podID, long edge, int64_t icon, long)
{
    if (!m_pPodContainer)
        return 6;
    // The unique_ptr keeps the widget until AddChild has answered 0, so a refused child is freed
    // on return.
    std::unique_ptr<CImWidget> root(CImWidget::CreateFromRes(int32_t(podID), nullptr, nullptr));
    if (!root)
        return 24;
    if (m_pPodContainer->AddChild(root.get(), 0))
        return 24;
    CImWidget* widget = root.release();
    // From here the container owns the widget: a failure takes it out again.
    auto drop = [&](CQK3Pod* pod)
    {
        // The pod goes before its widget, so that its root pointer is still good while its
        // destructor runs.
        delete pod;
        (void)m_pPodContainer->RemoveChild(widget, 0);
        return 24L;
    };
    // The icon is dropped only where a maker is registered. In the table that matters for the
    // layers pod alone: its 109055 becomes 0 with a maker and stays for a plain pod.
    PodMaker maker = GetPodMaker(int32_t(podID));
    // The live pods draw their own content, and no icon.
    if (maker && (podID == kToolPod || podID == kLayersPod || podID == kTracePod || podID == kColourPod ||
                  podID == kMenuPod))
        icon = 0;
    CQK3Pod* pod = maker ? maker() : new CQK3Pod;
    if (!pod)
        return drop(nullptr);
    if (pod->SetupRoot(widget, this, icon, -1))
        return drop(pod);
    // The glass pod shows only while its tool condition holds.
    if (podID == kGlassPod)
        (void)widget->SetVisibility(0, 0);
    // The pod joins its group last, so the layout and the lookups do not meet one whose set-up
    // failed. An edge without a group is treated as a failure too.
    gCArray<CQK3Pod*>* group = Group(edge);
    if (!group || group->Add(pod))
        return drop(pod);
    return 0;
}

gCArray<CQK3Pod*>* CQK3PodManager::Group(long edge)
{
    // Takes exactly one edge; a mask of several matches no case and gives null.
    switch (edge)
    {
    case kEdgeLeft:
        return &m_aLeftPods;
    case kEdgeRight:
        return &m_aRightPods;
    case kEdgeTop:
        return &m_aTopPods;
    default:
        return nullptr;
    }
}

// --- Layout ---

CQK3PaneFace* CQK3PodManager::OpenPane(long panelID) const
{
    CQK3UIManagerFace* ui = UI();
    return ui ? ui->GetPanel(panelID, nullptr, 0, nullptr) : nullptr;
}

CQK3Pane* CQK3PodManager::CornerPane(long panelID, bool create)
{
    CQK3UIManagerFace* ui = UI();
    if (!ui)
        return nullptr;
    // Looks for a panel that exists already before it asks for a new one. Creation needs both the
    // flag and a registered maker, and puts the panel in the pod container with this manager as
    // its target. Layout passes false, so that measuring does not open a panel. A pane that is not
    // a CQK3Pane comes back as null.
    CQK3PaneFace* pane = ui->GetPanel(panelID, nullptr, 0, nullptr);
    if (!pane && create && CQK3UIManagerFace::PanelMaker(int32_t(panelID)))
        pane = ui->GetPanel(panelID, this, 1, m_pPodContainer);
    return dynamic_cast<CQK3Pane*>(pane);
}

// The room the layout should keep for a pod, not always the pod's own size. A hidden tool pod
// whose panel is open in the window at 180 by 200 gives 180 by 200; if that panel floats or is
// closed the answer is 0 by 0, and the neighbours close up.
gCPoint CQK3PodManager::GetSizeForPodID(long podID)
{
    if (CQK3Pod* pod = GetPod(podID); pod && pod->Root() && pod->Root()->Visible())
        return gCPoint(pod->Root()->Width(), pod->Root()->Height());
    // A hidden corner pod still takes the room of its panel while that is
    // open in the window.
    long panel = -1;
    if (podID == kToolPod)
        panel = kToolPickerPanel;
    else if (podID == kColourPod)
        panel = kColourPickerPanel;
    else if (podID == kMenuPod)
        panel = kMenuBarPanel;
    if (panel < 0)
        return gCPoint(0, 0);
    CQK3Pane* pane = CornerPane(panel, false);
    if (!pane || InOwnWindow(pane))
        return gCPoint(0, 0);
    // The tool picker is judged by its m_fShown flag, the other two panels by whether they are
    // visible.
    const bool open = panel == kToolPickerPanel ? pane->m_fShown != 0 : pane->Visible() != 0;
    return open ? RootSize(pane) : gCPoint(0, 0);
}

// Stacks pods upwards from the bottom corner until the null entry, then sets the rest in a row
// along the bottom. With pods 40 high, the first lies kMargin from the bottom and the second 40 +
// 2 * kMargin. The caller passes firstWidth in as 0 and it keeps the width of the first visible
// pod placed.
void CQK3PodManager::LayOutGroup(gCArray<CQK3Pod*>& group, bool fromRight, int32_t& firstWidth)
{
    int32_t offset = kMargin;
    bool separatorPassed = false;
    for (long k = 0; k < group.GetSize(); ++k)
    {
        CQK3Pod* pod = group[k];
        if (!pod)
        {
            // Only the first separator turns the group; a later one has no effect.
            if (separatorPassed)
                continue;
            // The row must clear whatever stands in the corner, pod or open panel. A corner 60
            // wide starts it at 60 + kRowGap. With nothing there the width of the first pod placed
            // stands in, and if there was none either the row starts at the margin.
            int32_t w = GetSizeForPodID(fromRight ? kColourPod : kToolPod).x;
            if (w == 0)
                w = firstWidth;
            offset = w != 0 ? w + kRowGap : kMargin;
            separatorPassed = true;
            continue;
        }
        CWidget* root = pod->Root();
        if (IsPodHidden(pod->ID()))
        {
            if (root && root->Visible())
                (void)root->SetVisibility(0, 0);
            // Skips the offset as well, so a hidden pod leaves no gap.
            continue;
        }
        if (!root)
            continue;
        // A pod that is merely invisible is not placed but still reaches the size query below,
        // which keeps room for a corner panel open in its stead.
        if (root->Visible())
        {
            // Percent and centre modes are cleared and the sides chosen anew, so that m_rX and
            // m_rY are plain distances from the bottom and from the group's own side, whatever the
            // positioner held before.
            CWidget::CPositioner* place = root->Positioner();
            place->m_fXPercent = place->m_fYPercent = 0;
            place->m_fXCentre = place->m_fYCentre = 0;
            place->m_fYFromBottom = 1;
            place->m_fYFarEdge = 1;
            place->m_fXFromRight = fromRight ? 1 : 0;
            place->m_fXFarEdge = fromRight ? 1 : 0;
            // The two axes swap at the separator: in the column the offset runs upwards and x
            // stays at the margin, in the row it runs sideways and y stays there.
            place->m_rX = float(separatorPassed ? offset : kMargin);
            place->m_rY = float(separatorPassed ? kMargin : offset);
            (void)root->RecalcSizePosition(0);
            if (firstWidth == 0)
                firstWidth = root->Width();
        }
        // After the separator the row grows by the height too, as it always
        // has: the row's pods are as high as they are wide apart.
        const int32_t h = GetSizeForPodID(pod->ID()).y;
        // A size of 0 adds no margin either; otherwise an absent pod would still push the next one
        // along.
        if (h > 0)
            offset += h + kMargin;
    }
}

// The edges are a bit mask. GetEdgeForPod's -1 for an unknown pod has all bits set and so lays out
// all three groups.
long CQK3PodManager::PositionPods(long edges, long)
{
    // Shared by both side groups: when the left one is laid out first, its first width also serves
    // the right one as the fallback for its row.
    int32_t firstWidth = 0;
    if ((edges & kEdgeLeft) && m_aLeftPods.GetSize() > 0)
        LayOutGroup(m_aLeftPods, false, firstWidth);
    if ((edges & kEdgeRight) && m_aRightPods.GetSize() > 0)
        LayOutGroup(m_aRightPods, true, firstWidth);
    if (edges & kEdgeTop)
    {
        int32_t offset = kMargin;
        for (long k = 0; k < m_aTopPods.GetSize(); ++k)
        {
            CQK3Pod* pod = m_aTopPods[k];
            CWidget* root = pod ? pod->Root() : nullptr;
            // Unlike in the side groups, an invisible pod takes no room here, even while its panel
            // is open.
            if (!root || !root->Visible())
                continue;
            CWidget::CPositioner* place = root->Positioner();
            place->m_fXPercent = place->m_fYPercent = 0;
            place->m_fXCentre = place->m_fYCentre = 0;
            place->m_fXFromRight = place->m_fYFromBottom = 0;
            place->m_fXFarEdge = place->m_fYFarEdge = 0;
            place->m_rX = float(offset);
            place->m_rY = float(kMargin);
            (void)root->RecalcSizePosition(0);
            // Two visible pods, the first 50 wide, start at kMargin and 50 + 2 * kMargin.
            offset += root->Width() + kMargin;
        }
    }
    return 0;
}

// Callers pass the corner the pane belongs to as the pin, 0,1 for bottom left, 1,1 for bottom
// right and 0,0 for top left, and as x and y the point where its middle should lie.
void CQK3PodManager::PlacePaneCentre(CQK3Pane* pane, float pinX, float pinY, float x, float y)
{
    CXFormWidget* form = pane->Root();
    if (!form)
        return;
    form->SetTransformationPin(gCRPoint(pinX, pinY));
    (void)form->SetOrigin(gCRPoint(x, y), 1, 0);
    (void)form->SettleAfterMove(0);
}

// Moves the open corner panels, not the pods. In a container 1000 high a tool panel of 200 by 200
// gets its middle at 100 + kMargin across and 900 - kMargin down. Panels that are hidden or in
// their own window stay put, and the top edge has no case here.
long CQK3PodManager::PositionCornerPod(long corners, long redraw)
{
    if (!m_pPodContainer)
        return 0;
    const int32_t wc = m_pPodContainer->Width(), hc = m_pPodContainer->Height();
    if (corners & kEdgeLeft)
        if (CQK3Pane* pane = CornerPane(kToolPickerPanel, false); pane && pane->Visible() && !InOwnWindow(pane))
        {
            const gCPoint s = RootSize(pane);
            PlacePaneCentre(pane, 0.0f, 1.0f, float(s.x / 2 + kMargin), float(hc - (s.y / 2 + kMargin)));
        }
    if (corners & kEdgeRight)
        if (CQK3Pane* pane = CornerPane(kColourPickerPanel, false); pane && pane->Visible() && !InOwnWindow(pane))
        {
            const gCPoint s = RootSize(pane);
            PlacePaneCentre(pane, 1.0f, 1.0f, float(wc - (s.x / 2 + kMargin)), float(hc - (s.y / 2 + kMargin)));
        }
    if (redraw)
        (void)m_pPodContainer->InvalidateTotal(1);
    return 0;
}

// --- Lookups ---

CQK3Pod* CQK3PodManager::GetPod(long podID) const
{
    // Separators are null and must be skipped before the id is read. Both ids are cut to 32 bits,
    // so a wider long compares equal whether or not its sign was extended.
    for (const gCArray<CQK3Pod*>* group : {&m_aLeftPods, &m_aRightPods, &m_aTopPods})
        for (long k = 0; k < group->GetSize(); ++k)
            if (CQK3Pod* pod = (*group)[k]; pod && uint32_t(pod->ID()) == uint32_t(podID))
                return pod;
    return nullptr;
}

long CQK3PodManager::GetEdgeForPod(const CQK3Pod* pod) const
{
    // Without this test a null pod would match a separator and be given that group's edge.
    if (!pod)
        return -1;
    const std::pair<const gCArray<CQK3Pod*>*, long> groups[] = {
        {&m_aLeftPods, kEdgeLeft}, {&m_aRightPods, kEdgeRight}, {&m_aTopPods, kEdgeTop}};
    for (const auto& [group, edge] : groups)
        for (long k = 0; k < group->GetSize(); ++k)
            if ((*group)[k] == pod)
                return edge;
    return -1;
}

std::vector<gCRect> CQK3PodManager::ShownPodAreas()
{
    std::vector<gCRect> areas;
    if (!m_pPodContainer || !m_pPodContainer->Visible())
        return areas;
    const auto add = [&](CWidget* widget)
    {
        if (!widget || !widget->Visible())
            return;
        // The container does the conversion to backdrop coordinates, which is why the loops below
        // let in only widgets whose direct parent is the container.
        gCRect area = widget->ClientRect();
        m_pPodContainer->LocalToBackdrop(area);
        areas.push_back(area);
    };
    for (const gCArray<CQK3Pod*>* group : {&m_aLeftPods, &m_aRightPods, &m_aTopPods})
        for (long k = 0; k < group->GetSize(); ++k)
            if (CQK3Pod* pod = (*group)[k];
                pod && pod->Root() && pod->Root()->Parent() == m_pPodContainer)
                add(pod->Root());
    // An open corner panel covers the canvas as its pod would, so it counts too, unless it floats
    // in its own window.
    for (long panel : {long(kToolPickerPanel), long(kColourPickerPanel), long(kMenuBarPanel)})
        if (CQK3Pane* pane = CornerPane(panel, false);
            pane && !InOwnWindow(pane) && pane->Root() && pane->Root()->Parent() == m_pPodContainer)
            add(pane->Root());
    return areas;
}

bool CQK3PodManager::IsCornerPanel(long panelID)
{
    return panelID == kToolPickerPanel || panelID == kColourPickerPanel || panelID == kMenuBarPanel;
}

long CQK3PodManager::GetPodIDFromPanelID(long panelID)
{
    // The glass pod's row has -1 for its panel; without this test a lookup of -1 would find that
    // pod.
    if (panelID < 0)
        return -1;
    for (const SPodRow& row : kPods)
        if (row.m_nPodID != 0 && row.m_nPanelID == panelID)
            return row.m_nPodID;
    return -1;
}

long CQK3PodManager::GetPanelIDFromPodID(long podID)
{
    for (const SPodRow& row : kPods)
        if (row.m_nPodID != 0 && row.m_nPodID == podID)
            return row.m_nPanelID;
    // The same -1 answers for an unknown pod and for the glass pod, which has no panel.
    return -1;
}

long CQK3PodManager::IsPodHidden(long podID) const
{
    return HoldsID(m_aHiddenPodIDs, int32_t(podID)) ? 1 : 0;
}

// --- The saved block ---

long CQK3PodManager::ReadPersistedHiddenPodIDs(gCStream* stream)
{
    if (!stream)
        return 0;
    // Starts from the beginning, wherever the stream was left. If rewinding or opening the run
    // fails the answer is 0 and the list stays as it was.
    if (stream->Rewind())
        return 0;
    gCRecordReader reader(stream);
    if (reader.OpenRun())
        return 0;
    for (;;)
    {
        bool more = false;
        const long r = reader.Next(more);
        // A record that is cut short, or whose size is negative or runs past
        // the block, ends the list: what was read before it stays.
        if (r == 16)
            return 0;
        if (r)
        {
            // An error other than 2 is shown to the user as well; both kinds answer 2, and the ids
            // read so far stay.
            if (r != 2 && CAppBase::m_pApp)
            {
                gCStringTable* table = CAppBase::m_pApp->GetStringTable();
                (void)CAppBase::m_pApp->ShowErrorMessage(r, table ? table->GetString(kReadFailedText, 0)
                                                                  : gCString());
            }
            return 2;
        }
        if (!more)
            return 0;
        // A record with another tag or without room for a 32-bit id is passed over and does not
        // end the reading.
        if (reader.Tag() != 0 || !reader.Fits(4))
            continue;
        int32_t id = 0;
        if (stream->ReadInt32(id))
            return 24;
        (void)m_aHiddenPodIDs.Add(id);
    }
}

long CQK3PodManager::WritePersistencyData(gCStream* stream)
{
    // With nothing hidden no block is written at all, not an empty one.
    if (!stream || m_aHiddenPodIDs.GetSize() == 0)
        return 0;
    // The ids are gathered in memory first, since the block is written from one pointer and
    // length. Each becomes a record with tag 0, the tag the reader looks for: three hidden pods
    // give three records in one block.
    gCMemFile payload;
    for (long k = 0; k < m_aHiddenPodIDs.GetSize(); ++k)
        if (long r = gCPersistencyUtils::WritePersistencyData(&payload, 0, m_aHiddenPodIDs[k]))
            return r;
    const CMemBlock* block = payload.GetBlock();
    if (!block || !block->m_pData)
        return 24;
    return gCPersistencyUtils::WritePersistencyBlock(stream, int32_t(kHiddenPodsBlock), block->m_pData,
                                                     payload.Length());
}

// Brings pods and corner panels in line with the saved panel states. A corner panel saved in the
// main window is made and shown here; for other visible panels only the pod is hidden and its
// group closed up. Needs the pods to exist, so it runs last in SetupManager.
long CQK3PodManager::ReadShowPanelPersistency()
{
    CQK3PanelStateManager* states = CQK3PanelStateManager::Current();
    if (!states)
        return 0;
    for (long k = 0; k < states->m_aPanelStates.GetSize(); ++k)
    {
        const CQK3PanelState* state = states->State(k);
        if (!state || !state->m_fVisible)
            continue;
        const long panel = CQK3PanelStateManager::GetPanelIDForPersistencyID(state->m_nPersistencyID);
        if (panel < 0)
            continue;
        if (IsCornerPanel(panel))
        {
            // A panel no library makes yet leaves its pod where it is.
            if (!CQK3UIManagerFace::PanelMaker(int32_t(panel)))
                continue;
            if (state->m_fInMainWindow)
            {
                // The order matters: PositionCornerPod passes over a pane that is not visible, so
                // Show has to come first. The menu bar passes 0 and is not moved.
                if (CQK3Pane* pane = CornerPane(panel, true))
                {
                    (void)pane->Show(0, 0, 0, nullptr);
                    (void)PositionCornerPod(panel == kColourPickerPanel ? kEdgeRight
                                            : panel == kToolPickerPanel ? kEdgeLeft
                                                                        : 0,
                                            0);
                    if (CXFormWidget* form = pane->Root())
                        (void)form->SettleAfterMove(0);
                }
                continue;
            }
            // It floats in a window of its own, which the UI manager
            // reopens: its pod stays out of the way meanwhile.
            const long pod = GetPodIDFromPanelID(panel);
            // Hidden before the layout, so that its size counts as 0 and the others move into its
            // place.
            if (CQK3Pod* p = GetPod(pod); p && p->Root())
                (void)p->Root()->SetVisibility(0, 0);
            (void)PositionPods(GetEdgeForPod(GetPod(pod)));
            continue;
        }
        const long podID = GetPodIDFromPanelID(panel);
        CQK3Pod* pod = podID >= 0 ? GetPod(podID) : nullptr;
        // Without a maker the panel cannot be opened, and hiding the pod would leave the user with
        // neither.
        if (!pod || !pod->Root() || !CQK3UIManagerFace::PanelMaker(int32_t(panel)))
            continue;
        (void)pod->Root()->SetVisibility(0, 0);
        (void)pod->VisibilityChanging(1);
        (void)PositionPods(GetEdgeForPod(pod));
    }
    return 0;
}

// --- Docking and style ---

long CQK3PodManager::HandlePanelDocking(CQK3Pane* pane)
{
    if (!pane || !m_pPodContainer)
        return 0;
    const int32_t wc = m_pPodContainer->Width(), hc = m_pPodContainer->Height();
    // The size before scaling; half of it plus the margin is how far the pane's middle lies from
    // each side of its corner.
    const gCPoint s = RootSize(pane);
    switch (pane->PanelID())
    {
    case kColourPickerPanel:
        PlacePaneCentre(pane, 1.0f, 1.0f, float(wc - (s.x / 2 + kMargin)), float(hc - (s.y / 2 + kMargin)));
        return PositionPods(kEdgeRight);
    case kToolPickerPanel:
        PlacePaneCentre(pane, 0.0f, 1.0f, float(s.x / 2 + kMargin), float(hc - (s.y / 2 + kMargin)));
        // Hidden before PositionPods, so that GetSizeForPodID passes over the pod and answers with
        // the panel's size for the start of the row.
        if (CQK3Pod* pod = GetPod(kToolPod); pod && pod->Root())
            (void)pod->Root()->SetVisibility(0, 0);
        return PositionPods(kEdgeLeft);
    case kMenuBarPanel:
        PlacePaneCentre(pane, 0.0f, 0.0f, float(s.x / 2 + kMargin), float(s.y / 2 + kMargin));
        return PositionPods(kEdgeTop);
    default:
        return 0;
    }
}

long CQK3PodManager::HandlePanelUndocking(CQK3Pane* pane)
{
    if (!pane)
        return 0;
    // Nothing is placed here, only the group on that side is laid out again. Once the pane has its
    // own window its size counts as 0 and the room it held is given up.
    switch (pane->PanelID())
    {
    case kColourPickerPanel:
        return PositionPods(kEdgeRight);
    case kToolPickerPanel:
        return PositionPods(kEdgeLeft);
    case kMenuBarPanel:
        return PositionPods(kEdgeTop);
    default:
        return 0;
    }
}

long CQK3PodManager::UpdateStyle(CPixel colour, long redraw)
{
    // The pods are told not to redraw one by one; a single invalidation of the container covers
    // them all afterwards.
    for (gCArray<CQK3Pod*>* group : {&m_aLeftPods, &m_aRightPods, &m_aTopPods})
        for (long k = 0; k < group->GetSize(); ++k)
            if (CQK3Pod* pod = (*group)[k])
                (void)pod->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pPodContainer)
        (void)m_pPodContainer->InvalidateTotal(1);
    return 0;
}
