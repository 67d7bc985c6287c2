/*
 * Shows the styluses known to the backbone as a scrolling list of blocks and turns clicks, menus
 * and prompts into changes to their state. The backbone holds the stylus states; the pane keeps an
 * entry per block, which ties a stylus ID to a widget and to a number of its own. That number
 * travels through widget user data, menus and the rename prompt and leads back to the entry.
 * Removing, clearing and assigning go out as backbone messages, and the list changes when
 * ProcessContentData receives the matching message. Names and locks are written straight into the
 * state, after which the pane refreshes the block itself.
 */
#include "CQK4StylusControlPane.h"

#include <algorithm>

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3PromptPane.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CQK4ToggleControl.h"
#include "CStartupUIManager.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "CVTLBackbone.h"
#include "MessageIds.h"
#include "ToolboxSupport.h"
#include "gCFRef.h"
#include "gCStringTable.h"
#include "StylusListSupport.h"

namespace styluscontrolpane
{
int64_t Address(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

gCString Text(uint32_t id)
{
    CAppBase* app = CAppBase::m_pApp;
    gCStringTable* table = app ? app->GetStringTable() : nullptr;
    return table ? table->GetString(id, 0) : gCString();
}

// Looks the state up afresh at each use instead of keeping a pointer in the entry, so callers must
// test for null: a stylus may have gone since its block was made.
CVTLBackbone::CStylusState* StateOf(gCCmdTarget* asker, uint64_t stylusID)
{
    CVTLBackbone::SStylusStateRequest request;
    request.m_nStylusID = stylusID;
    (void)asker->GetBackboneData(msgFindStylusState, asker, Address(&request));
    return request.m_pState;
}

// A label wider than its panel shrinks a point at a time, at most six
// times and not below 9 points, then moves down by what the smaller size
// leaves free.
void FitLabel(CTxWidget* label, long width)
{
    if (!label)
        return;
    const float before = label->FontPointHeight();
    // A 14-point label that first fits at 11 points takes three steps here and is then moved down
    // by 2 below.
    for (int step = 0; step < 6 && long(label->Width()) > width && label->FontPointHeight() > 9.0f; ++step)
        (void)label->SetFontPointHeight(label->FontPointHeight() - 1.0f, 1, 0);
    // An unchanged size means the label fitted or was already at the limit, so its position stays
    // as it is.
    if (label->FontPointHeight() == before)
        return;
    // Adding 0.5 before the cast rounds to the nearest point. Sizes of 13 and above are not moved.
    const long size = long(label->FontPointHeight() + 0.5f);
    const long down = size <= 10 ? 3 : size == 11 ? 2 : size == 12 ? 1 : 0;
    (void)label->SetPosition(label->ClientRect().left, label->ClientRect().top + down, 0);
}

// Sets the text first and fits it afterwards, because the fit depends on the width of the new
// text. The second label of the stored panel starts at the left edge; the others keep their left
// position. A missing parent or label is ignored.
void SetLabel(CWidget* parent, int32_t id, const gCString& text)
{
    auto* label = parent ? dynamic_cast<CTxWidget*>(parent->FindByID(uint32_t(id))) : nullptr;
    if (!label)
        return;
    (void)label->SetText(text, 1, 0);
    (void)label->SetPosition(id == CQK4StylusControlPane::kSecondLabelID && parent->GetResourceID() ==
                                         CQK4StylusControlPane::kStoredPanelID
                                 ? 0
                                 : label->ClientRect().left,
                             label->ClientRect().top, 0);
    FitLabel(label, long(parent->Width()));
}
} // namespace styluscontrolpane

using namespace styluscontrolpane;

CQK4StylusControlPane::CQK4StylusControlPane()
{
    m_nContentsResource = kPanelID;
    m_nPersistencyID = int32_t(kPersistencyID);
}

CQK4StylusControlPane::~CQK4StylusControlPane()
{
    // Entries are plain pointers owned by the pane, and the scroll bar was made without
    // AddControl, so both are deleted here.
    ClearStoredStylusStates();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
}

// --- Set-up ---

long CQK4StylusControlPane::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    if (auto* shade = dynamic_cast<CCoWidget*>(root->FindByID(uint32_t(kShadeID))))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shade);
    m_pListFrame = root->FindByID(uint32_t(kListFrameID));
    m_pList = m_pListFrame ? m_pListFrame->FindByID(uint32_t(kListID)) : nullptr;
    // The list, its frame and the scroll bar's host are required, and set-up fails with 24 without
    // them. The shade and the tracking switch may be missing.
    if (!m_pListFrame || !m_pList)
        return 24;
    CWidget* host = root->FindByID(uint32_t(kScrollBarID));
    if (!host)
        return 24;
    // Gives the scroll bar the frame as its view and the list as the content that moves inside it.
    // The record is on the stack and serves only the SetupRoot call.
    CQK3ScrollBarConstruction construction;
    construction.m_pView = m_pListFrame;
    construction.m_pContent = m_pList;
    m_pScrollBar = new CQK3ScrollBar;
    if (m_pScrollBar->SetupRoot(host, this, Address(&construction), kScrollBarID))
    {
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        return 24;
    }
    if (CWidget* switchHost = root->FindByID(uint32_t(kTrackingID)))
    {
        m_pTracking = dynamic_cast<CQK4ToggleControl*>(AddControl(new CQK4ToggleControl, switchHost, 0, kTrackingID));
        // A switch that could not be set up is hidden. m_pTracking is then null, which the later
        // users of it check.
        if (!m_pTracking)
            (void)switchHost->SetVisibility(0, 0);
    }
    (void)AddControl(new CQK3PushButton, root->FindByID(uint32_t(kMenuButtonID)), kMenuButtonCaption, kMenuButtonID);
    return 0;
}

