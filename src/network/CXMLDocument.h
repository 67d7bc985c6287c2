#pragma once
#include "CXMLSection.h"

// The root of a tree.
class CXMLDocument : public CXMLSection
{
public:
    long Type() override { return 2; }
};
