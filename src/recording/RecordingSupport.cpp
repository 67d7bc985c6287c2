/*
 * Small lookups that go through the current backbone or application on every call and keep
 * nothing, so they also work before either exists.
 */
#include "RecordingSupport.h"

#include "CAppBase.h"
#include "CScriptManager.h"
#include "CVTLBackboneFace.h"
#include "gCStringTable.h"

namespace recording
{
CScriptManager* ScriptManager()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    return backbone ? dynamic_cast<CScriptManager*>(backbone->ScriptManager()) : nullptr;
}

long ScriptState()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    if (!backbone)
        return -1;
    const CScriptManagerFace* script = backbone->ScriptManager();
    // A backbone without a script manager answers 0, which callers can tell from the -1 above.
    return script ? script->State() : 0;
}

gCString Text(uint32_t id, long field)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}
} // namespace recording
