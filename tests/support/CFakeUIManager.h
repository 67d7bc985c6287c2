#pragma once
#include <utility>
#include <vector>

#include "CQK3UIManagerFace.h"
#include "CRecordingModule.h"

class CWidget;

// The UI manager as tests set it up: a recording module (usable as the UI
// module) that records each tooltip it is asked to end and hands out the root
// widget, the reference manager and the cursor manager the test gives it.
class CFakeUIManager : public CRecordingModuleT<CQK3UIManagerFace>
{
public:
    long EndToolTip(long a, long b) override
    {
        m_aEnded.push_back({a, b});
        return 0;
    }
    CWidget* ControlRoot() override { return m_pRoot; }
    CQK3ReferenceManagerFace* ReferenceManager() override { return m_pReferences; }
    CQK2CursorManagerFace* CursorManager() override { return m_pCursorManager; }

    std::vector<std::pair<long, long>> m_aEnded;
    CWidget* m_pRoot = nullptr;
    CQK3ReferenceManagerFace* m_pReferences = nullptr;
    CQK2CursorManagerFace* m_pCursorManager = nullptr;
};
