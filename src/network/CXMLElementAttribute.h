#pragma once
#include <type_traits>

#include "gCRelocatable.h"
#include "gCString.h"

// One attribute of an element, held by value.
struct CXMLElementAttribute
{
    gCString m_csName;
    gCString m_csValue;
};

template <> struct gCRelocatable<CXMLElementAttribute> : std::true_type
{
};
