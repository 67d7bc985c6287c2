/*
 * Hands the program the makers of the recording panels and of the spotlight editor, so the UI
 * manager can create them without knowing their classes.
 */
#include "RecordingLibrary.h"

#include "CQK3BubbleAnnotationEditor.h"
#include "CQK3ScriptRecordControls.h"
#include "CQK3ScriptRecorder.h"
#include "CQK3ScriptSaver.h"
#include "CQK3SpotlightAnnotationEditor.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"

void RegisterRecordingLibrary()
{
    // Registering creates no panel; each call of a maker returns a new object. The panel id is the
    // key it is registered under.
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ScriptRecorder::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ScriptRecorder; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ScriptRecordControls::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ScriptRecordControls; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ScriptSaver::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ScriptSaver; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3BubbleAnnotationEditor::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3BubbleAnnotationEditor; });
    // The spotlight editor is not a CQK3PaneFace and has no panel id here, so it gets a maker of
    // its own.
    CQK3UIManager::m_pfnSpotlightEditorMaker = []() -> CQK3SpotlightAnnotationEditorFace* {
        return new CQK3SpotlightAnnotationEditor;
    };
}
