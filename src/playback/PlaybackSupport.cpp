/*
 * Looks up the script manager and the application afresh on each call and answers null, an empty
 * text or a fixed number when one is missing.
 */
#include "PlaybackSupport.h"

#include <cmath>

#include "CAppBase.h"
#include "CScriptManager.h"
#include "CVTLApp.h"
#include "CVTLBackboneFace.h"
#include "gCStringTable.h"

namespace playback
{
CScriptManager* ScriptManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    // Also null when the backbone's manager is of another class.
    return backbone ? dynamic_cast<CScriptManager*>(backbone->ScriptManager()) : nullptr;
}

long ScriptState()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (!backbone)
        return -1;
    const CScriptManagerFace* script = backbone->ScriptManager();
    // A backbone without a manager gives 0, not the -1 of a missing backbone.
    return script ? script->State() : 0;
}

gCString Text(uint32_t id, long field)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

long SaveState(long number)
{
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    // An application of another class also gives 0.
    return app ? app->SaveState(number) : 0;
}

long RestoreState(long number)
{
    auto* app = dynamic_cast<CVTLApp*>(CAppBase::m_pApp);
    return app ? app->RestoreState(number) : 0;
}

long Rounded(double value)
{
    // 2.5 gives 3 and -2.5 gives -3.
    return long(std::lround(value));
}
} // namespace playback
