/*
 * Lists the brushes of a chosen file as rows and writes the selected ones out as preset files.
 * SetupContents comes first: it makes the reader and finds the list widgets that later steps need.
 * PrepareForShow then fills m_aBrushes, and UpdateListContents builds one row and button per
 * brush, storing the brush's index in the button widget. Clicks and keys change only the buttons'
 * lock state, which is the selection itself. CloseModalPane reads it back and writes through
 * WriteBrushPreset. Buttons and scroll bar belong to the pane and have to go before the widgets
 * they are bound to.
 */
#include "CQK3PSBrushImportPane.h"

#include "CAppBase.h"
#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CImNav.h"
#include "CImWidget.h"
#include "CMaskWidget.h"
#include "CQK2Button.h"
#include "CQK3PresetManager.h"
#include "CQK3PresetManagerFace.h"
#include "CQK3ResourceCollection.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3ToolPreset.h"
#include "CQK3ToolPresetsPane.h"
#include "CQK3UIManagerFace.h"
#include "CStickerGun.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCMemFile.h"
#include "gCStringTable.h"

namespace brushimportpane
{
gCString TableText(uint32_t id)
{
    // Without an application object or a string table the text is empty, so callers can use the
    // result unchecked.
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return strings ? strings->GetString(id, 0) : gCString();
}

void Report(long code)
{
    ReportError(code, TableText(CQK3PSBrushImportPane::kFailedText));
}

long ShowHighlight(CWidget* highlight, long index)
{
    // The highlight may be either of two widget kinds, so its type is tested at run time. A
    // highlight of another kind is left alone and counts as success.
    if (auto* masked = dynamic_cast<CMaskWidget*>(highlight))
        return masked->SetImage(index, 0, 0);
    if (auto* image = dynamic_cast<CImWidget*>(highlight))
        return image->SetImage(index, 0, 0);
    return 0;
}

// Brush files hold their tips dark on light; the rows and icons show them
// light on dark.
void InvertColours(CImage& image)
{
    CImNav nav(&image);
    // An image that cannot be locked keeps its colours.
    if (!nav.IsLocked())
        return;
    for (int32_t y = 0; y < nav.m_nHeight; ++y)
    {
        CPixel* row = nav.Row(y);
        // The mask flips red, green and blue and leaves the top byte, the alpha, alone: 0xFF102030
        // becomes 0xFFEFDFCF.
        for (int32_t x = 0; x < nav.m_nWidth; ++x)
            row[x] = CPixel(row[x].Value() ^ 0x00FFFFFFu);
    }
}

// The tip stretched into the row's picture, which is given a picture of
// its own size when it has none.
void DrawTip(CImWidget* widget, CImage* tip)
{
    if (!widget || !tip || widget->Width() <= 0 || widget->Height() <= 0)
        return;
    CImage* image = widget->Image();
    // A picture is reused only when its size matches the widget exactly; otherwise a new one
    // replaces it.
    if (!image || image->GetWidth() != widget->Width() || image->GetHeight() != widget->Height())
    {
        auto* made = new CImage(int32_t(widget->Width()), int32_t(widget->Height()));
        // A picture the widget refuses still belongs to this function and is deleted here; once
        // accepted it is the widget's.
        if (!made->HasPixels() || widget->SetImage(made, 0, 0))
        {
            delete made;
            return;
        }
        image = widget->Image();
    }
    if (CStretcher::StretchBlit(image, tip, 1))
        return;
    // Only the widget's copy is inverted. The tip in m_aBrushes stays dark on light, so
    // WriteBrushPreset can start from it again.
    InvertColours(*image);
    (void)widget->AlphaChanged(0);
}

bool Trimmed(char16_t c, const char16_t* set)
{
    for (; *set; ++set)
        if (c == *set)
            return true;
    return false;
}

gCString TrimBoth(const gCString& text, const char16_t* set)
{
    long first = 0, last = text.GetLength();
    while (first < last && Trimmed(text[first], set))
        ++first;
    while (last > first && Trimmed(text[last - 1], set))
        --last;
    return text.GetMid(first, last - first);
}
} // namespace brushimportpane

CQK3PSBrushImportPane::CQK3PSBrushImportPane()
{
    m_nContentsResource = kPanelID;
    m_nTitleID = kPanelID;
    m_nPersistencyID = kPanelStateID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
}

CQK3PSBrushImportPane::~CQK3PSBrushImportPane()
{
    // The controls let go of their widgets while those are still there.
    DeleteRows();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
}

