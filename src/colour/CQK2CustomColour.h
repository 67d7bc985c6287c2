#pragma once
#include <cstdint>
#include <memory>

#include "CQK3CaptureFrame.h"

class CQK2Control;
class CQK3ResourceCollection;
class gCFRef;
class gCFolderRef;

// The viewfinder that makes a new custom colour picker from what the window
// shows: a frame with a clear middle that the user places over part of the
// window. Save (or Return) asks the add-to-category dialog where the new
// picker goes; once the dialog hands over the file, the frame hides, the
// window's own composited picture inside the frame is written there as a
// PNG, the picker panes are told and the new picker is made active. Cancel
// (or Escape) hides it with nothing written.
//
// Shown in the main backdrop by "esCID_CreateCustomPickerForCategory" with
// the folder of the category it is for, or with none. While shown, the
// other panels step aside (solo mode); whatever the ending, the solo mode
// is switched off once the frame has gone.
//
// Interface thread only.
class CQK2CustomColour : public CQK3CaptureFrame
{
public:
    static constexpr int32_t kPanelID = 104000;
    // The frame's picture and the two buttons, with their icons.
    static constexpr int32_t kFrameImage = 104001;
    static constexpr int32_t kSaveID = 104005;
    static constexpr int32_t kCancelID = 104006;
    static constexpr int64_t kSaveIcon = 130071;
    static constexpr int64_t kCancelIcon = 130070;
    // Pixels of the frame around the captured area, and how opaque a pixel
    // of the frame's picture must be to take a press.
    static constexpr long kMarginLeft = 14;
    static constexpr long kMarginTop = 44;
    static constexpr long kMarginRight = 16;
    static constexpr long kMarginBottom = 16;
    static constexpr uint32_t kOpaqueThreshold = 250;
    // The add-to-category request's id, which is also its title's text.
    static constexpr int32_t kRequestID = int32_t(0xB2D05F7B);
    static constexpr uint32_t kTitleText = 0xB2D05F7B;
    static constexpr uint32_t kCaptureFailedText = 0xB2D05F07;
    static constexpr uint32_t kWriteFailedText = 0xB2D05EEE;
    // The commands the frame runs, besides the solo mode.
    static constexpr long kShowAddItemToCategory = long(0xB2DFA19F);
    static constexpr long kActivateCustomPickerFromImage = long(0xB2DFA1A2);

    CQK2CustomColour();
    // The controls, the category folder and the target file go with it.
    ~CQK2CustomColour() override;

    // --- Overrides, in slot order ---
    // The frame's picture on the platter, the key procedure, the buttons
    // and the panel colour. 0.
    long LocalSetup(int64_t) override;
    // The add-to-category dialog's answer, and what every frame takes.
    long ProcessLocalData(uint32_t id, const void* data, int64_t value, long flag) override;
    // The capture, once the frame has gone. 0.
    long HideAnimationComplete() override;

    // --- The rest ---
    // Cancel hides the frame; Save asks where to. 0.
    long HandleButtonClick(CQK2Control* control, int64_t value) override;
    // Return saves, as the Save button does (Escape cancels).
    long ReturnPressed() override { return SetTargetRefForPicker(nullptr); }
    // With a file: it becomes the target and the frame hides to capture.
    // Without: the add-to-category dialog is asked for one. 0.
    long SetTargetRefForPicker(const gCFRef* file);

    // The custom pickers' collection, or null when there is none yet.
    CQK3ResourceCollection* PickerCollection() const;

    std::unique_ptr<gCFolderRef> m_pCategoryFolder;
    std::unique_ptr<gCFRef> m_pTargetFile;

protected:
    // `data` is the address of the category's folder, or 0; no target file
    // is chosen yet.
    void ShowingStarts(int64_t data) override;

private:
    static void ReportFailure(long code, uint32_t textID);
};