// The order matters: the list is built first, then collapsed if per-stylus settings are off, and
// last the current stylus is highlighted among the new blocks.
long CQK4StylusControlPane::PrepareForShow(long, long, int64_t)
{
    (void)SetupList(0);
    (void)UpdateTrackStylusState(0);
    return HighlightStylusBlock(CurrentStylus(), 0);
}

long CQK4StylusControlPane::ContentsResized()
{
    return m_pScrollBar ? m_pScrollBar->UpdateForSizeChange(1) : 0;
}

long CQK4StylusControlPane::UpdateLocalPanelStyle(CPixel colour)
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    // The highlight is derived from the panel colour, so a new panel colour means colouring the
    // blocks again.
    return HighlightStylusBlock(CurrentStylus(), 1);
}

uint64_t CQK4StylusControlPane::CurrentStylus()
{
    // Starts at 0, so a request that fills nothing in reads as no current stylus.
    uint64_t current = 0;
    (void)GetBackboneData(msgCurrentStylusID, this, Address(&current));
    return current;
}

// --- Entries ---

void CQK4StylusControlPane::ClearStoredStylusStates()
{
    // Deletes the entries but not their block widgets. Callers that rebuild the list must take the
    // blocks out themselves, as SetupList does just before.
    for (long k = 0; k < m_aEntries.GetSize(); ++k)
        delete m_aEntries[k];
    m_aEntries.RemoveAll();
}

// Searches by the entry's own number, not by the stylus ID. A number whose entry has been deleted
// finds nothing, where a kept pointer would dangle.
CQK4StylusControlPane::CStylusEntry* CQK4StylusControlPane::EntryByUID(long uid) const
{
    for (long k = 0; k < m_aEntries.GetSize(); ++k)
        if (m_aEntries[k]->m_nUID == uid)
            return m_aEntries[k];
    return nullptr;
}

CQK4StylusControlPane::CStylusEntry* CQK4StylusControlPane::EntryByStylusUID(uint64_t stylusID) const
{
    const long index = GetIndexForItemWithID(stylusID);
    return index >= 0 ? m_aEntries[index] : nullptr;
}

long CQK4StylusControlPane::GetIndexForItemWithID(uint64_t stylusID) const
{
    for (long k = 0; k < m_aEntries.GetSize(); ++k)
        if (m_aEntries[k]->m_nStylusID == stylusID)
            return k;
    return -1;
}

CQK4StylusControlPane::CStylusEntry* CQK4StylusControlPane::EntryOfControl(CQK2Control* control) const
{
    CWidget* host = control ? control->Root() : nullptr;
    // User data is unsigned 32-bit. Going through int32_t restores the sign, so a stored
    // 0xFFFFFFFF reads as -1 even where long has 64 bits.
    return host ? EntryByUID(long(int32_t(host->GetUserData(0)))) : nullptr;
}

// --- The list ---

