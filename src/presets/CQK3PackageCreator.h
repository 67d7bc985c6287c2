#pragma once
#include <cstdint>
#include <vector>

#include "CQK3ControlPane.h"
#include "gCArray.h"
#include "gCString.h"

class CImage;
class CQK2Control;
class CQK3DropManagerEvent;
class CQK3ResourceCollection;
class CQK3ScrollBar;
class CWidget;
class gCFRef;
class gCFile;

// The pane in which a user assembles a resource package: a name, an author,
// a comment, a preview and groups of resource files, each group of one
// package group type (and, for tool presets, of one tool). The list holds
// group header rows and file rows in display order; a file row names its
// group by the group's number, which never changes for the life of the
// pane.
//
// The contents can be kept in a package template (CQK3PackageTemplate),
// which holds the files' paths rather than their bytes.
// Writing the package itself does nothing in this version: the create
// button stays inactive and says so in its tip.
class CQK3PackageCreator : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129100;
    static constexpr uint32_t kShowCommand = 0xB2DFA146;
    // Widgets.
    static constexpr int32_t kPreviewID = 129105;
    static constexpr int32_t kPreviewPlaceholderID = 129106;
    static constexpr int32_t kTitleBlockID = 129015;
    static constexpr int32_t kNameID = 129016;
    static constexpr int32_t kAuthorID = 129017;
    static constexpr int32_t kCommentBlockID = 129110;
    static constexpr int32_t kCommentID = 129021;
    static constexpr int32_t kCommentPlaceholderID = 129111;
    static constexpr int32_t kButtonBlockID = 129130;
    static constexpr int32_t kAddGroupID = 129131;
    static constexpr int32_t kPaneMenuButtonID = 129132;
    static constexpr int32_t kListContainerID = 129030;
    static constexpr int32_t kListViewID = 129031;
    static constexpr int32_t kListContentID = 129032;
    static constexpr int32_t kScrollBarID = 129033;
    static constexpr int32_t kHeaderRowID = 129180;
    static constexpr int32_t kFileRowID = 129181;
    static constexpr int32_t kTitleID = 129041;
    static constexpr int32_t kDisclosureID = 129042;
    static constexpr int32_t kFileNameID = 129051;
    static constexpr int32_t kRemoveID = 129190;
    static constexpr int32_t kAddFileID = 129191;
    static constexpr int32_t kRenameID = 129192;
    // Row user values.
    enum : long
    {
        valueGroup = 0,
        valueType = 1,
        valueTool = 2,
        valueCollapsed = 3,
    };
    // Texts.
    static constexpr uint32_t kNoNameText = 0xB2D06012;
    static constexpr uint32_t kAuthorText = 0xB2D06035;
    static constexpr uint32_t kNamePlaceholderText = 0xB2D0603F;
    static constexpr uint32_t kAuthorPlaceholderText = 0xB2D06040;
    static constexpr uint32_t kDuplicateGroupText = 0xB2D06045;
    static constexpr uint32_t kBadGroupNameText = 0xB2D062D9;
    static constexpr uint32_t kCreateText = 0xB2D062DC;
    static constexpr uint32_t kCloseText = 0xB2D0604A;
    static constexpr uint32_t kCreateTipText = 0xB2D062DA;
    static constexpr uint32_t kNotAddedText = 0xB2D0604D;
    static constexpr uint32_t kSaveTemplateQuestion = 0xB2D0604F;
    static constexpr uint32_t kMissingQuestion = 0xB2D06053;
    static constexpr uint32_t kMissingText = 0xB2D06054;
    static constexpr uint32_t kSaveListText = 0xB2D06055;
    static constexpr uint32_t kSaveTemplateLabel = 0xB2D06050;
    static constexpr uint32_t kDontSaveLabel = 0xB2D062DB;
    static constexpr uint32_t kTooNewText = 0xB2D06100;
    static constexpr uint32_t kNoGroupText = 0xB2D05EED;
    static constexpr uint32_t kInGroupText = 0xB2D05EEB;
    static constexpr uint32_t kUnsuitableText = 0xB2D05EF1;
    static constexpr uint32_t kNotMadeText = 0xB2D05EF7;
    static constexpr uint32_t kDialogText = 0xB2D05EEF;
    static constexpr uint32_t kNotReadText = 0xB2D05EF2;
    static constexpr uint32_t kNotWrittenText = 0xB2D05EF3;
    // Paths listed in the missing-file question; the rest are only saved.
    static constexpr long kListedMissing = 7;
    static constexpr uint32_t kEmptyPreviewColour = 0xFFDCDCDC;
    static constexpr uint32_t kStickerSprayCommand = 0xB2DFA07A;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    static constexpr long kShowMLStringPrompt = 0xB2DFA191;
    // Prompt data: which field a reply is for, the group type (or the
    // renamed row) and the tool.
    static constexpr int32_t kFieldKey = int32_t(0xB2DFA1DA);
    static constexpr int32_t kTypeKey = int32_t(0xB2DFA1E3);
    static constexpr int32_t kToolKey = int32_t(0xB2DFA1E2);
    static constexpr uint32_t kAuthorLabel = 0xB2D06041;
    static constexpr uint32_t kNameLabel = 0xB2D06042;
    static constexpr uint32_t kCommentLabel = 0xB2D06043;
    static constexpr uint32_t kCommentDefault = 0xB2D06044;
    static constexpr uint32_t kCommentPlaceholder = 0xB2D0606E;
    static constexpr uint32_t kGroupNameLabel = 0xB2D05F64;
    static constexpr uint32_t kAddGroupText = 0xB2D05F16;
    static constexpr uint32_t kMenuArrowText = 130050;
    static constexpr uint32_t kImageNotReadText = 0xB2D05EEE;
    // The longest comment the prompt takes.
    static constexpr long kLongestComment = 250;

    CQK3PackageCreator();
    ~CQK3PackageCreator() override;

    long PrepareForShow(long animate, long redraw, int64_t value) override;
    long PrepareForHide(long animate, long redraw, int64_t value) override;
    long SetupContents(int64_t value) override;
    long ProcessContentData(uint32_t code, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long ContentsResized() override;
    long CloseModalPane(long buttonID) override;

    long ResetAnimations();
    // Lays out rows from the row (clamped), stacking visible rows 1 pixel
    // apart; the create button stays inactive whatever the rows.
    long PositionListContents(long fromRow, long redraw);
    long UpdateListContents(long redraw) { return PositionListContents(0, redraw); }
    // A group's file rows shown or hidden (every group for -1).
    long SetGroupVisibility(long groupNumber, long visible, long redraw);
    // Scrolls the list the least that shows the whole row; a row wholly in
    // view moves nothing and redraws nothing. 0; 6 without a row or list.
    long EnsureItemVisible(CWidget* row, long redraw);

    // With `set`, stores the text and shows it; without, nothing (the
    // prompts belong to the running program).
    long SetName(const gCString& text, long set, long redraw);
    long SetAuthor(const gCString& text, long set, long redraw);
    long SetComment(const gCString& text, long set, long redraw);
    // Takes a copy of the image as the preview. 0; 6 for null; 24 when it
    // cannot be held.
    long SetPreview(long redraw, CImage* image);
    CImage* Preview() const;
    bool HasPreview() const;

    // The header of the group of that type, name (letter case ignored) and
    // tool, made when missing. Null for an empty or unsafe name (reported
    // 6 unless quiet) or when the row cannot be made (reported).
    CWidget* AddGroup(long type, const gCString& name, long redraw, long toolCommand);
    // 0; 24 (reported) for a name another group of the type and tool has,
    // this one included; 6 (reported) for an unsafe name; 6 for no row.
    long SetGroupName(CWidget* header, const gCString& name, long set, long redraw);
    long RemoveGroup(long groupNumber, long redraw);
    long RemoveFile(CWidget* fileRow, long redraw);
    CWidget* GetGroup(long groupNumber) const;
    CWidget* GetGroup(long type, const gCString& name, long toolCommand) const;
    // 1 when a file row of the group (any group for -1) names the path,
    // letter case ignored.
    long FileInGroup(long groupNumber, const gCString& path) const;
    // 1 when the file suits the group; a tool preset of another tool gives
    // 0 with that tool's command.
    long FileValidForGroup(long groupNumber, const gCString& path, long& otherTool);
    // 0 when added or reported; 2 when quietly refused.
    long AddFile(CWidget* header, const gCString& path, long report);
    long HandleNewGroupForPreset(CWidget* header, const gCString& path, long toolCommand,
                                 long report);
    // Dropped files for a group: every refusal counted and reported once.
    long DropFilesToGroup(CWidget* header, const gCArray<gCString>& paths);
    static long GetPackageGroupTypeFromMenuID(long entryID);

    long ClearContents(long redraw);
    // 1 while the pane holds nothing at all.
    bool IsEmpty() const;

    // --- Templates ---
    // The version record's value among the first five records; -1 for a
    // null file or none; a tag read's failure. The file is rewound unless
    // that failure happened.
    static long TemplateVersion(gCFile* file);
    // Asks for a template and reads it into the pane.
    long ReadTemplateFile();
    // Reads the template at the reference into the pane. 0, or the failure
    // that ended the reading (reported unless the text names none).
    long ReadTemplateFrom(gCFRef& reference);
    // Writes the contents to the remembered template, or to the file the
    // user chooses when there is none. 0; 2 cancelled; a failure, reported.
    long WriteTemplateFile(long);
    // Writes the contents as a template to the reference, replacing the
    // file only once the whole template is written. 0 or the failure.
    long WriteTemplateTo(gCFRef& reference);
    // The missing-file list as UTF-16 lines, replacing the file only once
    // the whole list is written. 0 or the failure.
    long SaveMissingFiles(gCFRef& reference);
    // The question text of the missing-file list.
    gCString MissingFilesMessage() const;

    // Writing packages does nothing in this version. 0.
    long WritePackageFile();
    long PromptForSave();

    // --- Menus and browsing ---
    static constexpr int32_t kGroupTypeMenuID = 129150;
    static constexpr int32_t kToolMenuID = 129151;
    static constexpr int32_t kAddFileMenuID = 129152;
    static constexpr int32_t kPaneMenuID = 129153;
    static constexpr uint32_t kBrowseItem = 0xB2D06046;
    static constexpr uint32_t kSeparatorItem = 0xB2D05E19;
    static constexpr uint32_t kExpandAllItem = 0xB2D05F9C;
    static constexpr uint32_t kCollapseAllItem = 0xB2D05F9D;
    static constexpr uint32_t kClearItem = 0xB2D06048;
    static constexpr uint32_t kSaveTemplateItem = 0xB2D0604F;
    static constexpr uint32_t kSaveTemplateAsItem = 0xB2D06050;
    static constexpr uint32_t kOpenTemplateItem = 0xB2D06051;
    static constexpr uint32_t kNoFileText = 0xB2D05EEC;
    static constexpr uint32_t kPreviewKind = 0xFF004117;
    // Titles shrink from this size, a point at a time, at most this often,
    // and never below the smallest size.
    static constexpr float kTitlePoints = 16.0f;
    static constexpr long kTitleShrinks = 8;
    static constexpr float kSmallestTitlePoints = 9.0f;
    long HandlePopupSelection(long menuID, long entryID) override;
    // The add-file menu of the group: browsing, then the group's
    // collection's categories where this pane reaches one.
    long DoFilePopupForGroup(CWidget* header);
    // The file of the category and index of the group's collection added
    // to the group. 0, AddFile's answer, or 24 (reported) when the group,
    // collection, category or file is missing.
    long AddFileFromCollection(long groupNumber, long categoryID, long fileIndex, long report);
    // The path of a file of the group type the user chose; empty when none.
    gCString GetFileForGroupType(long type);
    // Asks for a picture file and makes it the preview. 0; 2 cancelled;
    // the dialog's or the read's failure, reported.
    long ChoosePreview(long redraw);
    // The menu entries disabled for the pane menu as things are.
    std::vector<uint32_t> DisabledPaneMenuEntries() const;
    // The resource collection files of the group type come from; null for
    // none this pane reaches.
    CQK3ResourceCollection* CollectionForGroup(CWidget* header);
    // Lowers the title's size point by point while its right edge lies
    // beyond the limit, then sets its height by its size.
    static void FitTitle(CWidget* header, long limit);

    static bool IsHeader(const CWidget* row);
    static long GroupNumber(const CWidget* row);
    // A header row's tool command, -1 for none.
    static long RowTool(const CWidget* row);

    CWidget* m_pListView = nullptr;
    CWidget* m_pListContent = nullptr;
    CQK3ScrollBar* m_pScrollBar = nullptr;
    gCArray<CWidget*> m_aRows;
    gCString m_csName;
    gCString m_csAuthor;
    gCString m_csComment;
    int32_t m_nNextGroupID = 0;
    gCFRef* m_pTemplateFile = nullptr;
    int32_t m_fModified = 0;
    gCArray<gCString> m_aMissingFiles;

private:
    void EmptyPreview();
    long Prompt(long command, const gCString& text, uint32_t label, int32_t field,
                int64_t extra = -1, int64_t tool = -1);
    // A drop inside the pane: files for the group under the pointer, or a
    // picture for the preview. 1 when the drop was the pane's.
    long HandleFilesDropped(CQK3DropManagerEvent& event);
    void RemoveAllRows();
    long SetContentBlockSizes(long redraw);
    void HandleStickerSheetForStickerSprayPreset(long groupNumber, const gCString& presetPath);
    long AskAboutMissingFiles();
    long HandleMissingAnswer(long answer);
    long HandleSaveTemplateAnswer(long answer);
    // Asks whether to write the template before the pane closes, when the
    // contents changed since they were last read or written.
    long AskToSaveTemplate();
    long HandleQuestionAnswer(const void* data, int64_t answer);
    void DeleteRowButtons();
    void RemoveRow(long index);

    CImage* m_pPreviewImage = nullptr;
    long m_fHasPreview = 0;
};
