#pragma once
#include "gCArray.h"
#include "gCString.h"

// What the script input pane is shown with: the box's title and the script
// variables the user is to fill in (the script's own, not owned here). The
// pane takes what it needs while it shows.
class CQK3ScriptInputPaneData
{
public:
    CQK3ScriptInputPaneData(const gCString& title, gCArray<void*>* variables)
        : m_csTitle(title), m_pVariables(variables)
    {
    }
    virtual ~CQK3ScriptInputPaneData() = default;

    gCString m_csTitle;
    gCArray<void*>* m_pVariables = nullptr;
};
