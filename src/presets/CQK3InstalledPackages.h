#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3ControlPane.h"

class CQK2Control;
class CQK3ScrollBar;
class CWidget;

// The resource packages installed on this machine, found through their
// receipts: one row per receipt, labelled with the package's name, and for
// the selected row the package's preview, name, author, comment and the
// files it installed under their group headings. Every receipt is read
// afresh when the pane shows and when a row is chosen; the pane owns no
// package. Removing packages is not offered by this version: the uninstall
// button stays inactive and says so in its tip.
//
// A modal dialog made for one showing; it goes when it hides.
class CQK3InstalledPackages : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129300;
    static constexpr int32_t kMinimumHeight = 300;
    // The two areas, and inside each the viewport, its content and the
    // scroll bar's host.
    static constexpr int32_t kPackageAreaID = 129310;
    static constexpr int32_t kInfoAreaID = 129311;
    static constexpr int32_t kViewportID = 129031;
    static constexpr int32_t kContentID = 129032;
    static constexpr int32_t kScrollBarID = 129033;
    // A package row (its button takes the row's id) and its text.
    static constexpr int32_t kPackageRowID = 129320;
    static constexpr int32_t kPackageRowTextID = 129321;
    // An information row and its text.
    static constexpr int32_t kInfoRowID = 129055;
    static constexpr int32_t kInfoRowTextID = 129056;
    // The selected package: preview, title block (name, author), comment
    // block (text).
    static constexpr int32_t kPreviewID = 129010;
    static constexpr int32_t kTitleBlockID = 129015;
    static constexpr int32_t kNameID = 129016;
    static constexpr int32_t kAuthorID = 129017;
    static constexpr int32_t kCommentBlockID = 129020;
    static constexpr int32_t kCommentID = 129021;
    // The uninstall button: its widget resource, control id and label text.
    static constexpr int32_t kUninstallID = 129318;
    // Texts: the name of a package without one, the author's label (field
    // 1 stands for an empty author), the heading and file prefixes, and
    // the uninstall button's tip.
    static constexpr uint32_t kNoNameText = 0xB2D06012;
    static constexpr uint32_t kAuthorText = 0xB2D06035;
    static constexpr uint32_t kHeadingText = 0xB2D0603C;
    static constexpr uint32_t kFileText = 0xB2D0603D;
    static constexpr uint32_t kUninstallTipText = 0xB2D0619D;
    // Rows are a text and this much under it; file entries stand this far in.
    static constexpr long kRowMargin = 7;
    static constexpr long kFileIndent = 10;
    // The highlight where the panel colour would not show one.
    static constexpr uint32_t kLightGrey = 0xFFD0D0D0;
    static constexpr uint32_t kWhite = 0xFFFFFFFF;

    CQK3InstalledPackages();
    ~CQK3InstalledPackages() override;

    // The list made from the receipts folder, its first row selected. 0.
    long PrepareForShow(long animate, long redraw, int64_t value) override;
    // The working parts: 24 when an area, its viewport or content is
    // missing, or a scroll bar cannot be bound; else 0.
    long SetupContents(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    // A package row's click selects it (the selection's answer); other
    // controls 0.
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long UpdateLocalPanelStyle(CPixel colour) override;

    long ResetAnimations();
    // One row per receipt in the receipts folder's listing; unreadable
    // receipts are left out. 0, or the folder's failure.
    long UpdatePackageList(long redraw);
    // Shows the row's receipt in the information area; null hides the area.
    // 0; the open's or read's failure (the area then as it was); 24 or 22
    // when a row resource or its text is missing.
    long SelectPackage(CWidget* row, long redraw);
    // Removing packages is not offered by this version. 0.
    long UninstallPackage(long index);
    // The selected package row, or null.
    CWidget* GetActivePackage() const;

    // The highlight of a selected row on the panel colour: the colour, or
    // light grey for a grey, dark or very light one.
    static CPixel SelectionColour(CPixel panel);

    CWidget* PackageList() const { return m_pPackageContent; }
    CWidget* InfoList() const { return m_pInfoContent; }
    CWidget* InfoArea() const;

private:
    void DeleteRowButtons(CWidget* content);
    void HighlightSelection(CWidget* selected);
    // Finds the area's viewport and content and binds its scroll bar.
    long BindArea(int32_t areaID, CWidget*& viewport, CWidget*& content, CQK3ScrollBar*& bar);

    CWidget* m_pPackageViewport = nullptr;
    CWidget* m_pPackageContent = nullptr;
    CQK3ScrollBar* m_pPackageScrollBar = nullptr;
    CWidget* m_pInfoViewport = nullptr;
    CWidget* m_pInfoContent = nullptr;
    CQK3ScrollBar* m_pInfoScrollBar = nullptr;
    CPixel m_PanelColour{0xFFD3FF4Cu};
};
