#pragma once
// What the tests of replayed command lines share: the command system's
// manager with its tiers recorded, a backbone that writes down what each
// request carried while its payload still lives, and a script manager that
// takes a line as the interpreter hands it over.
#include <cstdio>
#include <string>
#include <vector>

#include "CCanvasInfo.h"
#include "CImage8.h"
#include "CQK3UIManager.h"
#include "CToolBase.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ScriptTestSupport.h"

namespace commandreplay
{
inline std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

inline std::string Hex(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", id);
    return text;
}

template <class T> const T& At(int64_t value)
{
    return *reinterpret_cast<const T*>(static_cast<intptr_t>(value));
}

inline std::string Ascii(const gCString& text)
{
    std::string out;
    for (long k = 0; k < text.GetLength(); ++k)
        out += text[k] < 0x80 ? char(text[k]) : '?';
    return out;
}

// The parts of a record, in order, joined by " | ".
inline std::string Joined(const std::vector<std::string>& parts)
{
    std::string out;
    for (const std::string& part : parts)
        out += (out.empty() ? "" : " | ") + part;
    return out;
}

// The tiers record each call as text, "1 <id>" or "2 <id> <payload>", the
// payload read the way the test says the command is to receive it: the
// 64-bit value itself, or what lies at its address. Each answers
// m_nResult.
class CRecordingCommandUI : public CQK3UIManager
{
public:
    enum EPayload
    {
        kNumber,
        kFloat,
        kDouble,
        kFlag,
        kPair,
        kRealPair,
    };

    long ExecuteTier1Command(uint32_t id, gCCmdTarget*) override
    {
        m_aCalls.push_back("1 " + Hex(id));
        return m_nResult;
    }
    long ExecuteTier2Command(uint32_t id, int64_t value, gCCmdTarget*) override
    {
        std::string payload;
        switch (m_nPayload)
        {
        case kNumber:
            payload = std::to_string(value);
            break;
        case kFloat:
            payload = "float " + Number(At<float>(value));
            break;
        case kDouble:
            payload = "double " + Number(At<double>(value));
            break;
        case kFlag:
            payload = "flag " + std::to_string(At<int32_t>(value));
            break;
        case kPair:
            payload = "pair " + std::to_string(At<SLayerProp>(value).m_nLayer) + " " +
                      std::to_string(At<SLayerProp>(value).m_nValue);
            break;
        case kRealPair:
            payload = "pair " + std::to_string(At<SLayerProp>(value).m_nLayer) + " " +
                      Number(At<SLayerProp>(value).RealValue());
            break;
        }
        m_aCalls.push_back("2 " + Hex(id) + " " + payload);
        return m_nResult;
    }

    std::vector<std::string> m_aCalls;
    EPayload m_nPayload = kNumber;
    long m_nResult = 0;
};

// The backbone: every set request the replay sends is written down with
// what it carried ("colour 1 0 0", "paper -1 ..."), and the paper settings
// it is asked for come from m_Paper (layer index in m_aPaperLayers asked).
class CPayloadBackbone : public CRecordingModule
{
public:
    long ProcessData(uint32_t id, const void* data, int64_t value, long flag) override
    {
        if (flag)
            Note(id, data, value);
        else if (id == msgCanvasInfo && data)
        {
            m_aPaperLayers.push_back(value);
            *static_cast<CCanvasInfo*>(const_cast<void*>(data)) = m_Paper;
        }
        else if (id == msgGetCanvas && value)
            *reinterpret_cast<void**>(value) = m_pCanvas;
        return CRecordingModule::ProcessData(id, data, value, flag);
    }

    std::vector<std::string> m_aSeen;
    std::vector<int64_t> m_aPaperLayers;
    CCanvasInfo m_Paper;
    void* m_pCanvas = nullptr;

private:
    void Note(uint32_t id, const void* data, int64_t value)
    {
        switch (id)
        {
        case msgSetCurrentColour:
        {
            const float* rgb = &At<float>(value);
            m_aSeen.push_back("colour " + Number(rgb[0]) + " " + Number(rgb[1]) + " " + Number(rgb[2]));
            break;
        }
        case msgAutoCleanState:
            m_aSeen.push_back("autoclean " + std::to_string(At<int32_t>(value)));
            break;
        case msgSetCurrentMetallicity:
            m_aSeen.push_back("metal " + Number(At<float>(value)));
            break;
        case msgToolWeight:
            m_aSeen.push_back("weight " + Number(At<float>(value)));
            break;
        case msgToolProperty:
        {
            const auto& setting = At<CToolBase::SPropertyValue>(value);
            m_aSeen.push_back("setting " + std::to_string(setting.m_nSettingID) + " " + Number(setting.m_rValue));
            break;
        }
        case msgLayerOpacity:
            m_aSeen.push_back("opacity " + std::to_string(At<SLayerProp>(value).m_nLayer) + " " +
                              Number(At<SLayerProp>(value).RealValue()));
            break;
        case msgLayerName:
        {
            const auto& request = At<SLayerProp>(value);
            m_aSeen.push_back("name " + std::to_string(request.m_nLayer) + " \"" +
                              Ascii(*request.PointerValue<gCString>()) + "\"");
            break;
        }
        case msgCanvasInfo:
        {
            const auto& paper = *static_cast<const CCanvasInfo*>(data);
            std::string grain = "none";
            if (paper.m_imPaperTexture)
                grain = std::to_string(paper.m_imPaperTexture->GetWidth()) + "x" +
                        std::to_string(paper.m_imPaperTexture->GetHeight());
            m_aSeen.push_back("paper " + std::to_string(value) + " " + Hex(uint32_t(paper.m_pxPaperColour)) + " " +
                              std::to_string(paper.m_nPaperOpacity) + " " + Number(paper.m_rPaperTextureScale) +
                              " " + Number(paper.m_rPaperTextureDepth) + " " + Number(paper.m_rPaperShine) + " " +
                              Number(paper.m_rPaperReflect) + " " + grain);
            break;
        }
        default:
            break;
        }
    }
};

// A script manager given a command line as the interpreter leaves it
// ("CommandID: ..."), with the main window's redraws counted.
class CCommandReplayManager : public CScriptManager
{
public:
    using CScriptManager::ProccessEventCommand;
    void RedrawMainWindow() override { ++m_nRedraws; }
    long Line(const std::string& text)
    {
        m_csLine = gCString();
        for (char c : text)
            m_csLine += char16_t(static_cast<unsigned char>(c));
        return ProccessEventCommand();
    }
    std::string Left() const { return Ascii(m_csLine); }
    long m_nRedraws = 0;
};

// Every command-replay test: the recorded tiers as the UI module, the
// payload backbone as the backbone module.
class CommandReplayTest : public ScriptTest
{
protected:
    CommandReplayTest() : m_ScopedCommandUI(&m_CommandUI), m_ScopedPayload(&m_Payload) {}

    CRecordingCommandUI m_CommandUI;
    CScopedUIModule m_ScopedCommandUI;
    CPayloadBackbone m_Payload;
    CScopedBackboneModule m_ScopedPayload;
    CCommandReplayManager m_Manager;
};
} // namespace commandreplay
