#pragma once
// The pattern picker as the panes that make it through its face see it:
// each picker keeps the title and picture it was given last, and the last
// given to any picker is kept for tests that make only one.
#include "CQK4PatternPickerFace.h"
#include "gCString.h"

class CFakePatternPicker : public CQK4PatternPickerFace
{
public:
    long SetTitle(const gCString& title, long) override
    {
        m_csTitle = title;
        s_csTitle = title;
        return 0;
    }
    long SetImage(CImage* image, long) override
    {
        m_pImage = image;
        ++m_nImagesSet;
        s_pImage = image;
        return 0;
    }
    // Registers the fake as the picker every pane makes.
    static void Install()
    {
        CQK4PatternPickerFace::RegisterMaker([]() -> CQK4PatternPickerFace* { return new CFakePatternPicker; });
    }

    gCString m_csTitle;
    CImage* m_pImage = nullptr;
    long m_nImagesSet = 0;
    static inline gCString s_csTitle;
    static inline CImage* s_pImage = nullptr;
};
