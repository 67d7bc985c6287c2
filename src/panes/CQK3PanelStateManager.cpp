#include "CQK3PanelStateManager.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3Pane.h"
#include "CQK3PanelState.h"
#include "CQK3PodManager.h"
#include "CQK3PersistencyManager.h"
#include "CQK3UIManagerFace.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "MessageIds.h"
#include "gCMemFile.h"
#include "gCPersistencyUtils.h"
#include "gCRecordReader.h"

namespace
{
// The panel id of each persistency id 0xFF003E84 + n; -1 where the id
// stands for no panel (three of those, n 21, 27 and 28, are the tags of the
// manager's own records).
constexpr int32_t kPanelIDs[CQK3PanelStateManager::kPersistencyIDCount] = {
    112160, // tool presets
    122300, // colour pod picker
    150200, // tool settings
    109200, // tool picker pod pane
    -1,     -1, -1,
    109100, // menu bar pod pane
    -1,     -1,
    118601, // tracing
    124200, // references
    -1,
    124400, // canvas presets
    113001, // layers
    119001, // swatches
    124000, // stencils
    124100, // stickers
    124300, // custom picker
    -1,
    124600, // layer paper
    -1,
    128000, // canvas navigator
    128800, // brush import
    129700, // recording controls
    129850, // playback controls
    140250, // floating precise colour
    -1,     -1,
    150550, // toolbox panel
    150850, // canvas controls
    151150, // stylus control pane
};

CStartupUIManager* UIManager()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    return app ? app->UIManager() : nullptr;
}

CQK3PersistencyManager* Store()
{
    CStartupUIManager* ui = UIManager();
    return ui ? ui->PersistencyManager() : nullptr;
}

int64_t AddressOf(void* object)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(object));
}

// A record read from a copy of the reader's current record alone; null when
// it cannot be made or its sub-records cannot be read.
CQK3PanelState* ReadState(gCRecordReader& reader)
{
    gCStream* list = reader.Stream();
    gCMemFile payload;
    if (reader.Size() > 0 &&
        payload.WriteStream(list, uint64_t(list->GetFilePos()), uint64_t(reader.Size())))
        return nullptr;
    if (payload.Rewind() && reader.Size() > 0)
        return nullptr;
    std::unique_ptr<CQK3PanelState> state(new CQK3PanelState);
    if (!state || state->GetPanelStateFromPersistencyBlock(&payload))
        return nullptr;
    return state.release();
}

// Appends an owned record; deletes it when the list cannot grow.
CQK3PanelState* Keep(CQK3PanelState* state, gCArray<CQK3PanelState*>& states)
{
    if (state && states.Add(state))
    {
        delete state;
        return nullptr;
    }
    return state;
}
} // namespace

CQK3PanelStateManager* CQK3PanelStateManager::Current()
{
    CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
    return ui ? dynamic_cast<CQK3PanelStateManager*>(ui->Manager(kManagerKey)) : nullptr;
}

CQK3PanelStateManager::CQK3PanelStateManager() = default;

CQK3PanelStateManager::~CQK3PanelStateManager()
{
    (void)ResetAllPanelStates();
}

long CQK3PanelStateManager::SetupManager()
{
    (void)ReadPersistencyData();
    for (uint32_t id : kStandardStates)
        (void)GetStateForPanel(long(id), 1);
    return 0;
}

long CQK3PanelStateManager::ReadPersistencyData()
{
    CQK3PersistencyManager* store = Store();
    if (!store)
        return 0;
    gCMemFile list;
    if (store->GetPersistedData(long(kPanelStateList), AddressOf(static_cast<gCStream*>(&list))) == 0 &&
        list.Length() > 0 && list.Rewind() == 0)
    {
        gCRecordReader reader(&list);
        bool more = false;
        // The first record that does not fit in the block ends the list;
        // the records before it stay, and the globals are still read.
        if (reader.OpenRun() == 0)
            while (reader.Next(more) == 0 && more)
                if (uint32_t(reader.Tag()) == CQK3PanelState::kRecordTag)
                    (void)Keep(ReadState(reader), m_aPanelStates);
    }
    // The globals are read whatever the list held: writing keeps them also
    // when there are no records (after a reset), and a damaged value must
    // never reach every pane unclamped.
    float scale = m_rGlobalScale;
    if (store->GetPersistedData(long(kGlobalScaleRecord), AddressOf(&scale)) == 0)
        m_rGlobalScale = ClampGlobalScale(scale);
    float rotation = m_rGlobalRotation;
    if (store->GetPersistedData(long(kGlobalRotationRecord), AddressOf(&rotation)) == 0)
        m_rGlobalRotation = ClampGlobalRotation(rotation);
    // The store hands integers and flags out as longs.
    long layout = m_nWorkbenchLayout;
    if (store->GetPersistedData(long(kWorkbenchLayoutRecord), AddressOf(&layout)) == 0)
        m_nWorkbenchLayout = int32_t(layout);
    long flag = m_fWorkbenchFlag;
    if (store->GetPersistedData(long(kWorkbenchFlagRecord), AddressOf(&flag)) == 0)
        m_fWorkbenchFlag = int32_t(flag);
    return 0;
}

