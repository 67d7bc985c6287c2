/*
 * Lists the receipts of installed packages and shows the details of the selected one.
 * SetupContents binds two scrolling areas, which must happen before PrepareForShow fills the list
 * and selects its first row. Each row carries its receipt's file reference as its name, and
 * SelectPackage opens that file again, so no parsed receipt is kept between clicks. The selection
 * lives in the rows themselves, as user data 0 holding 1. The buttons on the rows and the scroll
 * bars are deleted here, before the widgets they work on go away.
 */
#include "CQK3InstalledPackages.h"

#include <algorithm>
#include <memory>

#include "CCoWidget.h"
#include "CColourSpace.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK2Button.h"
#include "CQK3PackageFile.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManagerFace.h"
#include "CStretcher.h"
#include "CTxWidget.h"
#include "MessageIds.h"
#include "PresetSupport.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"

namespace
{
// Sets the text and makes its widget as high as the text needs and as wide
// as the holder's width leaves beside it (as far in from the right as from
// the left, less the indent), and the holder as high as the text's bottom
// and the margin.
void InstalledPackagesFitText(CWidget* holder, CTxWidget* text, const gCString& value,
                              long holderWidth, long indent = 0)
{
    // With the text at x 10 in a holder 300 wide, the text becomes 280 wide. An indent of 12 makes
    // it 268 wide at x 22, so 10 still remain on the right. The width never falls below 1.
    if (!holder || !text)
        return;
    const long left = long(text->Positioner()->m_rX);
    (void)text->SetAutoSizeImage(1);
    (void)text->SetText(value, 1, 0);
    // Sized once around the text; the width then stays as the row gives it.
    (void)text->SetAutoSizeImage(0);
    (void)text->SetSize(std::max(1L, holderWidth - 2 * left - indent), text->Height(), 0);
    // The indent is added to wherever the text stands now, so a second call with an indent on the
    // same widget would push it further in. Only the info rows use one, and they are made anew for
    // each selection.
    if (indent)
        (void)text->SetPosition(left + indent, long(text->Positioner()->m_rY), 0);
    (void)holder->SetHeight(
        long(text->Positioner()->m_rY) + text->Height() + CQK3InstalledPackages::kRowMargin, 0);
}

// A line of text across the holder's width, as high as the text needs.
void InstalledPackagesSetLine(CTxWidget* text, const gCString& value, long holderWidth)
{
    // Callers pass the result of a cast straight in, so a missing text widget is simply passed
    // over. The holder keeps its height here, however tall the text becomes.
    if (!text)
        return;
    const long left = long(text->Positioner()->m_rX);
    (void)text->SetAutoSizeImage(1);
    (void)text->SetText(value, 1, 0);
    (void)text->SetAutoSizeImage(0);
    (void)text->SetSize(std::max(1L, holderWidth - 2 * left), text->Height(), 0);
}

// The coloured widget of a package row.
CCoWidget* InstalledPackagesRow(CWidget* widget)
{
    // Gives null for a widget of another class, and for null itself; the caller then leaves the
    // row uncoloured.
    return dynamic_cast<CCoWidget*>(widget);
}
} // namespace

CQK3InstalledPackages::CQK3InstalledPackages()
{
    m_nContentsResource = kPanelID;
    m_fModal = 1;
    m_fDestroyOnHide = 1;
    m_fResizable = 1;
    m_nMinContentsHeight = kMinimumHeight;
}

CQK3InstalledPackages::~CQK3InstalledPackages()
{
    // The rows' buttons let go of their widgets while those are still there.
    DeleteRowButtons(m_pPackageContent);
    // After msgDeleteAllPanels the bars are already null, and deleting null does nothing.
    delete m_pPackageScrollBar;
    m_pPackageScrollBar = nullptr;
    delete m_pInfoScrollBar;
    m_pInfoScrollBar = nullptr;
}

// Slot 0 of a row's user objects holds the button that UpdatePackageList put there. Call this
// before the rows are removed, while they can still be reached as children. Null content is
// accepted.
void CQK3InstalledPackages::DeleteRowButtons(CWidget* content)
{
    for (long k = 0; content && k < content->ChildCount(); ++k)
        if (CWidget* row = content->Child(k))
            (void)row->DestroyUserObjectAt(0); // an empty slot is nothing to delete
}

CWidget* CQK3InstalledPackages::InfoArea() const
{
    // The contents are searched when there are any, otherwise the whole panel; SetupContents and
    // BindArea choose their root in the same way.
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    return root ? root->FindByID(uint32_t(kInfoAreaID)) : nullptr;
}

// --- Set-up and showing ---