void CQK3PSBrushImportPane::DeleteRows()
{
    // The array holds plain pointers that the pane owns, so emptying it alone would leak the
    // buttons. A second call finds it empty, which lets the destructor follow msgDeleteAllPanels.
    // The row widgets are not deleted here.
    for (long k = 0; k < m_aRowButtons.GetSize(); ++k)
        delete m_aRowButtons[k];
    m_aRowButtons.RemoveAll();
}

// --- Set-up and showing ---

long CQK3PSBrushImportPane::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    // Without the reader nothing could be listed: the pane is not made
    // (the UI manager tells of a pane that cannot be set up).
    m_pReader = CPSBrushImportFace::Make();
    if (!m_pReader)
        return 24;
    if (auto* shaded = dynamic_cast<CCoWidget*>(root->FindByID(uint32_t(kShadedAreaID))))
        (void)GenerateShadedArea(nullptr, nullptr, 1, shaded);
    m_pListArea = root->FindByID(uint32_t(kListAreaID));
    m_pListContents = m_pListArea ? m_pListArea->FindByID(uint32_t(kListContentsID)) : nullptr;
    if (!m_pListArea || !m_pListContents)
        return 24;
    CWidget* bar = root->FindByID(uint32_t(kScrollBarID));
    // A resource without a scroll bar is accepted, and the other methods test m_pScrollBar for
    // that reason. A bar that is there but cannot be bound fails the set-up below.
    if (!bar)
        return 0;
    // This lives on the stack and is handed over by address, so that address is good only until
    // this function returns.
    CQK3ScrollBarConstruction construction;
    construction.m_pView = m_pListArea;
    construction.m_pContent = m_pListContents;
    m_pScrollBar = new CQK3ScrollBar;
    if (m_pScrollBar->SetupRoot(bar, this, int64_t(reinterpret_cast<intptr_t>(&construction)), kScrollBarID))
    {
        delete m_pScrollBar;
        // Cleared because the destructor deletes the member again.
        m_pScrollBar = nullptr;
        return 24;
    }
    return 0;
}

long CQK3PSBrushImportPane::PrepareForShow(long, long, int64_t value)
{
    // Emptied before any check, so no early return leaves an earlier file's brushes behind.
    m_aBrushes.clear();
    const auto* chosen = reinterpret_cast<const gCFRef*>(intptr_t(value));
    if (!chosen || !m_pReader)
        return 6;
    gCFRef file;
    // A missing file gives an empty list without a message, unlike one that is there but fails to
    // open.
    if (file.SetFileReference(chosen->FileReference()) != 0 || !gCFileIO::Verify(file))
        return UpdateListContents(0);
    gCFile stream;
    if (const long r = stream.Open(&file, 1))
    {
        brushimportpane::Report(r);
        return UpdateListContents(0);
    }
    // A brush's position in m_aBrushes is later passed to SetStickerSpray as its index, so the
    // records must not be sorted or thinned out after this.
    const long r = m_pReader->GetBrushList(&stream, m_aBrushes);
    (void)stream.Close(); // read only
    if (r)
    {
        brushimportpane::Report(r);
        return UpdateListContents(0);
    }
    // Names are completed only after a full read. If that fails, the code is returned before any
    // row is built.
    if (!m_aBrushes.empty())
        if (const long named = m_pReader->FixDefaultNames(m_aBrushes, file.FileName()))
            return named;
    return UpdateListContents(0);
}

// --- The list ---

