#pragma once
#include <cstdint>

#include "CPixel.h"
#include "CQK3ControlPane.h"
#include "gCString.h"

class CImage;
class CImWidget;
class CQK3DropManagerEvent;

// The dialog that ends a recording: the script's name, author and comment
// (each clicked to be typed in a prompt), and a preview picture (clicked to
// choose a file, or an image file dropped on it). OK saves the script;
// anything else throws the recording away, once the painter has said so.
// Destroyed once hidden.
class CQK3ScriptSaver : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129900;
    static constexpr int32_t kSaveButtonID = int32_t(0xB2D06071);
    static constexpr uint32_t kSaveButtonText = 0xB2D06049;
    static constexpr int32_t kPreviewID = 129105;
    static constexpr int32_t kPreviewPlaceholderID = 129106;
    static constexpr int32_t kNameBlockID = 129015;
    static constexpr int32_t kNameID = 129016;
    static constexpr int32_t kAuthorID = 129017;
    static constexpr int32_t kCommentBlockID = 129110;
    static constexpr int32_t kCommentPlaceholderID = 129111;
    static constexpr int32_t kCommentID = 129021;
    // Texts: placeholders, the author's prefix (field 0) and proposal
    // (field 1), the prompts' proposals and labels, the image failures.
    static constexpr uint32_t kNamePlaceholder = 0xB2D0606B;
    static constexpr uint32_t kAuthorPlaceholder = 0xB2D0606C;
    static constexpr uint32_t kCommentPlaceholder = 0xB2D0606E;
    static constexpr uint32_t kAuthorPrefix = 0xB2D06035;
    static constexpr uint32_t kDefaultName = 0xB2D06012;
    static constexpr uint32_t kNameLabel = 0xB2D0606D;
    static constexpr uint32_t kAuthorLabel = 0xB2D06041;
    static constexpr uint32_t kDefaultComment = 0xB2D06070;
    static constexpr uint32_t kCommentLabel = 0xB2D0606F;
    static constexpr uint32_t kImageFailed = 0xB2D05EEE;
    static constexpr uint32_t kDialogFailed = 0xB2D05EEF;
    static constexpr uint32_t kStretchFailed = 0xB2D05EF7;
    // The question before a recording is thrown away (title and message),
    // and its two answers: keep (first, the default) and discard.
    static constexpr uint32_t kDiscardQuestion = 0xB2D06072;
    static constexpr uint32_t kKeepLabel = 0xB2D06073;
    static constexpr uint32_t kDiscardLabel = 0xB2D0606A;
    static constexpr long kShowYesNoDialog = 0xB2DFA194;
    static constexpr long kShowStringPrompt = 0xB2DFA190;
    static constexpr long kShowMLStringPrompt = 0xB2DFA191;
    static constexpr int32_t kFieldKey = int32_t(0xB2DFA1DA);
    static constexpr uint32_t kPreviewFileKind = 0xFF004117;
    static constexpr long kRecordControlsPanel = 129700;

    CQK3ScriptSaver();
    ~CQK3ScriptSaver() override;

    long SetupContents(int64_t creator) override;
    long PrepareForShow(long, long, int64_t value) override;
    long PrepareForHide(long, long, int64_t) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control* control, int64_t value) override;
    long UpdateLocalPanelStyle(CPixel) override { return 0; }
    // OK saves; anything else asks before the recording goes.
    long CloseModalPane(long result) override;

    // With store set the text becomes the field and is shown; without, a
    // prompt asks for it.
    long SetName(const gCString& text, long store, long animate);
    long SetAuthor(const gCString& text, long store, long animate);
    long SetComment(const gCString& text, long store, long animate);
    // The picture fitted into the preview; without one the painter picks a
    // file. 0, 2 when cancelled, or the failure (told to the painter).
    long SetPreview(long animate, CImage* image);
    // A drop on one of the saver's widgets is claimed; an image file on the
    // preview becomes the preview. 1 when claimed.
    long HandleFilesDropped(CQK3DropManagerEvent& event);
    // Restacks the blocks from the preview down.
    long SetContentBlockSizes(long animate);
    long ResetAnimations();

    const gCString& Name() const { return m_csName; }
    const gCString& Author() const { return m_csAuthor; }
    const gCString& Comment() const { return m_csComment; }
    bool HasPreview() const;
    // The open mode: 200011 when the record pane's close control opened it.
    int64_t m_nOpenMode = 0;
    // The discard question is up.
    bool m_fAsking = false;

private:
    long Prompt(long command, const gCString& text, uint32_t label, int32_t field);
    void Discard();
    CImWidget* Preview() const;
    gCString m_csName;
    gCString m_csAuthor;
    gCString m_csComment;
};
