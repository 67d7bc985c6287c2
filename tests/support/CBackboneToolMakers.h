#pragma once
#include <utility>

#include "CTestTool.h"
#include "CTransToolBaseFace.h"
#include "CVTLBackbone.h"

// The move, rotate and zoom tools as far as the backbone sees them: they
// paint nothing, their size limits are both 1, and they keep every
// transform mode they are given.
class CTestTransformTool : public CTestTool, public CTransToolBaseFace
{
public:
    using CTestTool::CTestTool;
    float SizeLowLimit() override { return 1.0f; }
    float SizeHighLimit() override { return 1.0f; }
    long TransformMode() const override { return m_nMode; }
    void SetTransformMode(long mode) override { m_nMode = mode; }

    long m_nMode = 0;
};

// Test tools registered with the backbone's tool factory for every type,
// until the tool libraries register their own; the registrations are
// cleared again when the scope ends.
class CScopedBackboneTools
{
public:
    CScopedBackboneTools()
    {
        Register(std::make_index_sequence<CVTLBackbone::kLastToolType -
                                          CVTLBackbone::kFirstToolType + 1>{});
    }
    ~CScopedBackboneTools() { CVTLBackbone::ClearToolRegistrations(); }
    CScopedBackboneTools(const CScopedBackboneTools&) = delete;
    CScopedBackboneTools& operator=(const CScopedBackboneTools&) = delete;

    template <long Type> static CToolBase* Make()
    {
        if constexpr (Type >= 4910 && Type <= 4912)
            return new CTestTransformTool(Type);
        else
            return new CTestTool(Type);
    }

private:
    template <size_t... I> static void Register(std::index_sequence<I...>)
    {
        (CVTLBackbone::RegisterTool(CVTLBackbone::kFirstToolType + long(I),
                                    &Make<CVTLBackbone::kFirstToolType + long(I)>),
         ...);
    }
};