long CQK3PSBrushImportPane::UpdateListContents(long)
{
    if (!m_pListArea || !m_pListContents)
        return 0;
    // The buttons are bound to widgets inside the rows, so they go before the rows are removed.
    DeleteRows();
    (void)m_pListContents->RemoveChildren(0);
    long y = 0;
    // A brush whose row cannot be made is skipped, so row numbers and brush indices can drift
    // apart: if brush 1 fails, the second row is brush 2. The index stored in the button's widget
    // keeps the link.
    for (size_t index = 0; index < m_aBrushes.size(); ++index)
    {
        const CPSBrushImportFace::CBrushRecord& brush = m_aBrushes[index];
        CWidget* row = CCoWidget::CreateFromRes(kRowID, nullptr, nullptr);
        if (!row)
            continue;
        if (auto* name = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(kRowNameID))))
            (void)name->SetText(brush.m_csName, 1, 0); // sized to the name: the row gives it no width
        brushimportpane::DrawTip(dynamic_cast<CImWidget*>(row->FindByID(uint32_t(kRowTipID))), brush.m_pTip.get());
        CWidget* buttonWidget = row->FindByID(uint32_t(kRowButtonID));
        auto* button = buttonWidget ? new CQK2Button : nullptr;
        if (!button)
        {
            delete row;
            continue;
        }
        button->m_rRolloverOpacity = kRowRolloverOpacity;
        // Add runs only when the binding worked. After either failure the button is not in the
        // array, so it is deleted here, before the row that holds its widget.
        if (button->SetupRoot(buttonWidget, this, 0, kRowButtonID) || m_aRowButtons.Add(button))
        {
            delete button;
            delete row;
            continue;
        }
        (void)buttonWidget->SetUserData(0, uint32_t(index));
        if (m_pListContents->AddChild(row, 0))
        {
            // By now the button is the array's last entry. It has to leave the array before it is
            // deleted, or DeleteRows would delete it a second time.
            m_aRowButtons.RemoveAt(m_aRowButtons.GetSize() - 1, 1);
            delete button;
            delete row;
            continue;
        }
        (void)row->SetPosition(0, y, 0);
        // One unit separates the rows: three rows 20 high stand at 0, 21 and 42 and leave y at 63.
        // The contents height of y - 1, here 62, drops the gap after the last row.
        y += long(row->Height()) + 1;
    }
    (void)m_pListContents->SetYPos(0, 0);
    (void)m_pListContents->SetHeight(y - 1, 0);
    if (m_pScrollBar)
    {
        (void)m_pScrollBar->SetGripSize(0);
        (void)m_pScrollBar->SetGripPos(0);
    }
    return 0;
}

void CQK3PSBrushImportPane::SetActiveState(CQK2Control* row, long on, long redraw)
{
    CWidget* root = row ? row->Root() : nullptr;
    CWidget* highlight = root ? root->FindByID(uint32_t(kRowHighlightID)) : nullptr;
    // A row without a highlight returns before its lock state changes, so it cannot be selected.
    if (!highlight)
        return;
    // Lock state 1 is the selection itself; IsSelected reads it and no separate list is kept.
    if (on)
        (void)row->LockState(1, 1, 0);
    else
        (void)row->UnlockState();
    (void)brushimportpane::ShowHighlight(highlight, on ? 1 : 0);
    // Callers that change many rows pass 0 here and redraw the list once afterwards.
    if (redraw)
        (void)root->InvalidateTotal(1);
}

bool CQK3PSBrushImportPane::IsSelected(const CQK2Control* row)
{
    return row && row->m_nLockState == 1;
}

void CQK3PSBrushImportPane::RedrawList()
{
    if (m_pListContents)
        (void)m_pListContents->InvalidateTotal(1);
}

// --- Choosing ---

long CQK3PSBrushImportPane::HandleLocalKey(void*, CWidget*, CWidget*&, uint32_t key)
{
    const CAppBase* app = CAppBase::m_pApp;
    if (!app || !app->IsCtrlKeyDown())
        return 0;
    // -1 means the key is neither of the two, and the selection stays as it is.
    long on = -1;
    if (key == 'A' || key == 'a')
        on = 1;
    else if (key == 'D' || key == 'd')
        on = 0;
    if (on < 0)
        return 0;
    for (long k = 0; k < m_aRowButtons.GetSize(); ++k)
        SetActiveState(m_aRowButtons[k], on, 0);
    RedrawList();
    return 2;
}

long CQK3PSBrushImportPane::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    if (!control || control->ID() != kRowButtonID)
        return 0;
    long clicked = -1;
    // All row buttons share one ID, so the row is found by comparing pointers. Its position is
    // needed for the Shift range.
    for (long k = 0; k < m_aRowButtons.GetSize() && clicked < 0; ++k)
        if (m_aRowButtons[k] == control)
            clicked = k;
    if (clicked < 0)
        return 0;
    const CAppBase* app = CAppBase::m_pApp;
    // Control is tested before Shift, so with both held the click just toggles this row and leaves
    // the others alone.
    if (app && app->IsCtrlKeyDown())
    {
        SetActiveState(control, IsSelected(control) ? 0 : 1, 1);
        return 0;
    }
    if (app && app->IsShiftKeyDown())
    {
        // From the nearest selected row above, else to the nearest below;
        // alone when neither is selected.
        long first = clicked, last = clicked;
        // With rows 1 and 4 selected, a click on 6 stops at 4 and selects 4 to 6. With only row 5
        // selected, a click on 2 finds nothing above and selects 2 to 5.
        long above = clicked - 1;
        while (above >= 0 && !IsSelected(m_aRowButtons[above]))
            --above;
        bool anchored = above >= 0;
        if (anchored)
            first = above;
        else
        {
            long below = clicked + 1;
            while (below < m_aRowButtons.GetSize() && !IsSelected(m_aRowButtons[below]))
                ++below;
            anchored = below < m_aRowButtons.GetSize();
            if (anchored)
                last = below;
        }
        // Rows outside the range are deselected, so in the first case row 1 loses its selection.
        for (long k = 0; k < m_aRowButtons.GetSize(); ++k)
            SetActiveState(m_aRowButtons[k], k >= first && k <= last ? 1 : 0, 0);
        if (anchored)
            RedrawList();
        return 0;
    }
    for (long k = 0; k < m_aRowButtons.GetSize(); ++k)
        SetActiveState(m_aRowButtons[k], k == clicked ? 1 : 0, 0);
    RedrawList();
    return 0;
}

