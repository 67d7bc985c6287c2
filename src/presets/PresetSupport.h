#pragma once
// What the tool preset manager and pane share: texts, reports, numbers and
// the start-up manager's stores.
#include <cstdint>
#include <string>

#include "CQK3FileLocationManager.h"
#include "CQK3PersistencyManager.h"
#include "CStartupUIManager.h"
#include "CVTLApp.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace presets
{
inline int64_t At(const void* p)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
}

// A text that begins "%%" is no text.
inline bool IsNoText(const gCString& text)
{
    return text.IsEmpty() || (text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%');
}

// A field of a text of the application's string table; empty when there is
// none.
inline gCString Field(uint32_t id, long field)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(id, field);
            if (!IsNoText(text))
                return text;
        }
    return gCString();
}

inline gCString TableText(uint32_t id)
{
    return Field(id, 0);
}

inline void Report(long code, uint32_t text)
{
    ReportError(code, TableText(text));
}

inline gCString Decimal(int32_t value)
{
    return gCString(long(value));
}

// A signed decimal number and nothing else.
inline bool ParseDecimal(const std::u16string& text, long& value)
{
    size_t k = 0;
    const bool negative = !text.empty() && text[0] == u'-';
    k = negative ? 1 : 0;
    if (k >= text.size() || text.size() - k > 10)
        return false;
    int64_t number = 0;
    for (; k < text.size(); ++k)
    {
        if (text[k] < u'0' || text[k] > u'9')
            return false;
        number = number * 10 + (text[k] - u'0');
    }
    number = negative ? -number : number;
    if (number < INT32_MIN || number > int64_t(UINT32_MAX))
        return false;
    value = long(int32_t(uint32_t(number)));
    return true;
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
} // namespace presets