long CQK3PanelStateManager::WritePersistencyData(gCStream* stream)
{
    if (!stream)
        return 0;
    using P = gCPersistencyUtils;
    gCMemFile list;
    for (long k = 0; k < m_aPanelStates.GetSize(); ++k)
        if (const CQK3PanelState* state = m_aPanelStates[k])
            (void)state->PersistPanelState(&list);
    // An empty list is written too: leaving it out would let the old file's
    // list come back at the next start, undoing a reset of the positions.
    static const unsigned char kNothing = 0;
    const CMemBlock* block = list.GetBlock();
    const int64_t length = list.Length();
    const void* bytes = length > 0 && block && block->m_pData ? block->m_pData : &kNothing;
    if (long r = P::WritePersistencyBlock(stream, int32_t(kPanelStateList), bytes, length > 0 ? length : 0))
        return r;
    (void)P::WritePersistencyData(stream, int32_t(kGlobalScaleRecord), m_rGlobalScale);
    (void)P::WritePersistencyData(stream, int32_t(kGlobalRotationRecord), m_rGlobalRotation);
    (void)P::WritePersistencyData(stream, int32_t(kWorkbenchLayoutRecord), m_nWorkbenchLayout);
    (void)P::WritePersistencyData(stream, int32_t(kWorkbenchFlagRecord), m_fWorkbenchFlag);
    return 0;
}

bool CQK3PanelStateManager::KeepsState(long persistencyID)
{
    const uint32_t id = uint32_t(persistencyID);
    return id != 0 && id != 0xFFFFFFFFu;
}

CQK3PanelState* CQK3PanelStateManager::GetStateForPanel(long persistencyID, long createDefault)
{
    if (!KeepsState(persistencyID))
        return nullptr;
    for (long k = 0; k < m_aPanelStates.GetSize(); ++k)
    {
        CQK3PanelState* state = m_aPanelStates[k];
        if (state && uint32_t(state->m_nPersistencyID) == uint32_t(persistencyID))
            return state;
    }
    return createDefault ? GetDefaultStateForPanel(persistencyID) : nullptr;
}

CQK3PanelState* CQK3PanelStateManager::GetDefaultStateForPanel(long persistencyID)
{
    if (!KeepsState(persistencyID))
        return nullptr;
    auto* state = new CQK3PanelState;
    if (!state)
        return nullptr;
    const uint32_t id = uint32_t(persistencyID);
    state->m_nPersistencyID = int32_t(id);
    state->m_rScale = m_rGlobalScale;
    state->m_rRotation = m_rGlobalRotation;
    state->m_fUseDefaultPosition = 1;
    if (id == kColourPickerPodState || id == kToolPickerPodState || id == kMenuBarPodState)
    {
        state->m_fVisible = 1;
        state->m_fInMainWindow = 1;
    }
    return Keep(state, m_aPanelStates);
}

long CQK3PanelStateManager::StorePanelState(const CQK3PanelState* state)
{
    // A record of no pane would be appended anew on every store: the lookup
    // never finds it again.
    if (!state || !KeepsState(state->m_nPersistencyID))
        return 0;
    CQK3PanelState* own = GetStateForPanel(state->m_nPersistencyID, 0);
    if (!own)
        own = Keep(new CQK3PanelState, m_aPanelStates);
    if (own)
        *own = *state;
    return 0;
}

long CQK3PanelStateManager::ResetAllPanelStates()
{
    for (long k = 0; k < m_aPanelStates.GetSize(); ++k)
        delete m_aPanelStates[k];
    m_aPanelStates.RemoveAll();
    return 0;
}

CQK3PanelState* CQK3PanelStateManager::State(long index) const
{
    if (index < 0 || index >= m_aPanelStates.GetSize())
        return nullptr;
    return m_aPanelStates[index];
}

long CQK3PanelStateManager::GetPanelIDForPersistencyID(long persistencyID)
{
    // Ids are 32-bit: a caller may hand one over sign-extended or not.
    if (persistencyID < long(INT32_MIN) || persistencyID > long(UINT32_MAX))
        return -1;
    const uint32_t n = uint32_t(persistencyID) - kFirstPersistencyID;
    return n < uint32_t(kPersistencyIDCount) ? kPanelIDs[n] : -1;
}