long CQK4StylusControlPane::SetupList(long redraw)
{
    if (!m_pList)
        return 6;
    // The block array holds bare pointers, so it is emptied before the widgets leave the list and
    // the entries are deleted.
    m_aBlocks.RemoveAll();
    (void)m_pList->RemoveChildren(0);
    ClearStoredStylusStates();
    CVTLBackbone::CStylusStates* states = nullptr;
    (void)GetBackboneData(msgStylusStates, this, Address(&states));
    // With no states to show, the now empty list is still laid out, so the frame and scroll bar
    // follow.
    if (!states)
        return PositionListContents(nullptr, redraw);
    for (const auto& state : *states)
    {
        if (!state)
            continue;
        auto* entry = new CStylusEntry(state->m_nStylusID);
        // The entry is handed over before it is listed; GetBlockForStylusID then fills it in but
        // does not add it to m_aEntries. Positioning is off here, since the whole list is laid out
        // once the loop is done.
        if (!GetBlockForStylusID(state->m_nStylusID, 1, 0, 0, entry) || m_aEntries.Add(entry))
        {
            // A block that is set here means the widget was made but the entry could not be
            // listed. That block was appended last, so the last array element is the one to take
            // out.
            if (entry->m_pBlock)
            {
                (void)m_aBlocks.RemoveAt(m_aBlocks.GetSize() - 1, 1);
                (void)m_pList->RemoveChild(entry->m_pBlock, 0);
            }
            delete entry;
        }
    }
    CWidget* first = m_aBlocks.GetSize() > 0 ? m_aBlocks[0] : nullptr;
    (void)PositionListContents(first, 1);
    return PositionListContents(first, redraw);
}

// Returns the block already listed for the stylus, or makes one if create is set. Without an entry
// it makes and lists its own; a caller that passes one stays responsible for listing it and for
// deleting it on failure. Null means no block was found or made.
CWidget* CQK4StylusControlPane::GetBlockForStylusID(uint64_t stylusID, long create, long position, long redraw,
                                                    CStylusEntry* entry)
{
    if (CStylusEntry* listed = EntryByStylusUID(stylusID))
        return listed->m_pBlock;
    if (!create || !m_pList)
        return nullptr;
    // Remembers whose entry it is, so that a failure below undoes only an entry added here and
    // leaves the caller's alone.
    bool made = false;
    if (!entry)
    {
        entry = new CStylusEntry(stylusID);
        if (m_aEntries.Add(entry))
        {
            delete entry;
            return nullptr;
        }
        made = true;
    }
    CWidget* block = CWidget::CreateFromRes(kBlockID, nullptr, nullptr);
    if (!block || m_pList->AddChild(block, 0))
    {
        // Also reached when the widget could not be created; deleting a null pointer does nothing.
        delete block;
        if (made)
        {
            (void)m_aEntries.RemoveAt(m_aEntries.GetSize() - 1, 1);
            delete entry;
        }
        return nullptr;
    }
    (void)block->SetUserData(0, uint32_t(entry->m_nUID));
    // Set before the buttons and contents are filled in, so that from here on SetupList can tell
    // that there is a block to undo.
    entry->m_pBlock = block;
    const struct
    {
        int32_t id;
        uint32_t slot;
    } buttons[] = {{kBlockMenuButtonID, 0}, {kLockButtonID, 2}, {kHeaderID, 1}};
    // Each button's host carries the entry's number, which is how EntryOfControl gets from a click
    // to the stylus. A button that fails to set up is dropped, and the block is kept without it.
    for (const auto& b : buttons)
        if (CWidget* host = block->FindByID(uint32_t(b.id)))
        {
            auto* button = new CQK2Button;
            if (button->SetupRoot(host, this, 0, b.id))
                delete button;
            else
            {
                (void)host->SetUserData(0, uint32_t(entry->m_nUID));
                (void)block->SetUserObject(b.slot, button);
            }
        }
    (void)UpdateBlockContents(entry, 0, block);
    (void)m_aBlocks.Add(block);
    // A single new stylus is placed at once, starting from its own block; a full rebuild passes 0
    // and lays out at the end.
    if (position)
        (void)PositionListContents(block, redraw);
    return block;
}

