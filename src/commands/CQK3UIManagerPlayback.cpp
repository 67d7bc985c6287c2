// The UI manager's side of script playback: loading and starting a script,
// the commands, input boxes, notes and highlights the player asks for.
#include "CQK3UIManager.h"

long CQK3UIManager::LoadScript(const gCFRef*, long, long)
{
    return 0;
}

long CQK3UIManager::ProcessEventCommand(const gCString&, CMemBlock&)
{
    return 0;
}

long CQK3UIManager::ScriptDoInputBox(const gCString&, gCArray<void*>&)
{
    return 0;
}

long CQK3UIManager::ScriptDoNoteBox(CQK3BubbleAnnotationData*)
{
    return 0;
}

long CQK3UIManager::ScriptDoDismissNoteBox(long)
{
    return 0;
}

long CQK3UIManager::ScriptDoCanvasHighlight(const gCRPoint&, float, CPixel)
{
    return 0;
}

long CQK3UIManager::ScriptDoDismissCanvasHighlight()
{
    return 0;
}

long CQK3UIManager::RemoveSpotlightEditor()
{
    return 0;
}
