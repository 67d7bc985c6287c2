#pragma once
#include <cstdint>

// What a filter menu item asks of the plug-in host: which filter to run on
// which layer. Lives on the stack of the call that sends it.
struct CPluginFilterStartInfo
{
    // The layer to filter (the active one). Carried whole because the
    // message that delivers it carries a 64-bit value.
    int64_t m_nLayer = 0;
    // The filter's id; -1 asks for the last filter again.
    int32_t m_nFilterID = -1;
    // 1 when the document has a selection: chooses the filter case.
    int32_t m_fSelection = 0;
};
