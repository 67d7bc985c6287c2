#pragma once
// What the swatch manager's files share: texts, reports, and the start-up
// manager's stores.
#include <cstdint>

#include "CQK3FileLocationManager.h"
#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace swatches
{
inline int64_t AddressOf(const void* p)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
}

// A text that begins "%%" is no text.
inline bool IsNoText(const gCString& text)
{
    return text.IsEmpty() || (text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%');
}

// A text of the application's string table; empty when there is none.
inline gCString TableText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(id, 0);
            if (!IsNoText(text))
                return text;
        }
    return gCString();
}

inline void Report(long code, uint32_t text)
{
    ReportError(code, TableText(text));
}

inline CStartupUIManager* StartupUI()
{
    const auto* app = dynamic_cast<const CVTLApp*>(CAppBase::m_pApp);
    return app ? app->UIManager() : nullptr;
}

inline CQK3PersistencyManager* Store()
{
    CStartupUIManager* ui = StartupUI();
    return ui ? ui->PersistencyManager() : nullptr;
}

inline CQK3FileLocationManager* FileLocations()
{
    CStartupUIManager* ui = StartupUI();
    return ui ? ui->FileLocationManager() : nullptr;
}
} // namespace swatches