// Fills the block from the current state of its stylus: type and name, lock picture, and either
// the stored tool and preset or the notice that nothing is stored. It returns 6 without an entry
// or block. A stylus that has no state leaves the block as it was and gives 0.
long CQK4StylusControlPane::UpdateBlockContents(CStylusEntry* entry, long redraw, CWidget* block)
{
    if (!entry || !block)
        return 6;
    CVTLBackbone::CStylusState* state = StateOf(this, entry->m_nStylusID);
    if (!state)
        return 0;
    if (CWidget* header = block->FindByID(uint32_t(kHeaderID)))
    {
        gCString kind = state->GetStylusTypeName();
        kind += gCString(u":");
        SetLabel(header, kFirstLabelID, kind);
        SetLabel(header, kSecondLabelID, state->m_csName.IsEmpty() ? Text(kUnnamedText) : state->m_csName);
    }
    CWidget* lock = block->FindByID(uint32_t(kLockImageID));
    // The lock may be a mask or an image widget. Both take picture 1 for locked and 0 for
    // unlocked.
    if (auto* mask = dynamic_cast<CMaskWidget*>(lock))
        (void)mask->SetImage(long(state->m_fLocked ? 1 : 0), 0, 0);
    else if (auto* image = dynamic_cast<CImWidget*>(lock))
        (void)image->SetImage(long(state->m_fLocked ? 1 : 0), 0, 0);
    CWidget* stored = block->FindByID(uint32_t(kStoredID));
    CWidget* nothing = block->FindByID(uint32_t(kNothingStoredID));
    // Tool type 0 means the stylus has nothing stored. The two areas exclude each other, so one is
    // hidden whenever the other is shown.
    if (state->m_nToolType != 0)
    {
        if (nothing)
            (void)nothing->SetVisibility(0, 0);
        if (stored)
            (void)stored->SetVisibility(1, 0);
        if (CWidget* panel = stored ? stored->FindByID(uint32_t(kStoredPanelID)) : nullptr)
        {
            gCString tool = Text(kToolCaption);
            tool += gCString(u" ");
            // The tool type also serves as the string ID of the tool's name. A text beginning with
            // two percent signs counts as no name and gives the unknown-tool text; the length test
            // comes first so that neither character is read past the end.
            const gCString toolName = Text(state->m_nToolType);
            tool += toolName.GetLength() >= 2 && toolName[0] == u'%' && toolName[1] == u'%' ? Text(kUnknownToolText)
                                                                                          : toolName;
            gCString preset = Text(kPresetCaption);
            preset += gCString(u" ");
            // The preset is kept as a file reference, of which only the file name is shown. An
            // empty one is not turned into a reference and ends up as the unnamed text.
            const gCString presetName = state->m_csPresetName.IsEmpty()
                                            ? gCString()
                                            : gCFRef(state->m_csPresetName).FileName();
            preset += presetName.IsEmpty() ? Text(kUnnamedText) : presetName;
            SetLabel(panel, kFirstLabelID, tool);
            SetLabel(panel, kSecondLabelID, preset);
            for (int32_t id : {kFirstLabelID, kSecondLabelID})
                if (CWidget* label = panel->FindByID(uint32_t(id)))
                    (void)label->SetPosition(0, label->ClientRect().top, 0);
        }
        // The stored tool's picture, stretched into the icon, whose own
        // alpha shapes it.
        CQK3UIManagerFace* ui = UIManager();
        // The picture is found by way of the tool's command. Without a UI manager the command is
        // -1, and a negative command leaves the icon as it is.
        const long command = ui ? ui->GetToolCommandFromToolID(long(state->m_nToolType)) : -1;
        auto* icon = dynamic_cast<CImWidget*>(block->FindByID(uint32_t(kIconID)));
        CImage* source = icon && command >= 0
                             ? CImage::CreateSharedFromRes(
                                   int32_t(CQK3UIManager::GetImageIDForCommand(uint32_t(command))), nullptr, nullptr)
                             : nullptr;
        CImage* picture = source ? toolbox::OwnPicture(icon) : nullptr;
        // The stretch returns 0 on success, and only then is the icon told that its picture
        // changed.
        if (picture && !CStretcher::StretchHiQPreserveDestAlpha(picture, source))
            (void)icon->AlphaChanged(0);
    }
    else
    {
        if (stored)
            (void)stored->SetVisibility(0, 0);
        if (nothing)
            (void)nothing->SetVisibility(1, redraw);
    }
    if (redraw)
        (void)block->InvalidateTotal(1);
    return 0;
}

