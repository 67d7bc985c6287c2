#pragma once
#include <string>
#include <vector>

#include "CScriptRunContext.h"
#include "CVariable.h"
#include "ScriptTestSupport.h"

// A script manager whose command replay records instead of replaying: the
// rest of an "EvType: Command" line is evaluated where it stands and its
// value's text kept ("error" when it has none). "push <path>[;]" runs the
// named script file nested instead; what follows the ";" runs after it.
class CLanguageManager : public CScriptManager
{
public:
    using CScriptManager::ProcessLine;
    using CScriptManager::SkipBlock;
    using CScriptManager::SkipStatement;

    long ProccessEventCommand() override
    {
        if (m_csLine.GetLength() > 5 && m_csLine.GetLeft(5) == gCString(u"push "))
        {
            // The statement is read before the file runs.
            const long end = m_csLine.Find(gCString(u";"));
            const gCString path = end < 0 ? m_csLine.GetClipLeft(5) : m_csLine.GetMid(5, end - 5);
            m_csLine = end < 0 ? gCString() : m_csLine.GetClipLeft(end + 1);
            m_nPushResult = PushFile(gCFRef(path));
            return 2;
        }
        CRunContext run(*this);
        gCString value;
        const long r = CScriptVarDef::CVariable::ExtractString(value, m_csLine, run.m_Context);
        std::string text;
        for (long k = 0; k < value.GetLength(); ++k)
            text += char(value[k]);
        m_aSeen.push_back(r ? "error" : text);
        m_csLine = gCString();
        return 2;
    }
    bool EscapeHeld() const override
    {
        if (m_nEscapeFrom < 0)
            return CScriptManager::EscapeHeld();
        return ++m_nEscapeQuestions > m_nEscapeFrom;
    }
    // A variable of the innermost block, the blocks around it or the
    // globals; null when none.
    CScriptVarDef::CVariable* Find(const char16_t* name)
    {
        CRunContext run(*this);
        return CScriptVarDef::LocateVariable(gCString(name), run.m_Context);
    }

    std::vector<std::string> m_aSeen;
    long m_nPushResult = -1;
    long m_nEscapeFrom = -1;
    mutable long m_nEscapeQuestions = 0;
};

class ScriptLanguageTest : public ScriptTest
{
protected:
    // Plays the script to its end (or a pause) without real time: the
    // last Heartbeat's answer.
    long Run(CLanguageManager& manager, const std::vector<std::string>& lines)
    {
        Load(manager, WriteScript("script.txt", lines));
        EXPECT_EQ(manager.Play(0), 0);
        long r = 0;
        for (int k = 0; k < 5000 && manager.State() == CScriptManager::kStatePlaying; ++k)
        {
            Tick();
            r = manager.Heartbeat();
        }
        return r;
    }
    // The manager playing the file, its first line not read yet.
    void Start(CLanguageManager& manager, const std::vector<std::string>& lines)
    {
        OpenForReading(manager, WriteScript("script.txt", lines));
        manager.SetScriptState(CScriptManager::kStatePlaying);
    }
    // Interprets the text as the current line, call after call, until it is
    // used up or a call answers neither 2 nor 0: the last answer.
    static long Interpret(CLanguageManager& manager, const std::string& text)
    {
        manager.m_csLine = gCString(text.c_str());
        manager.m_csRawLine = manager.m_csLine;
        long r = 2;
        while ((r == 2 || r == 0) && !manager.m_csLine.IsEmpty())
            r = manager.ProcessLine();
        return r;
    }
    bool Alerted(const std::string& message) const
    {
        for (const auto& alert : m_Alerts.Shown())
            if (Text(alert.message).find(message) != std::string::npos)
                return true;
        return false;
    }
    static std::string ValueOf(CLanguageManager& manager, const char16_t* name)
    {
        CScriptVarDef::CVariable* variable = manager.Find(name);
        gCString text;
        if (!variable || !CScriptVarDef::CVariable::ValueText(*variable, text))
            return "none";
        return Text(text);
    }
};
