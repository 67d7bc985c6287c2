#pragma once
#include <cstdint>

#include "gCBaseObject.h"

class CWidget;

// What a pane hands a scroll bar when it binds it (the record's address as
// SetupRoot's creator): the clipping view, the content widget inside it that
// the bar moves, and whether short content sits at the bottom. The pane
// fills it on its stack; the bar copies the values and keeps no pointer to
// the record.
class CQK3ScrollBarConstruction : public gCBaseObject
{
public:
    virtual ~CQK3ScrollBarConstruction() = default;

    // Always 0: no other look exists, and setup refuses any other value.
    int32_t m_nStyle = 0;
    // The view's height is the visible height; the content is its child,
    // with its top at 0 or above the view (negative).
    CWidget* m_pView = nullptr;
    CWidget* m_pContent = nullptr;
    // Short content sits at the view's bottom, and a change of the
    // content's height keeps its bottom edge where it was (lists that grow
    // upwards, newest at the bottom).
    int32_t m_fAnchorBottom = 0;
};
