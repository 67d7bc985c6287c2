#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CFlagVariable.h"
#include "CHeadlessAlertService.h"
#include "CIntVariable.h"
#include "CRealVariable.h"
#include "CScopedService.h"
#include "CShippedStringsApp.h"
#include "CScriptBlockListsFace.h"
#include "CScriptFuncList.h"
#include "CScriptVarList.h"
#include "CStringVariable.h"

using namespace CScriptVarDef;

inline std::string Narrow(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] < 128 ? char(text[k]) : '?';
    return out;
}

inline gCString Wide(const std::string& text)
{
    gCString out;
    for (char c : text)
        out += char16_t(static_cast<unsigned char>(c));
    return out;
}

// A value as the tables write it: "int 3", "real 0.0015" ("%g"), "flag 1",
// "string abc"; "none" for no value.
inline std::string Describe(const CVariable* value)
{
    if (!value)
        return "none";
    switch (value->m_nType)
    {
    case eVarInt:
        return "int " + std::to_string(static_cast<const CIntVariable*>(value)->m_nValue);
    case eVarReal:
        return "real " +
               Narrow(CVariable::RealText(static_cast<const CRealVariable*>(value)->m_rValue));
    case eVarFlag:
        return "flag " + std::to_string(static_cast<const CFlagVariable*>(value)->m_fValue);
    case eVarString:
        return "string " + Narrow(static_cast<const CStringVariable*>(value)->m_csValue);
    default:
        return "kind " + std::to_string(value->m_nType);
    }
}

// Blocks of a call level held in a plain list, bottom first.
class CTestBlockLists : public CScriptBlockListsFace
{
public:
    long GetBlockCount() const override { return long(m_aLists.size()); }
    CScriptVarList* GetBlockList(long index) override { return m_aLists[size_t(index)]; }
    std::vector<CScriptVarList*> m_aLists;
};

// Evaluation with empty lists unless a test declares variables; alerts are
// recorded, never shown.
class ScriptValueTest : public ::testing::Test
{
protected:
    ScriptValueTest() : m_ScopedAlerts(&m_Alerts) {}

    template <class T, class... A> T* Declare(CScriptVarList& list, const char* name, A... args)
    {
        auto variable = std::make_unique<T>(Wide(name), args...);
        T* raw = variable.get();
        EXPECT_EQ(list.Add(std::move(variable)), 0);
        return raw;
    }

    // The expression form: "error N" for a failure, else the value.
    std::string Eval(const std::string& text, std::string* rest = nullptr)
    {
        gCString script = Wide(text);
        std::unique_ptr<CVariable> value;
        const long error = CVariable::Evaluate(value, script, m_Context);
        if (rest)
            *rest = Narrow(script);
        return error ? "error " + std::to_string(error) : Describe(value.get());
    }

    // The statement form on a variable: its result code.
    long Statement(CVariable& variable, const std::string& text)
    {
        gCString script = Wide(text);
        return variable.Evaluate(script, m_Context);
    }

    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& alert : m_Alerts.Shown())
            texts.push_back(Narrow(alert.message));
        return texts;
    }

    // What a script tells the painter comes from the shipped table.
    CShippedStringsApp m_StringsApp;
    CHeadlessAlertService m_Alerts;
    CScopedService<CAlertService> m_ScopedAlerts;
    CScriptVarList m_Locals;
    CScriptVarList m_Globals{true};
    CScriptFuncList m_Functions;
    CTestBlockLists m_Blocks;
    CContext m_Context{m_Locals, &m_Blocks, m_Globals, m_Functions};
};
