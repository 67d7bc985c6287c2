/*
 * Ties the panel ids of four playback panes to functions that make them, so that the interface can
 * build a pane from its id alone.
 */
#include "PlaybackLibrary.h"

#include "CQK3BubbleAnnotationPane.h"
#include "CQK3PlaybackControls.h"
#include "CQK3ScriptInputPane.h"
#include "CQK3ScriptPlayer.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"

void RegisterPlaybackLibrary()
{
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ScriptPlayer::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ScriptPlayer; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3PlaybackControls::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3PlaybackControls; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3ScriptInputPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3ScriptInputPane; });
    CQK3UIManagerFace::RegisterPanelMaker(CQK3BubbleAnnotationPane::kPanelID,
                                          []() -> CQK3PaneFace* { return new CQK3BubbleAnnotationPane; });
    // The bubble pane can also be made without its id, through this static hook, which holds one
    // maker: a later assignment would replace it.
    CQK3UIManager::m_pfnNoteBoxMaker = []() -> CQK3PaneFace* { return new CQK3BubbleAnnotationPane; };
}
