#pragma once
#include <cstdint>

#include "CAppBase.h"
#include "CQK3UIManagerFace.h"
#include "gCErrors.h"
#include "gCString.h"
#include "gCStringTable.h"

// What the toolbox and its objects share: addresses carried in values, the
// application's texts and the UI manager.
namespace toolbox
{
inline int64_t At(const void* p)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
}

// A text of the application's string table (field 0 unless given); empty
// when there is none or it begins "%%".
inline gCString TableText(uint32_t id, long field = 0)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(id, field);
            if (!(text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%'))
                return text;
        }
    return gCString();
}

inline void Report(long code, uint32_t text)
{
    ReportError(code, TableText(text));
}

inline CQK3UIManagerFace* UI()
{
    return CQK3UIManagerFace::Current();
}
} // namespace toolbox
