// What a played script pays per value it reads: every field of a recorded
// event line and every expression of the language goes through the token
// reader and the evaluator.
#include <benchmark/benchmark.h>

#include <memory>

#include "CIntVariable.h"
#include "CRealVariable.h"
#include "CScriptFuncList.h"
#include "CScriptVarList.h"
#include "CVariable.h"

using namespace CScriptVarDef;

namespace
{
struct SScope
{
    CScriptVarList m_Locals;
    CScriptVarList m_Globals{true};
    CScriptFuncList m_Functions;
    CContext m_Context{m_Locals, nullptr, m_Globals, m_Functions};

    SScope()
    {
        (void)m_Locals.Add(std::make_unique<CIntVariable>(gCString(u"count"), 41));
        (void)m_Locals.Add(std::make_unique<CRealVariable>(gCString(u"scale"), 0.75f));
    }
};

void Evaluate(benchmark::State& state, const char16_t* script)
{
    SScope scope;
    const gCString source(script);
    for (auto _ : state)
    {
        gCString text = source;
        std::unique_ptr<CVariable> value;
        const long error = CVariable::Evaluate(value, text, scope.m_Context);
        benchmark::DoNotOptimize(error);
        benchmark::DoNotOptimize(value.get());
    }
}

// A recorded stroke field: one real in the form the recorder writes.
void BM_ScriptRecordedReal(benchmark::State& state)
{
    Evaluate(state, u"1.23457e+06");
}
BENCHMARK(BM_ScriptRecordedReal);

// An expression with variables and mixed kinds.
void BM_ScriptExpression(benchmark::State& state)
{
    Evaluate(state, u"(count + 1) * scale - 1.5e-3 / 2 >= 30 && count % 7 != 0");
}
BENCHMARK(BM_ScriptExpression);

// A text literal with escapes and a substitution.
void BM_ScriptStringLiteral(benchmark::State& state)
{
    Evaluate(state, u"\"Layer\\t%%count\\\\done \\\"ok\\\"\" + scale");
}
BENCHMARK(BM_ScriptStringLiteral);
} // namespace