// Returns the panel colour itself when it stands out enough, otherwise a fixed light highlight. It
// works out the lightness and saturation of the HSL model from the three colour bytes and ignores
// alpha.
uint32_t CQK4StylusControlPane::HighlightColour(uint32_t panelColour)
{
    const float r = float((panelColour >> 16) & 0xFF) / 255.0f;
    const float g = float((panelColour >> 8) & 0xFF) / 255.0f;
    const float b = float(panelColour & 0xFF) / 255.0f;
    const float most = std::max({r, g, b}), least = std::min({r, g, b});
    const float lightness = (most + least) / 2.0f;
    float saturation = 0.0f;
    // Equal channels keep saturation 0, which also avoids dividing by zero for pure black and pure
    // white.
    if (most != least)
        saturation = lightness <= 0.5f ? (most - least) / (most + least) : (most - least) / (2.0f - most - least);
    // Rejects colours that are too dark, too light or too grey. For 0xFFD3FF4C the lightness is
    // about 0.65 and the saturation 1, so it is kept; 0xFF808080 has saturation 0 and gives the
    // light highlight.
    if (lightness <= 0.2f || lightness > 0.85f || saturation < 0.2f)
        return kLightHighlight;
    return panelColour;
}

long CQK4StylusControlPane::HighlightStylusBlock(uint64_t stylusID, long redraw)
{
    CQK3UIManagerFace* ui = UIManager();
    const uint32_t highlight = HighlightColour(ui ? ui->PanelColour() : kPlainBackground);
    // Goes through all entries, so the block highlighted before returns to the plain colour in the
    // same pass. An ID that is not listed leaves every block plain.
    for (long k = 0; k < m_aEntries.GetSize(); ++k)
    {
        CWidget* block = m_aEntries[k]->m_pBlock;
        if (!block)
            continue;
        const uint32_t colour = m_aEntries[k]->m_nStylusID == stylusID ? highlight : kPlainBackground;
        for (int32_t id : {kBackgroundID, kToolAreaID})
            if (auto* area = dynamic_cast<CCoWidget*>(block->FindByID(uint32_t(id))))
                (void)area->SetClientColour(CPixel(colour), 0);
    }
    if (redraw && m_pListFrame)
        (void)m_pListFrame->InvalidateTotal(1);
    return 0;
}

// Brings the switch, the list and the scroll bar in line with the backbone's per-stylus setting.
// Switching off hides the blocks but keeps them, so switching on again needs a new layout and no
// rebuild.
long CQK4StylusControlPane::UpdateTrackStylusState(long redraw)
{
    int32_t on = 0;
    (void)GetBackboneData(msgPerStylusSettings, this, Address(&on));
    if (m_pTracking)
        (void)m_pTracking->SetIndicatorState(on ? 1 : 0, 0);
    if (m_pList)
    {
        if (on)
        {
            (void)PositionListContents(nullptr, 0);
            (void)m_pList->SetVisibility(1, 0);
        }
        else
        {
            (void)m_pList->SetHeight(0, 0);
            (void)m_pList->SetVisibility(0, 0);
        }
    }
    // Comes after the list's height has changed, because the scroll bar has to take in the new
    // content size.
    if (m_pScrollBar)
    {
        (void)m_pScrollBar->ContentSizeChanged(0);
        if (CWidget* bar = m_pScrollBar->Root())
            (void)bar->SetActive(on ? 1 : 0);
    }
    if (redraw && m_pContents)
        (void)m_pContents->InvalidateTotal(1);
    return 0;
}

long CQK4StylusControlPane::PositionListContents(CWidget* from, long redraw)
{
    return styluslist::PositionBlocks(m_aBlocks, m_pList, m_pListFrame, m_pScrollBar, from, redraw);
}

long CQK4StylusControlPane::EnsureItemVisible(CWidget* item, long redraw)
{
    return styluslist::EnsureVisible(item, m_pList, m_pListFrame, m_pScrollBar, redraw);
}

// Takes one stylus out of the pane's list; the backbone's state is not touched. The block leaves
// the array before its widget leaves the list, and the entry is deleted last because its block
// pointer is needed until then. An unknown ID changes nothing.
long CQK4StylusControlPane::RemoveItemByStylusUID(uint64_t stylusID, long redraw)
{
    const long index = GetIndexForItemWithID(stylusID);
    if (index < 0)
        return 0;
    CStylusEntry* entry = m_aEntries[index];
    if (CWidget* block = entry->m_pBlock)
    {
        for (long k = 0; k < m_aBlocks.GetSize(); ++k)
            if (m_aBlocks[k] == block)
            {
                (void)m_aBlocks.RemoveAt(k, 1);
                break;
            }
        (void)m_pList->RemoveChild(block, 0);
    }
    (void)m_aEntries.RemoveAt(index, 1);
    delete entry;
    return PositionListContents(nullptr, redraw);
}

