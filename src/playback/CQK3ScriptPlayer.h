#pragma once
#include <cstdint>

#include "CQK3ControlPane.h"
#include "gCString.h"

class CQK4XYMeasureFace;

// The dialog shown once a script has loaded: its preview, name, author and
// comment, a notice when a newer version of the program made it, the choice
// to play without the recorded delays and, for a script that starts on a
// new painting, that painting's size. Play makes the painting when the
// script asks for one, shows the playback controls and starts playback;
// any other close stops the loaded script. Modal; destroyed once hidden.
class CQK3ScriptPlayer : public CQK3ControlPane
{
public:
    static constexpr int32_t kPanelID = 129800;
    static constexpr int32_t kPreviewID = 129010;
    static constexpr int32_t kNameBlockID = 129015;
    static constexpr int32_t kNameID = 129016;
    static constexpr int32_t kAuthorID = 129017;
    static constexpr int32_t kCommentBlockID = 129020;
    static constexpr int32_t kCommentID = 129021;
    static constexpr int32_t kNoticeBlockID = 129812;
    static constexpr int32_t kOptionsID = 129802;
    static constexpr int32_t kSizeID = 129804;
    static constexpr int32_t kNoDelaysID = 129805;
    static constexpr int32_t kRecordedSizeID = 129806;
    static constexpr int32_t kSizeInfoBlockID = 129810;
    static constexpr int32_t kSizeInfoID = 129811;
    static constexpr int32_t kPlayID = kOKID;
    // Texts.
    static constexpr uint32_t kUnnamedText = 0xB2D06012;
    static constexpr uint32_t kAuthorText = 0xB2D06035;
    static constexpr uint32_t kNewerText = 0xB2D06078;
    static constexpr uint32_t kNewerAdviceText = 0xB2D06079;
    static constexpr uint32_t kSizeInfoText = 129811;
    static constexpr uint32_t kSizeInfoTailText = 0xB2D06067;
    static constexpr uint32_t kPlayText = 0xB2D06068;
    static constexpr uint32_t kNewPaintingFailed = 0xB2D05EF7;
    static constexpr uint32_t kBuildText = 100;
    // The sizes the field allows, and the sides a new painting may have.
    static constexpr int32_t kMinSide = 100;
    static constexpr int32_t kMaxSide = 32000;
    static constexpr int32_t kMaxPaintingSide = 32000;
    static constexpr long kMaxTextHeight = 500;
    static constexpr long kPlaybackControlsPanel = 129850;
    static constexpr long kSavedState = 99;
    // Feature flags whose low half is all ones keep the current painting
    // and its size.
    static constexpr uint32_t kKeepPainting = 0xFFFF;

    CQK3ScriptPlayer();
    ~CQK3ScriptPlayer() override;

    long SetupContents(int64_t creator) override;
    long ProcessContentData(uint32_t id, const void* data, int64_t value, long flag) override;
    long HandleLocalButtonClick(CQK2Control*, int64_t) override { return 0; }
    long CloseModalPane(long result) override;
    long DoPostHideOperations(int64_t result) override;
    long UpdateLocalPanelStyle(CPixel) override { return 0; }

private:
    CQK4XYMeasureFace* SizeField();
    // Places the widget (when shown) at y; y moves below it.
    static void Place(CWidget* widget, long& y);
    // The text in the block's text widget, the block sized to it.
    static void FitText(CWidget* block, CWidget* text, const gCString& value);
    // A new painting of the size chosen: 0, or the failure (told).
    long MakePainting();
};
