#pragma once
#include <cstdint>

#include "CQK3Pane.h"
#include "gCArray.h"

class CQK2Control;
class gCFRef;

// The modal question shown when images are dropped on the application (or
// opened with it) and no pane took them: open the first as a new painting,
// add them all as layers, make the first that opens the tracing image, or
// load them all as reference images. The UI manager shows panel 128500 with
// the address of a gCArray of gCFRef pointers as the value; the dialog keeps
// its own copies of the images among them, acts once its hide is over, and
// is destroyed then.
//
// Each action runs its command through the UI manager; a command that fails
// is reported by the UI manager (10 while no command table carries it).
class CQK3DropDialog : public CQK3Pane
{
public:
    static constexpr int32_t kPanelID = 128500;
    static constexpr uint32_t kTitle = 0xB2D06005;
    // The buttons, in the column's order from the top, and the message.
    static constexpr int32_t kNewPainting = 128501;
    static constexpr int32_t kAsLayers = 128502;
    static constexpr int32_t kAsTracing = 128503;
    static constexpr int32_t kAsReferences = 128504;
    static constexpr int32_t kCancel = 128505;
    static constexpr int32_t kMessageID = 128510;
    // Below the message: the column of buttons and its margins.
    static constexpr long kBelowMessage = 180;
    // What Return hides the dialog with: a value no button acts on.
    static constexpr int64_t kReturnValue = 124801;
    // The commands the four actions run.
    static constexpr long kFileImportFromStream = 0xB2DFA1CC;
    static constexpr long kLayerImportFromStream = 0xB2DFA1CB;
    static constexpr long kLoadTraceImageFromStream = 0xB2DFA1C9;
    static constexpr long kUserLoadReferenceImage = 0xB2DFA168;
    // The command whose name the recording question gives.
    static constexpr long kNewPaintingCommand = 0xB2DFA042;
    static constexpr int64_t kAppearSound = 2;

    CQK3DropDialog();
    ~CQK3DropDialog() override;

    // The keys, the buttons on whichever button widgets the root has, the
    // message's height and the panel colour: 0, 24 without the message.
    long LocalSetup(int64_t creator) override;
    // A click of one of the five buttons hides the dialog with its id.
    long ProcessLocalData(uint32_t code, const void* data, int64_t value, long flag) override;
    // The value is the address of the list of file references: the images
    // among them become the dialog's (folders, pipes and devices left out,
    // as are files that hold no image). No list keeps the files the dialog
    // has. 0, or 24 when a file cannot be opened (the images taken before
    // it stay).
    long PrepareForShow(long, long, int64_t value) override;
    // The hide value is the choice.
    long PrepareForHide(long, long, int64_t value) override;
    // Acts on the choice: the result of the command run, or 0.
    long HideAnimationComplete() override;
    long DoPostShowOperations() override;
    long UpdatePanelStyle(CPixel colour, long redraw) override;

    long ResetAnimations();
    CQK2Control* GetControl(long id) const;
    // The transform widget's key procedure: Return and Enter close without
    // acting, Escape closes.
    static long RootKey(void* dialog, CWidget* widget, CWidget*& handled, uint32_t key);

    gCArray<CQK2Control*> m_aControls;
    int32_t m_nChoice = 0;
    // Owned copies.
    gCArray<gCFRef*> m_aFiles;

private:
    void DeleteFiles();
    // Runs the command once per image that opens (all, or only the first).
    long RunForOpenFiles(long command, bool firstOnly);
    // The message names the images and the pane grows to hold it.
    long FitMessage();
    gCString m_csQuestion;
};