long CQK3InstalledPackages::BindArea(int32_t areaID, CWidget*& viewport, CWidget*& content,
                                     CQK3ScrollBar*& bar)
{
    // Both areas use the same ids for viewport, content and scroll bar, so those are looked up
    // inside the area and not from the root. A missing content gives 24.
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    CWidget* area = root ? root->FindByID(uint32_t(areaID)) : nullptr;
    viewport = area ? area->FindByID(uint32_t(kViewportID)) : nullptr;
    content = viewport ? viewport->FindByID(uint32_t(kContentID)) : nullptr;
    if (!content)
        return 24;
    CWidget* host = area->FindByID(uint32_t(kScrollBarID));
    // An area without a place for a scroll bar is accepted: the result is 0 and the bar pointer
    // stays as it was, which is why users of the bars test them for null.
    if (!host)
        return 0;
    CQK3ScrollBarConstruction construction;
    construction.m_pView = viewport;
    construction.m_pContent = content;
    // The bar is held here until its set-up has succeeded, so a failure frees it. After the
    // release the panel's member owns it, and the destructor or msgDeleteAllPanels deletes it. The
    // construction record is a local whose address is handed over as a number.
    auto made = std::make_unique<CQK3ScrollBar>();
    if (made->SetupRoot(host, this, int64_t(reinterpret_cast<intptr_t>(&construction)),
                        kScrollBarID))
        return 24;
    bar = made.release();
    return 0;
}

long CQK3InstalledPackages::SetupContents(int64_t)
{
    CWidget* root = m_pContents ? m_pContents : m_pRoot;
    if (!root)
        return 24;
    if (CWidget* cancel = m_pRoot ? m_pRoot->FindByID(uint32_t(kCancelID)) : nullptr)
        (void)cancel->SetVisibility(0, 0);
    if (long r =
            BindArea(kPackageAreaID, m_pPackageViewport, m_pPackageContent, m_pPackageScrollBar))
        return r;
    if (long r = BindArea(kInfoAreaID, m_pInfoViewport, m_pInfoContent, m_pInfoScrollBar))
        return r;
    if (CWidget* bar = m_pRoot ? m_pRoot->FindByID(uint32_t(kButtonBarID)) : nullptr)
    {
        CWidget* widget = CImWidget::CreateFromRes(kUninstallID, nullptr, nullptr);
        // A code other than 0 means the bar did not take the widget, which is then still ours to
        // delete.
        if (widget && bar->AddChild(widget, 0))
        {
            delete widget;
            widget = nullptr;
        }
        if (widget)
            if (auto* button = static_cast<CQK3PushButton*>(
                    AddControl(new CQK3PushButton, widget, kUninstallID, kUninstallID)))
            {
                // Nothing is ever removed by this version: the button stays
                // inactive and its tip says why.
                (void)button->SetActive(0, 1, 0);
                button->SetTipString(presets::TableText(kUninstallTipText));
            }
    }
    // Without an interface manager the panel keeps the colour it already has. This comes after the
    // areas are bound, so that the new scroll bars get the colour too.
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : uint32_t(m_PanelColour)), 0);
    return 0;
}

// The list is filled first because the selection is its first child. An empty list passes null,
// which hides the info area. Neither outcome stops the panel from showing, as 0 is returned in any
// case.
long CQK3InstalledPackages::PrepareForShow(long, long, int64_t)
{
    (void)UpdatePackageList(0); // a folder that cannot be listed lists nothing
    (void)SelectPackage(m_pPackageContent && m_pPackageContent->ChildCount() > 0
                            ? m_pPackageContent->Child(0)
                            : nullptr,
                        0); // a receipt gone meanwhile leaves the area as it was
    (void)ResetAnimations();
    (void)SetUIData(msgPlaySound, this, 2);
    return 0;
}

// --- The package list ---

