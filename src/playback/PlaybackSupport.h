#pragma once
#include <cstdint>

#include "gCString.h"

class CScriptManager;

// What the playback panes share: the one script manager, the application's
// texts and its saved interface states.
namespace playback
{
// The backbone's script manager; null without a backbone or a manager.
CScriptManager* ScriptManager();
// The script state, -1 without a backbone.
long ScriptState();
// The application's text of the id, empty without a table.
gCString Text(uint32_t id, long field = 0);
// An address as a message's value.
template <class T> int64_t At(T* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
// The interface state of the number saved or put back; 0 without the
// application.
long SaveState(long number);
long RestoreState(long number);
// Halves away from zero.
long Rounded(double value);
} // namespace playback