// --- What the user does ---

void CQK4StylusControlPane::ShowPaneMenu(CWidget* anchor)
{
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kPaneMenuID;
    info.m_nMenuID = kPaneMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    // With an empty list there is nothing to save or remove, so loading stays available while
    // these two are disabled.
    if (m_aEntries.GetSize() == 0)
        info.m_aDisabled = {kSaveItem, kRemoveAllItem};
    (void)menus->DoPopupMenu(&info, this);
}

void CQK4StylusControlPane::ShowBlockMenu(CStylusEntry* entry, CWidget* anchor)
{
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus || !entry)
        return;
    CQK3MenuInfo info;
    info.m_nTextListID = kBlockMenuID;
    info.m_nMenuID = kBlockMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = anchor ? 6 : 0;
    // The menu carries the entry's number, which HandlePopupSelection reads back to learn which
    // block was meant.
    info.m_aCustomData.push_back({kMenuKey, int64_t(entry->m_nUID)});
    // The stylus in hand cannot take itself away.
    if (entry->m_nStylusID == CurrentStylus())
        info.m_aDisabled.push_back(kRemoveItem);
    (void)menus->DoPopupMenu(&info, this);
}

void CQK4StylusControlPane::AskForName(CStylusEntry* entry)
{
    CQK3UIManagerFace* ui = UIManager();
    CVTLBackbone::CStylusState* state = entry ? StateOf(this, entry->m_nStylusID) : nullptr;
    if (!ui || !state)
        return;
    // The prompt starts with the present name, or the unnamed text if there is none, and carries
    // the entry's number under kPromptKey. The answer comes back later as msgPromptAccepted.
    CQK3StringPromptSetup setup(kRenamePrompt, gCPoint(-1, -1),
                                state->m_csName.IsEmpty() ? Text(kUnnamedText) : state->m_csName,
                                CQK3StringPromptSetup::kAnyText, gCString(), 0, 0);
    (void)setup.m_aCustomData.Add(CQK3StringPromptCustomData(kPromptKey, int64_t(entry->m_nUID)));
    (void)ui->ExecuteCommand(kShowStringPrompt, Address(&setup), this, 1);
}

// Handles the answer to AskForName. A prompt without this pane's key, or one whose stylus has gone
// in the meantime, gives 0 and changes nothing. An empty answer is stored as it is, and the block
// then shows the unnamed text.
long CQK4StylusControlPane::HandlePromptAnswer(const void* data, int64_t textAddress)
{
    auto* prompt = static_cast<const CQK3PromptPane*>(data);
    const CQK3StringPromptCustomData* marker = prompt ? prompt->GetCustomData(kPromptKey) : nullptr;
    const auto* text = reinterpret_cast<const gCString*>(intptr_t(textAddress));
    CStylusEntry* entry = marker ? EntryByUID(long(marker->m_nValue)) : nullptr;
    CVTLBackbone::CStylusState* state = entry ? StateOf(this, entry->m_nStylusID) : nullptr;
    if (!state || !text)
        return 0;
    state->m_csName = *text;
    (void)UpdateBlockContents(entry, 1, entry->m_pBlock);
    return 2;
}

// Returns 2 for the pane's own buttons, even if their entry can no longer be found, and 0 for
// others.
long CQK4StylusControlPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kMenuButtonID:
        ShowPaneMenu(control->Root());
        return 2;
    case kBlockMenuButtonID:
        ShowBlockMenu(EntryOfControl(control), control->Root());
        return 2;
    case kLockButtonID:
        if (CStylusEntry* entry = EntryOfControl(control))
            if (CVTLBackbone::CStylusState* state = StateOf(this, entry->m_nStylusID))
            {
                // The flag is flipped directly in the backbone's state without a message, so the
                // block is refreshed by hand.
                state->m_fLocked = state->m_fLocked ? 0 : 1;
                (void)UpdateBlockContents(entry, 1, entry->m_pBlock);
            }
        return 2;
    case kHeaderID:
        AskForName(EntryOfControl(control));
        return 2;
    default:
        return 0;
    }
}

