/*
 * Fetches the application's string table on each call; without an application or table the text is
 * empty.
 */
#include "ScriptStrings.h"

#include "CAppBase.h"
#include "gCStringTable.h"

gCString ScriptStrings::Text(uint32_t id, long field)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}