long CQK3InstalledPackages::UpdatePackageList(long redraw)
{
    if (!m_pPackageViewport || !m_pPackageContent)
        return 0;
    // The buttons go first: once the rows are removed, the loop over the content's children would
    // no longer find them.
    DeleteRowButtons(m_pPackageContent);
    (void)m_pPackageContent->RemoveChildren(0);
    long result = 0;
    long y = 0;
    gCFolderRef folder;
    gCArray<gCFRef*> files;
    if (CQK3UIManagerFace::Current())
    {
        result = CQK3PackageFile::GetReceiptsFolder(folder);
        if (!result)
            result = gCFileIO::GetDirectoryContents(folder, &files, nullptr);
    }
    // A failed listing skips this loop but not the steps after it, so the content is still sized,
    // here to nothing, and the code is returned at the end. A single receipt that cannot be opened
    // or read only loses its own row.
    for (long k = 0; !result && k < files.GetSize(); ++k)
    {
        gCFRef* receipt = files[k];
        gCFile file;
        if (!receipt || file.Open(receipt, 1))
            continue;
        gCString name;
        const long read = CQK3PackageFile::GetReceiptFileContents(&file, &name, nullptr, nullptr,
                                                                  nullptr, nullptr);
        (void)file.Close(); // read only
        if (read)
            continue;
        // A receipt without a package name is listed under its file's name, so that the row is
        // never blank on that account.
        if (name.IsEmpty())
            name = receipt->FileName();
        CWidget* row = CCoWidget::CreateFromRes(kPackageRowID, nullptr, nullptr);
        if (!row)
            continue;
        // This name is the only link from the row back to its receipt; SelectPackage turns it into
        // a file reference again.
        row->SetName(receipt->FileReference());
        auto* text = dynamic_cast<CTxWidget*>(row->FindByID(uint32_t(kPackageRowTextID)));
        InstalledPackagesFitText(row, text, name, m_pPackageContent->Width());
        auto* button = new CQK2Button;
        // The row has no parent yet and does not hold the button yet, so both are deleted by hand.
        if (button->SetupRoot(row, this, 0, kPackageRowID))
        {
            delete button;
            delete row;
            continue;
        }
        (void)row->SetUserObject(0, button);
        (void)row->SetUserData(0, 0);
        // The rows keep the listing's order: the first receipt is child 0.
        if (m_pPackageContent->InsertChildAt(row, m_pPackageContent->ChildCount(), 0))
        {
            delete row;
            continue;
        }
        (void)row->SetPosition(0, y, 0);
        // One unit stays free under each row. Two rows of height 24 stand at 0 and 25, and the
        // content becomes 50 high, the last gap included.
        y += row->Height() + 1;
    }
    // The listing's references belong to this method and are freed whether or not their rows were
    // made.
    for (long k = 0; k < files.GetSize(); ++k)
        delete files[k];
    files.RemoveAll();
    (void)m_pPackageContent->SetYPos(0, 0);
    (void)m_pPackageContent->SetHeight(y, 0);
    if (m_pPackageScrollBar)
        (void)m_pPackageScrollBar->UpdateForSizeChange(0);
    if (CQK2Control* uninstall = GetControl(kUninstallID))
        (void)uninstall->SetActive(0, 1, 0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return result;
}

// --- The selected package ---

long CQK3InstalledPackages::SelectPackage(CWidget* row, long redraw)
{
    // The receipt is read completely before the old details are cleared, so one that cannot be
    // found, opened or read returns its code with the previous texts and highlight still in place.
    // The row is highlighted only at the end, once its details have been laid out.
    CWidget* area = InfoArea();
    if (!row)
    {
        if (area)
            (void)area->SetVisibility(0, redraw);
        HighlightSelection(nullptr);
        return 0;
    }
    if (area)
        (void)area->SetVisibility(1, 0);
    gCFRef reference;
    if (reference.SetFileReference(row->GetName()))
        return 17;
    gCFile file;
    if (long r = file.Open(&reference, 1))
        return r;
    gCString name, author, comment;
    CImage preview;
    gCArray<gCString> lines;
    const long read =
        CQK3PackageFile::GetReceiptFileContents(&file, &name, &author, &comment, &preview, &lines);
    (void)file.Close(); // read only
    if (read)
        return read;
    if (m_pInfoContent)
    {
        (void)m_pInfoContent->RemoveChildren(0);
        (void)m_pInfoContent->SetYPos(0, 0);
        (void)m_pInfoContent->SetHeight(0, 0);
    }
    // From here y is the bottom of what has been laid out so far. With a preview at 8 and 100
    // high, the title goes to 108; a title 40 high puts the comment at 148. Without a preview the
    // title moves up to 0.
    CWidget* root = area ? area : (m_pContents ? m_pContents : m_pRoot);
    long y = 0;
    if (auto* image =
            root ? dynamic_cast<CImWidget*>(root->FindByID(uint32_t(kPreviewID))) : nullptr)
    {
        // The preview is shown only at exactly the widget's size; any other size hides the widget,
        // and y stays 0.
        bool shown = preview.GetWidth() == image->Width() &&
                     preview.GetHeight() == image->Height() && preview.HasPixels();
        if (shown)
        {
            // The widget's own picture is reused when it has the right size. Otherwise a new one
            // is offered, and deleted here if it has no pixels or is not taken. The target is then
            // asked for again, since the widget may still have its old picture or none.
            CImage* target = image->Image();
            if (!target || target->GetWidth() != image->Width() ||
                target->GetHeight() != image->Height())
            {
                auto* made = new CImage(image->Width(), image->Height());
                if (!made->HasPixels() || image->SetImage(made, 0, 0))
                    delete made;
                target = image->Image();
            }
            shown =
                target && target->HasPixels() && CStretcher::StretchBlit(target, &preview, 1) == 0;
        }
        (void)image->SetVisibility(shown ? 1 : 0, 0);
        if (shown)
        {
            (void)image->InvalidateTotal(0);
            y = long(image->Positioner()->m_rY) + image->Height();
        }
    }
    if (CWidget* title = root ? root->FindByID(uint32_t(kTitleBlockID)) : nullptr)
    {
        title->Positioner()->m_rY = float(y);
        (void)title->RecalcSizePosition(0);
        // The title's height is added before its lines are set, which holds because setting a line
        // never resizes its holder.
        y += title->Height();
        InstalledPackagesSetLine(dynamic_cast<CTxWidget*>(title->FindByID(uint32_t(kNameID))),
                                 name.IsEmpty() ? presets::Field(kNoNameText, 0) : name,
                                 title->Width());
        InstalledPackagesSetLine(dynamic_cast<CTxWidget*>(title->FindByID(uint32_t(kAuthorID))),
                                 presets::Field(kAuthorText, 0) +
                                     (author.IsEmpty() ? presets::Field(kAuthorText, 1) : author),
                                 title->Width());
    }
    if (CWidget* block = root ? root->FindByID(uint32_t(kCommentBlockID)) : nullptr)
    {
        (void)block->SetVisibility(comment.IsEmpty() ? 0 : 1, 0);
        if (!comment.IsEmpty())
        {
            // The fit changes the block's height, so it has to come before that height is added to
            // y. An empty comment hides the block and takes no room.
            InstalledPackagesFitText(
                block, dynamic_cast<CTxWidget*>(block->FindByID(uint32_t(kCommentID))), comment,
                block->Width());
            block->Positioner()->m_rY = float(y);
            (void)block->RecalcSizePosition(0);
            y += block->Height();
        }
    }
    // The file list starts under what is shown and ends at the area's bottom.
    CWidget* holder = m_pInfoViewport ? m_pInfoViewport->Parent() : nullptr;
    if (!holder)
        return 24;
    holder->Positioner()->m_rY = float(y);
    if (holder->Positioner()->m_fHeightRelative)
        holder->Positioner()->m_rHeight = float(y);
    (void)holder->RecalcSizePosition(0);
    // Rows are added from a content height of 0, set when the old ones were cleared. Lines that
    // give no label are passed over, while a row that cannot be made, or lacks its text widget,
    // ends the method before the highlight moves.
    for (long k = 0; m_pInfoContent && k < lines.GetSize(); ++k)
    {
        const gCString& line = lines[k];
        if (line.IsEmpty())
            continue;
        CWidget* infoRow = CWidget::CreateFromRes(kInfoRowID, nullptr, nullptr);
        if (!infoRow)
            return 24;
        auto* text = dynamic_cast<CTxWidget*>(infoRow->FindByID(uint32_t(kInfoRowTextID)));
        if (!text)
        {
            delete infoRow;
            return 22;
        }
        gCString label;
        long indent = 0;
        // A leading '>' marks a heading, shown without that sign: ">Brushes" gives the heading
        // text followed by "Brushes".
        if (line[0] == u'>')
            label = presets::Field(kHeadingText, 0) + line.GetMid(1, line.GetLength() - 1);
        else
        {
            // Only the installed file's name: the path is never shown.
            const long bar = line.Find(gCString(u"|"));
            gCFRef installed;
            // The path is what follows the bar. For "A|dir/b.txt" the bar is at 1 and the length
            // is 11, so 9 characters are taken from position 2: "dir/b.txt". A line without a bar
            // gives an empty path.
            const gCString path =
                bar < 0 ? gCString() : line.GetMid(bar + 1, line.GetLength() - bar - 1);
            const gCString fileName = !path.IsEmpty() && installed.SetFileReference(path) == 0
                                          ? installed.FullName()
                                          : gCString();
            if (!fileName.IsEmpty())
                label = presets::Field(kFileText, 0) + fileName;
            indent = kFileIndent;
        }
        // This drops file lines with no path, or with one that cannot be made into a file
        // reference.
        if (label.IsEmpty())
        {
            delete infoRow;
            continue;
        }
        InstalledPackagesFitText(infoRow, text, label, m_pInfoContent->Width(), indent);
        if (m_pInfoContent->InsertChildAt(infoRow, m_pInfoContent->ChildCount(), 0))
        {
            delete infoRow;
            continue;
        }
        (void)infoRow->SetPosition(0, m_pInfoContent->Height(), 0);
        (void)m_pInfoContent->SetHeight(m_pInfoContent->Height() + infoRow->Height(), 0);
    }
    if (m_pInfoScrollBar)
        (void)m_pInfoScrollBar->UpdateForSizeChange(0);
    HighlightSelection(row);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}

// Sets the selection mark as well as the colour, so it is the one place where the selection
// changes. Null clears every row. The mark is written even for a row that cannot be coloured.
void CQK3InstalledPackages::HighlightSelection(CWidget* selected)
{
    const CPixel highlight = SelectionColour(m_PanelColour);
    for (long k = 0; m_pPackageContent && k < m_pPackageContent->ChildCount(); ++k)
    {
        CWidget* row = m_pPackageContent->Child(k);
        if (!row)
            continue;
        (void)row->SetUserData(0, row == selected ? 1u : 0u);
        if (CCoWidget* coloured = InstalledPackagesRow(row))
            (void)coloured->SetClientColour(row == selected ? highlight : CPixel(kWhite), 0);
    }
}

// Null when no row is marked, as after an empty list or before the first selection.
CWidget* CQK3InstalledPackages::GetActivePackage() const
{
    for (long k = 0; m_pPackageContent && k < m_pPackageContent->ChildCount(); ++k)
        if (CWidget* row = m_pPackageContent->Child(k); row && row->GetUserData(0) == 1)
            return row;
    return nullptr;
}

// The panel's colour marks the selected row only if it is colourful and light enough to stand out;
// otherwise light grey is used. Grey 128,128,128 has saturation 0 and is replaced, as is 0,0,128
// with lightness about 0.25. The light blue 200,220,255, with lightness about 0.89 and full
// saturation, is kept.
CPixel CQK3InstalledPackages::SelectionColour(CPixel panel)
{
    float hue = 0, lightness = 0, saturation = 0;
    CColourSpace::RGBtoHLS(float(panel.R()) / 255.0f, float(panel.G()) / 255.0f,
                           float(panel.B()) / 255.0f, hue, lightness, saturation);
    if (saturation < 0.2f || lightness < 0.5f || lightness > 0.95f)
        return CPixel(kLightGrey);
    return panel;
}

long CQK3InstalledPackages::UninstallPackage(long)
{
    return 0;
}

// --- Controls, sizes and colours ---

long CQK3InstalledPackages::HandleLocalButtonClick(CQK2Control* control, int64_t)
{
    // All the row buttons share one id, so the id tells only that a row was clicked. Which row it
    // was comes from the button's root, the widget it was set up on.
    if (!control || control->ID() != kPackageRowID)
        return 0;
    return SelectPackage(control->Root(), 1);
}

long CQK3InstalledPackages::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3InstalledPackages::ContentsResized()
{
    // Only the scroll bars follow a new size; texts keep the widths they were given when their
    // rows were made.
    if (m_pPackageScrollBar)
        (void)m_pPackageScrollBar->UpdateForSizeChange(1);
    if (m_pInfoScrollBar)
        (void)m_pInfoScrollBar->UpdateForSizeChange(1);
    return 0;
}

long CQK3InstalledPackages::UpdateLocalPanelStyle(CPixel colour)
{
    // The colour is stored first because HighlightSelection works out the selected row's colour
    // from it. Passing the active row back in recolours it without changing the selection.
    m_PanelColour = colour;
    if (m_pPackageScrollBar)
        (void)m_pPackageScrollBar->UpdateCustomColourItems(colour, 0);
    if (m_pInfoScrollBar)
        (void)m_pInfoScrollBar->UpdateCustomColourItems(colour, 0);
    HighlightSelection(GetActivePackage());
    return 0;
}

long CQK3InstalledPackages::ProcessContentData(uint32_t code, const void*, int64_t, long)
{
    if (code == msgDeleteAllPanels)
    {
        // The frame lets go of its controls and contents next: the rows'
        // buttons and the scroll bars go first.
        DeleteRowButtons(m_pPackageContent);
        delete m_pPackageScrollBar;
        m_pPackageScrollBar = nullptr;
        delete m_pInfoScrollBar;
        m_pInfoScrollBar = nullptr;
        // With these null, a later list update returns at once, the loops over rows find nothing,
        // and the destructor has nothing left to delete.
        m_pPackageViewport = m_pPackageContent = nullptr;
        m_pInfoViewport = m_pInfoContent = nullptr;
    }
    return 0;
}