long CQK3PanelStateManager::GetPersistencyIDForPanelID(long panelID)
{
    if (panelID < 0)
        return -1;
    for (long n = 0; n < kPersistencyIDCount; ++n)
        if (kPanelIDs[n] == panelID)
            return long(kFirstPersistencyID) + n;
    return -1;
}

float CQK3PanelStateManager::ClampGlobalScale(float scale)
{
    // A NaN passes every comparison-based clamp untouched; it gets the
    // construction value instead.
    if (std::isnan(scale))
        return 1.0f;
    return scale < kMinGlobalScale ? kMinGlobalScale : scale > kMaxGlobalScale ? kMaxGlobalScale : scale;
}

float CQK3PanelStateManager::ClampGlobalRotation(float rotation)
{
    // Negative, zero and NaN alike give no rotation.
    if (!(rotation > 0.0f))
        return 0.0f;
    return rotation < 1.0f ? rotation : 1.0f;
}

long CQK3PanelStateManager::SetGlobalScale(float scale)
{
    m_rGlobalScale = ClampGlobalScale(scale);
    for (long k = 0; k < m_aPanelStates.GetSize(); ++k)
        if (CQK3PanelState* state = m_aPanelStates[k])
            state->m_rScale = m_rGlobalScale;
    Announce(msgGlobalPanelScale, &m_rGlobalScale, true);
    return 0;
}

long CQK3PanelStateManager::SetGlobalRotation(float rotation)
{
    m_rGlobalRotation = ClampGlobalRotation(rotation);
    for (long k = 0; k < m_aPanelStates.GetSize(); ++k)
        if (CQK3PanelState* state = m_aPanelStates[k])
            state->m_rRotation = m_rGlobalRotation;
    // The panes turn in place; no redraw is asked for afterwards.
    Announce(msgGlobalPanelRotation, &m_rGlobalRotation, false);
    return 0;
}

void CQK3PanelStateManager::Announce(uint32_t message, float* value, bool redraw)
{
    CStartupUIManager* ui = UIManager();
    CBackdrop* backdrop = ui ? ui->Backdrop() : nullptr;
    // Every pane changes at once: one redraw for all of them.
    if (backdrop)
        backdrop->SetRedrawPrevented(1);
    (void)SetUIData(message, this, AddressOf(value));
    // The pods stand by the panels' sizes: they are laid out afresh.
    if (CQK3PodManager* pods = CQK3PodManager::Current())
        (void)pods->UpdatePodsForGlobalStateChange(0);
    if (backdrop)
    {
        backdrop->SetRedrawPrevented(0);
        if (redraw)
            (void)backdrop->PassRedraw();
    }
}

long CQK3PanelStateManager::AddModalPane(CQK3Pane* pane)
{
    if (!pane)
        return 0;
    for (long k = 0; k < m_aModalPanes.GetSize(); ++k)
        if (m_aModalPanes[k] == pane)
            return 0;
    const long count = m_aModalPanes.GetSize();
    if (count > 0 && m_aModalPanes[count - 1])
        (void)m_aModalPanes[count - 1]->SetTargetOpacity(0.75f, -1, 1, 0);
    if (m_aModalPanes.Add(pane))
        return 0;
    if (m_aModalPanes.GetSize() == 1)
        if (CQK3MenuManagerFace* menus = MenuManager())
            (void)menus->DisableAllMenus();
    return 0;
}

long CQK3PanelStateManager::RemoveModalPane(CQK3Pane* pane)
{
    if (!pane)
        return 0;
    // Only the pane goes: a dialog over it stays up, and so do the menus'
    // disabled state while it does.
    for (long k = m_aModalPanes.GetSize(); k-- > 0;)
    {
        if (m_aModalPanes[k] != pane)
            continue;
        const bool top = k == m_aModalPanes.GetSize() - 1;
        m_aModalPanes.RemoveAt(k, 1);
        if (top && m_aModalPanes.GetSize() > 0)
            if (CQK3Pane* below = m_aModalPanes[m_aModalPanes.GetSize() - 1])
                (void)below->SetTargetOpacity(1.0f, -1, 1, 0);
        if (m_aModalPanes.GetSize() == 0)
            if (CQK3MenuManagerFace* menus = MenuManager())
                (void)menus->EnableAllMenus();
        break;
    }
    return 0;
}

CQK3MenuManagerFace* CQK3PanelStateManager::MenuManager()
{
    CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
    return ui ? ui->m_pMenuManager : nullptr;
}

long CQK3PanelStateManager::ProcessData(uint32_t id, const void*, int64_t value, long)
{
    if (id == msgWritePersistentData && value)
        (void)WritePersistencyData(reinterpret_cast<gCStream*>(static_cast<intptr_t>(value)));
    return 0;
}