long CQK4StylusControlPane::HandlePopupSelection(long menu, long item)
{
    if (menu == kPaneMenuID)
    {
        // Saving and loading stylus files belong to the startup UI manager. Under another kind of
        // manager the cast gives null and both items do nothing.
        auto* ui = dynamic_cast<CStartupUIManager*>(UIManager());
        switch (uint32_t(item))
        {
        case kSaveItem:
            if (ui)
                (void)ui->SaveStylusFile(); // failures are shown there
            break;
        case kLoadItem:
            if (ui)
                (void)ui->LoadStylusFile();
            break;
        // A stylus ID of 0 stands for all of them, as it does where ProcessContentData receives
        // this message.
        case kRemoveAllItem:
            (void)SetBackboneData(msgRemoveStylus, this, 0);
            break;
        default:
            break;
        }
        return 2;
    }
    if (menu != kBlockMenuID)
        return 0;
    CQK3UIManagerFace* ui = UIManager();
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    const CQK3MenuCustomData* data = menus ? menus->GetCustomData(kMenuKey) : nullptr;
    CStylusEntry* entry = data ? EntryByUID(long(data->m_nValue)) : nullptr;
    // The entry may have gone while the menu was open. The selection still counts as handled.
    if (!entry)
        return 2;
    const auto id = int64_t(entry->m_nStylusID);
    switch (uint32_t(item))
    {
    case kAssignItem:
        (void)SetBackboneData(msgAssignToStylus, this, id);
        break;
    case kClearItem:
        (void)SetBackboneData(msgClearStylusSettings, this, id);
        break;
    case kRemoveItem:
        // Checked again although the menu disables the item, since another stylus may have become
        // current while the menu was open.
        if (entry->m_nStylusID != CurrentStylus())
            (void)SetBackboneData(msgRemoveStylus, this, id);
        break;
    default:
        break;
    }
    return 2;
}

// The meaning of value depends on the code: the address of a float for a changed control, the
// address of the text for a prompt, and the stylus ID for the stylus messages.
long CQK4StylusControlPane::ProcessContentData(uint32_t code, const void* data, int64_t value, long)
{
    const auto id = uint64_t(value);
    switch (code)
    {
    case msgControlValueChanged:
    {
        auto* control = static_cast<const CQK2Control*>(data);
        const auto* at = reinterpret_cast<const float*>(intptr_t(value));
        // Reacts to the tracking switch alone; other controls, the scroll bar included, give 0.
        if (!control || control != m_pTracking || !at)
            return 0;
        int32_t on = *at == 1.0f ? 1 : 0;
        (void)SetBackboneData(msgPerStylusSettings, this, Address(&on));
        return 2;
    }
    case msgPromptAccepted:
        return HandlePromptAnswer(data, value);
    // An ID takes out that one block, while 0 means all were removed and the list is built anew.
    case msgRemoveStylus:
        if (id)
            (void)RemoveItemByStylusUID(id, 1);
        else
            (void)SetupList(1);
        return 0;
    case msgClearStylusSettings:
        if (!id)
        {
            (void)SetupList(1);
            return 0;
        }
        // With an ID, clearing and assigning both change one stylus's stored settings, so
        // refreshing its block covers either.
        [[fallthrough]];
    case msgAssignToStylus:
        if (CStylusEntry* entry = EntryByStylusUID(id))
            (void)UpdateBlockContents(entry, 1, entry->m_pBlock);
        return 0;
    // Makes, lists and places the block first, so that the highlight finds an entry to colour. For
    // a stylus already listed, the existing block is kept and merely highlighted.
    case msgNewStylus:
        (void)GetBlockForStylusID(id, 1, 1, 1, nullptr);
        (void)HighlightStylusBlock(id, 1);
        return 0;
    // The updated stylus also becomes the highlighted one, and the block highlighted before turns
    // plain.
    case msgStylusUpdated:
        if (CStylusEntry* entry = EntryByStylusUID(id))
            (void)UpdateBlockContents(entry, 1, entry->m_pBlock);
        (void)HighlightStylusBlock(id, 1);
        return 0;
    case msgStylusStatesLoaded:
        (void)SetupList(1);
        return 0;
    case msgPerStylusSettings:
        (void)UpdateTrackStylusState(1);
        return 0;
    default:
        return 0;
    }
}