// --- Colours and sizes ---

long CQK3PSBrushImportPane::UpdateLocalPanelStyle(CPixel colour)
{
    const uint32_t v = colour.Value();
    float hue = 0.0f, lightness = 0.0f, saturation = 0.0f;
    CColourSpace::RGBtoHLS(float((v >> 16) & 0xFF) / 255.0f, float((v >> 8) & 0xFF) / 255.0f,
                           float(v & 0xFF) / 255.0f, hue, lightness, saturation);
    // A panel of 0x202020 has lightness 32/255, about 0.125, and gets the light grey rows;
    // 0x404040, about 0.25, passes its own colour to them.
    const CPixel rowColour = lightness < kDarkestPanel ? CPixel(kDarkPanelRowColour) : colour;
    for (long k = 0; k < m_aRowButtons.GetSize(); ++k)
    {
        // The button's widget sits inside the row, so the parents are climbed until the row's
        // resource ID turns up. Without a match the walk ends on null and the row is skipped.
        CWidget* widget = m_aRowButtons[k]->Root();
        while (widget && widget->GetResourceID() != uint32_t(kRowID))
            widget = widget->Parent();
        if (auto* row = dynamic_cast<CCoWidget*>(widget))
            (void)row->SetClientColour(rowColour, 0);
    }
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    return 0;
}

long CQK3PSBrushImportPane::ContentsResized()
{
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateForSizeChange(0);
    return 0;
}

long CQK3PSBrushImportPane::ProcessContentData(uint32_t code, const void*, int64_t, long)
{
    if (code == msgDeleteAllPanels)
    {
        // The frame lets go of its controls and contents next: the rows and
        // the scroll bar go first.
        DeleteRows();
        // Clearing the pointers turns later calls such as ContentsResized and UpdateListContents
        // into no-ops and keeps the destructor from deleting twice.
        delete m_pScrollBar;
        m_pScrollBar = nullptr;
        m_pListArea = nullptr;
        m_pListContents = nullptr;
    }
    return 0;
}

// --- Importing ---

gCString CQK3PSBrushImportPane::PresetFileName(const gCString& brushName)
{
    // Backslashes are trimmed in a pass of their own, so order counts: \/ab becomes ab, while /\ab
    // keeps its backslash after both passes and ends as _ab.
    gCString name = brushimportpane::TrimBoth(brushName, u"\\");
    name = brushimportpane::TrimBoth(name, u"/?.%|<>:\"");
    gCString safe;
    for (long k = 0; k < name.GetLength(); ++k)
    {
        // A dot straight after a kept dot becomes an underscore, so two dots never stand together:
        // a..b gives a._b, and a...b gives a._.b.
        char16_t c = name[k];
        // Separators of any kind the folder reads, and what a name made of
        // them could do, stay inside the category folder.
        if (c < 0x20 || c == 0x7F || c == u'/' || c == u'\\' || c == u':')
            c = u'_';
        else if (c == u'.' && safe.GetLength() > 0 && safe[safe.GetLength() - 1] == u'.')
            c = u'_';
        safe += c;
    }
    // A name trimmed down to nothing still needs a file name.
    return safe.IsEmpty() ? gCString(u"_") : safe;
}

