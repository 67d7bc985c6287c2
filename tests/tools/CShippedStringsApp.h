#pragma once
#include "AppDouble.h"
#include "CTempFolder.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCStringTable.h"

// The application with the string table the program ships; m_nLoaded is 0
// once the table is read.
class CShippedStringsApp : public CAppDouble
{
public:
    CShippedStringsApp()
    {
        gCFRef ref(CTempFolder::Text(PIGMORA_BUILT_RESOURCES "/system.gsf"));
        gCFile file;
        m_nLoaded = file.Open(&ref, 1);
        if (m_nLoaded == 0)
            m_nLoaded = m_Table.AppendFromRes(&file, 1);
        m_pStringTable = &m_Table;
    }
    ~CShippedStringsApp() override { m_pStringTable = nullptr; }

    gCStringTable m_Table;
    long m_nLoaded = 0;
};
