#pragma once
#include <cstdint>

#include "gCString.h"

class CScriptManager;
class CQK3UIManagerFace;

// What the three recording panes share: the one script manager, the
// interface, and the application's texts.
namespace recording
{
// The backbone's script manager as the recorder knows it; null without a
// backbone or a recorder.
CScriptManager* ScriptManager();
// The script state, -1 without a backbone.
long ScriptState();
// The application's text of the id (field), empty without a table.
gCString Text(uint32_t id, long field = 0);
// An address as a command's or message's value.
template <class T> int64_t At(T* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}
} // namespace recording