long CQK3PSBrushImportPane::WriteBrushPreset(CStickerGun* gun, long index, gCFolderRef& folder)
{
    if (index < 0 || size_t(index) >= m_aBrushes.size())
        return 6;
    CPSBrushImportFace::CBrushRecord& brush = m_aBrushes[size_t(index)];
    CQK3ToolPreset preset;
    if (CImage* tip = brush.m_pTip.get())
    {
        // The icon is a separate copy at the tip's own size, so inverting it leaves the brush
        // record unchanged.
        CImage icon(tip->GetWidth(), tip->GetHeight());
        if (icon.HasPixels() && CStretcher::StretchHiQ(&icon, tip) == 0)
        {
            brushimportpane::InvertColours(icon);
            (void)preset.SetIcon(&icon); // a preset without its icon still paints
        }
    }
    const gCString base = PresetFileName(brush.m_csName);
    const gCString suffix = brushimportpane::TableText(kPresetSuffixText);
    gCFRef target;
    // The plain name is tried first, then Round 1, Round 2 and so on for a brush called Round. A
    // folder that yields no reference for a name counts as taken too, so it also ends in 24.
    bool free = folder.GetFileRef(base + suffix, target) == 0 && !gCFileIO::Verify(target);
    for (long n = 1; !free && n <= kLastNumber; ++n)
    {
        gCString numbered = base;
        numbered += u" ";
        numbered += n;
        free = folder.GetFileRef(numbered + suffix, target) == 0 && !gCFileIO::Verify(target);
    }
    if (!free)
        return 24;
    // The preset is built in memory first, so a failure in WritePreset leaves nothing in the
    // folder.
    gCMemFile contents;
    if (const long r = preset.WritePreset(&contents, gun))
        return r;
    // Whole under a name of its own first: the preset appears complete or
    // not at all.
    gCFRef temporary;
    if (const long r = folder.GetFileRef(gCString(u".") + target.FullName() + gCString(u".part"), temporary))
        return r;
    long r = gCFileIO::SaveMemFile(&contents, &temporary);
    if (r == 0)
        r = gCFileIO::FileMove(temporary, target);
    // Reached by a failed save and a failed move alike; the temporary file goes in both cases.
    if (r)
        (void)gCFileIO::FileDelete(temporary); // nothing to keep
    return r;
}

long CQK3PSBrushImportPane::CloseModalPane(long result)
{
    // Any result but OK, or an empty list, hides the pane without writing.
    if (result != kOKID || m_aRowButtons.GetSize() == 0)
        return Hide(0, 1, 0);
    CQK3UIManagerFace* ui = UIManager();
    // A missing UI manager or preset manager carries through as null, so the one test of the
    // collection covers them all.
    auto* manager = ui ? dynamic_cast<CQK3PresetManager*>(ui->Manager(CQK3PresetManagerFace::kManagerKey)) : nullptr;
    CQK3ResourceCollection* collection = manager ? manager->GetCollectionForTool(kStickerSprayCommand, 1) : nullptr;
    if (!collection)
        return Hide(0, 1, 0);
    // One gun serves all the brushes; SetStickerSpray loads it anew before each preset is written.
    auto gun = std::make_unique<CStickerGun>();
    auto* presets = ui ? dynamic_cast<CQK3ToolPresetsPane*>(ui->GetPanel(kToolPresetsPanel, nullptr, 0, nullptr))
                       : nullptr;
    gCFolderRef folder;
    bool found = false;
    // The category shown in the presets pane wins if its folder exists on disk; otherwise the
    // collection's own folder has to pass the same test.
    if (presets && presets->CurrentCategory(&folder) == 0 && folder.IsValid() && gCFileIO::Verify(folder))
        found = true;
    else if (const gCFolderRef* own = collection->UserFolder())
    {
        folder = *own;
        found = folder.IsValid() && gCFileIO::Verify(folder);
    }
    if (!found)
        return Hide(0, 1, 0);
    long failures = 0;
    for (long k = 0; k < m_aRowButtons.GetSize(); ++k)
    {
        CQK2Control* row = m_aRowButtons[k];
        if (!IsSelected(row) || !row->Root())
            continue;
        // This is the brush's index stored when the row was built, not the row number k.
        const long index = long(row->Root()->GetUserData(0));
        if (index < 0 || size_t(index) >= m_aBrushes.size())
            continue;
        // A brush that fails to load is not written, since the gun would not hold it. The failure
        // is counted and the remaining rows still get their turn.
        if (m_pReader->SetStickerSpray(gun.get(), index) != 0 || WriteBrushPreset(gun.get(), index, folder) != 0)
            ++failures;
    }
    // Several failures give a single message.
    if (failures)
        brushimportpane::Report(24);
    (void)collection->RescanCollection();
    // The pane is told after the rescan, when the collection has already looked at its folders
    // again.
    if (presets)
        (void)presets->ProcessData(kPresetsChanged, this, 0, 1); // the pane's own business
    gun.reset();
    // Hiding comes last because the pane is set to be destroyed when it hides, so no member may be
    // used after this.
    return Hide(0, 1, 0);
}
