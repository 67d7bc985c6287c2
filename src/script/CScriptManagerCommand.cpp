// The replay of command events: a command line taken apart into its name,
// type and value, and sent on to the value commands handled here, to the
// handler of an own command, or through the command table by tier.
#include "CScriptManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "CAppBase.h"
#include "CBackdrop.h"
#include "CPaintSymmetryManagerFace.h"
#include "CQK3UIManager.h"
#include "CScriptRunContext.h"
#include "CVTLBackboneFace.h"
#include "CVariable.h"
#include "CWindowBase.h"
#include "CommandIds.h"
#include "MessageIds.h"
#include "SLayerProp.h"
#include "ScriptText.h"
#include "gCErrors.h"
#include "gCStringTable.h"

using CScriptVarDef::CVariable;
using ScriptText::Blanks;
using ScriptText::Drop;
using ScriptText::StartsWith;

namespace
{
// Ids below this are the table's opening marker and the unknown name's
// 0xFFFFFFFF wraps above everything: neither runs.
constexpr uint32_t kCommandDispatchFirstRunnable = 0xB2DFA041;
// The layer opacity a replay sets through the layer stack itself: the
// command's own tier-2 handler opens a prompt.
constexpr uint32_t kCommandDispatchLayerOpacity = cidSetSpecificLayerOpacity;

using CommandDispatchRun = long (*)(CScriptManager& manager, const gCString& command);

template <long (CScriptManager::*Handler)(const gCString&)>
long CommandDispatchCall(CScriptManager& manager, const gCString& command)
{
    return (manager.*Handler)(command);
}

// An export is not repeated by a replay: it would write a file.
long CommandDispatchExport(CScriptManager&, const gCString&)
{
    return 0;
}

long CommandDispatchSymmetry(CScriptManager&, const gCString& command)
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CPaintSymmetryManagerFace* symmetry = backbone ? backbone->SymmetryManager() : nullptr;
    return symmetry ? symmetry->ProcessScriptSymmetryChange(command) : 0;
}

struct SCommandDispatchRow
{
    const char16_t* m_pszKeyword;
    CommandDispatchRun m_pfnRun;
};

// The own commands, each taken by the beginning of the name, case-sensitive,
// in this order: "TextLayerAutoAdded" must be met before "TextLayer".
const SCommandDispatchRow kCommandDispatchRows[] = {
    {u"LayerXForm", &CommandDispatchCall<&CScriptManager::ProcessLayerXForm>},
    {u"LayerName", &CommandDispatchCall<&CScriptManager::ProcessLayerName>},
    {u"PaperChange", &CommandDispatchCall<&CScriptManager::ProcessPaperChange>},
    {u"CanvasXForm", &CommandDispatchCall<&CScriptManager::ProcessCanvasXForm>},
    {u"ToolPreset", &CommandDispatchCall<&CScriptManager::ProcessToolPreset>},
    {u"StickerAdded", &CommandDispatchCall<&CScriptManager::ProcessStickerAdded>},
    {u"StickerXForm", &CommandDispatchCall<&CScriptManager::ProcessStickerXForm>},
    {u"StickerDelete", &CommandDispatchCall<&CScriptManager::ProcessStickerDelete>},
    {u"LoadTraceImage", &CommandDispatchCall<&CScriptManager::ProcessTracingImageLoaded>},
    {u"TracingXForm", &CommandDispatchCall<&CScriptManager::ProcessTracingImageXForm>},
    {u"LoadReferenceImage", &CommandDispatchCall<&CScriptManager::ProcessRefImageLoad>},
    {u"DeleteReferenceImage", &CommandDispatchCall<&CScriptManager::ProcessRefImageDelete>},
    {u"ShowReferenceImage", &CommandDispatchCall<&CScriptManager::ProcessRefImageVisible>},
    {u"ReferenceImageXForm", &CommandDispatchCall<&CScriptManager::ProcessRefImageXForm>},
    {u"CloneSourceChange", &CommandDispatchCall<&CScriptManager::ProcessCloneSourceChange>},
    {u"LayerAdjustment", &CommandDispatchCall<&CScriptManager::ProcessLayerAdjustment>},
    {u"FrisketLoaded", &CommandDispatchCall<&CScriptManager::ProcessFrisketLoaded>},
    {u"ShowFrisket", &CommandDispatchCall<&CScriptManager::ProcessFrisketVisible>},
    {u"DeleteFrisket", &CommandDispatchCall<&CScriptManager::ProcessFrisketDelete>},
    {u"FrisketXForm", &CommandDispatchCall<&CScriptManager::ProcessFrisketXForm>},
    {u"SelectionQuad", &CommandDispatchCall<&CScriptManager::ProcessSelectionQuad>},
    {u"SelectionEllipse", &CommandDispatchCall<&CScriptManager::ProcessSelectionEllipse>},
    {u"SelectionPolygon", &CommandDispatchCall<&CScriptManager::ProcessSelectionPolygon>},
    {u"SelectionMagicWand", &CommandDispatchCall<&CScriptManager::ProcessSelectionWand>},
    {u"SelectionPan", &CommandDispatchCall<&CScriptManager::ProcessSelectionPan>},
    {u"TextLayerAutoAdded", &CommandDispatchCall<&CScriptManager::ProcessTextLayerAutoAdded>},
    {u"TextLayer", &CommandDispatchCall<&CScriptManager::ProcessTextLayer>},
    {u"ExportLayer", &CommandDispatchExport},
    {u"ImportLayer", &CommandDispatchCall<&CScriptManager::ProcessLayerImport>},
    {u"PaintingResize", &CommandDispatchCall<&CScriptManager::ProcessPaintingResize>},
    {u"PaintingRotate90", &CommandDispatchCall<&CScriptManager::ProcessPaintingRotate90>},
    {u"CurrentGradient", &CommandDispatchCall<&CScriptManager::ProcessGradient>},
    {u"CurrentFillTexture", &CommandDispatchCall<&CScriptManager::ProcessFillTexture>},
    {u"ToolSettingEffect", &CommandDispatchCall<&CScriptManager::ProcessToolSettingEffect>},
    {u"SymmetryChange", &CommandDispatchSymmetry},
};

bool CommandDispatchSameName(const gCString& name, const char16_t* keyword)
{
    return gCString::CompareStringsNoCase(name, gCString(keyword)) == 0;
}

// The integer types, taken by the beginning of the type name: "int16",
// "uint64" and the others the recorder writes.
bool CommandDispatchIntegerType(const gCString& type)
{
    return StartsWith(type, u"int") || StartsWith(type, u"uint") || StartsWith(type, u"Pixel") ||
           StartsWith(type, u"ToolID");
}

bool CommandDispatchFlagType(const gCString& type)
{
    return StartsWith(type, u"flag") || StartsWith(type, u"Flag");
}

// Whether the record a value of the type is parsed into is the one the
// command reads at its value's address. Any other record would be read as
// what it is not: a point taken for a file or a stream is a call through
// two numbers, and a real taken for a layer record reads past it.
bool CommandDispatchRecordFits(CQK3UIManager::ETierValue reads, const gCString& type)
{
    using EValue = CQK3UIManager::ETierValue;
    switch (reads)
    {
    case EValue::kRealAt:
        return type == gCString(u"real");
    case EValue::kLayerOperandAt:
        return type == gCString(u"LayerTwoOp");
    case EValue::kLayerPropertyAt:
        return type == gCString(u"LayerProp");
    case EValue::kNumber:
    case EValue::kInt32At:
    case EValue::kRecordAt:
        break;
    }
    return false;
}
} // namespace

long CScriptManager::ProccessEventCommand()
{
    static const gCString kParamType(u"ParamType:");
    if (!StartsWith(m_csLine, u"CommandID:"))
        return 16;
    Drop(m_csLine, 10);
    const long at = m_csLine.Find(kParamType);
    if (at < 0)
    {
        const gCString name = m_csLine;
        m_csLine = gCString();
        return ProcessEventCommand(name, gCString(), gCString());
    }
    // The name ends at a blank before the key: without one there is none.
    if (at < 2)
        return 6;
    gCString name = m_csLine.GetLeft(at);
    name.TrimRight(Blanks());
    Drop(m_csLine, at + kParamType.GetLength());
    gCString type;
    const long blank = m_csLine.FindOneOf(Blanks());
    if (blank < 0)
    {
        type = m_csLine;
        m_csLine = gCString();
    }
    else
    {
        type = m_csLine.GetLeft(blank);
        Drop(m_csLine, blank + 1);
    }
    if (!StartsWith(m_csLine, u"Value:"))
        return 16;
    Drop(m_csLine, 6);
    if (!ScriptText::Take(m_csLine, u'{'))
        return 16;
    if (CommandDispatchSameName(type, u"BinaryData"))
    {
        if (long r = OpenBinaryBlock(name))
            return r;
        return 2;
    }
    const long close = m_csLine.Find(gCString(u"}"));
    if (close < 0)
        return 16;
    // The whole value: the recorder puts a blank before the brace, a hand
    // may not, and "{12}" is 12.
    gCString value = m_csLine.GetLeft(close);
    value.TrimRight(Blanks());
    Drop(m_csLine, close + 1);
    return ProcessEventCommand(name, type, value);
}

long CScriptManager::ProcessEventCommand(const gCString& name, const gCString& type, const gCString& value)
{
    if (CommandDispatchSameName(name, u"SetForeColour"))
        return ReplayForeColour(type, value);
    if (CommandDispatchSameName(name, u"AutoCleanTool"))
        return ReplayAutoClean(type, value);
    if (CommandDispatchSameName(name, u"SetMetallicValue"))
        return ReplayClampedReal(msgSetCurrentMetallicity, type, value);
    if (CommandDispatchSameName(name, u"SetToolWeight"))
        return ReplayClampedReal(msgToolWeight, type, value);
    if (CommandDispatchSameName(name, u"SetToolProperty"))
        return ReplayToolProperty(type, value);
    for (const SCommandDispatchRow& row : kCommandDispatchRows)
        if (StartsWith(name, row.m_pszKeyword))
            return row.m_pfnRun(*this, name);
    return ReplayTableCommand(name, type, value);
}

long CScriptManager::OpenBinaryBlock(const gCString& name)
{
    if (long r = m_FileState.m_CallState.PushBlock(gCString()))
        return r;
    m_FileState.m_CallState.m_CurrentBlock.m_nOpenLine = m_FileState.m_CallState.m_nLineNumber;
    return PrepareBinaryCommand(name);
}

long CScriptManager::ReplayForeColour(const gCString& type, const gCString& value)
{
    if (!CommandDispatchSameName(type, u"Pixel"))
        return 16;
    uint32_t colour = 0;
    if (long r = ExtractInt(colour, value, 0))
        return r;
    // The alpha byte is not the colour's: a recorded 0 there still paints.
    float rgb[3] = {float(double((colour >> 16) & 0xFF) / 255.0), float(double((colour >> 8) & 0xFF) / 255.0),
                    float(double(colour & 0xFF) / 255.0)};
    (void)SetBackboneData(msgSetCurrentColour, static_cast<gCCmdTarget*>(this), AsValue(rgb)); // not the script's
    m_Transform.m_cpColour.SetRGB(rgb[0], rgb[1], rgb[2]);
    return 0;
}

long CScriptManager::ReplayAutoClean(const gCString& type, const gCString& value)
{
    if (!CommandDispatchSameName(type, u"flag"))
        return 16;
    long read = 0;
    if (long r = ExtractFlag(read, value, 0))
        return r;
    int32_t flag = read ? 1 : 0;
    (void)SetBackboneData(msgAutoCleanState, static_cast<gCCmdTarget*>(this), AsValue(&flag)); // not the script's
    return 0;
}

long CScriptManager::ReplayClampedReal(uint32_t message, const gCString& type, const gCString& value)
{
    if (!CommandDispatchSameName(type, u"real"))
        return 16;
    float real = 0.0f;
    if (long r = ExtractReal(real, value, 0))
        return r;
    real = ClampReplayReal(real, 0.0f, 1.0f);
    (void)SetBackboneData(message, static_cast<gCCmdTarget*>(this), AsValue(&real)); // not the script's
    return 0;
}

long CScriptManager::ReplayToolProperty(const gCString& type, const gCString& value)
{
    if (!CommandDispatchSameName(type, u"ToolProp"))
        return 16;
    gCString left, right;
    // 1 for an empty value, 2 without a comma: nothing is set.
    if (long r = value.SplitString(left, right, gCString(u","), 0))
        return r;
    right.TrimLeft(Blanks());
    SToolPropData data;
    if (long r = ExtractInt(data.m_nSettingID, left, 0))
        return r;
    if (long r = ExtractReal(data.m_rValue, right, 0))
        return r;
    (void)ProcessToolPropChange(data, 1); // always 0
    return 0;
}

long CScriptManager::ReadLayerPair(const gCString& value, SLayerProp& pair, bool real)
{
    gCString text = value;
    CRunContext run(*this);
    int32_t layer = 0;
    if (long r = CVariable::ExtractInt(layer, text, run.m_Context))
        return r;
    if (text.IsEmpty() || text[0] != u',')
        return 6;
    Drop(text, 1);
    if (real)
    {
        float second = 0.0f;
        if (long r = CVariable::ExtractReal(second, text, run.m_Context))
            return r;
        pair.SetRealValue(second);
    }
    else
    {
        int32_t second = 0;
        if (long r = CVariable::ExtractInt(second, text, run.m_Context))
            return r;
        pair.m_nValue = second;
    }
    pair.m_nLayer = layer;
    return 0;
}

long CScriptManager::ReplayTableCommand(const gCString& name, const gCString& type, const gCString& value)
{
    // Unknown names give -1, which compares above every id.
    const auto id = uint32_t(CQK3UIManager::GetCommandIDForCommandString(name));
    if (id < kCommandDispatchFirstRunnable)
        return 0;
    // Without the command system there is nothing to run a command.
    auto* ui = dynamic_cast<CQK3UIManager*>(CQK3UIManagerFace::Current());
    if (id <= cidEndOfTier1)
        return ui ? TierResult(ui->ExecuteTier1Command(id, nullptr)) : 0;
    if (CommandDispatchIntegerType(type))
    {
        uint32_t number = 0;
        if (long r = ExtractInt(number, value, 0))
            return r;
        return ReplayTier2Number(ui, id, int64_t(number));
    }
    if (id > cidEndOfTier2)
        return 0;
    if (CommandDispatchFlagType(type))
    {
        long read = 1;
        if (long r = ExtractFlag(read, value, 0))
            return r;
        return ReplayTier2Number(ui, id, read ? 1 : 0);
    }
    // Every record zero until its value is read.
    float real = 0.0f;
    double real64 = 0.0;
    gCPoint point(0, 0);
    gCRPoint rpoint(0.0f, 0.0f);
    C3Point point3;
    C3RPoint rpoint3;
    gCRect rect(0, 0, 0, 0);
    gCRRect rrect(0.0f, 0.0f, 0.0f, 0.0f);
    SLayerProp pair;
    const void* record = nullptr;
    long parsed = 0;
    if (type == gCString(u"real"))
    {
        parsed = ExtractReal(real, value, 0);
        record = &real;
    }
    else if (type == gCString(u"real64"))
    {
        parsed = ExtractReal(real, value, 0);
        real64 = double(real);
        record = &real64;
    }
    else if (type == gCString(u"Point2D"))
    {
        parsed = ExtractPoint(point, value, 0);
        record = &point;
    }
    else if (type == gCString(u"RPoint2D"))
    {
        parsed = ExtractPoint(rpoint, value, 0);
        record = &rpoint;
    }
    else if (type == gCString(u"Point3D"))
    {
        parsed = ExtractPoint3D(point3, value, 0);
        record = &point3;
    }
    else if (type == gCString(u"RPoint3D"))
    {
        parsed = ExtractPoint3D(rpoint3, value, 0);
        record = &rpoint3;
    }
    else if (type == gCString(u"Rect"))
    {
        parsed = ExtractRect(rect, value, 0);
        record = &rect;
    }
    else if (type == gCString(u"RRect"))
    {
        parsed = ExtractRect(rrect, value, 0);
        record = &rrect;
    }
    else if (type == gCString(u"LayerTwoOp"))
    {
        parsed = ReadLayerPair(value, pair, false);
        record = &pair;
    }
    else if (type == gCString(u"LayerProp"))
    {
        parsed = ReadLayerPair(value, pair, true);
        record = &pair;
    }
    else
        return 0; // an empty or unknown type carries nothing to run with
    if (parsed)
        return parsed;
    if (id == kCommandDispatchLayerOpacity)
    {
        // Any other record would arrive as layer 0, opacity 0: the bottom
        // layer made transparent.
        if (record != &pair)
            return 6;
        pair.SetRealValue(ClampReplayReal(pair.RealValue(), 0.0f, 1.0f));
        if (long r = SetBackboneData(msgLayerOpacity, static_cast<gCCmdTarget*>(this), AsValue(&pair)))
            return r;
        RedrawMainWindow();
        return 0;
    }
    if (!ui)
        return 0;
    // A script is a file a painter may be given: a value the command would
    // misread is refused, as a number is for a command reading a record.
    if (CQK3UIManager::HasTier2Command(id) &&
        !CommandDispatchRecordFits(CQK3UIManager::Tier2ValueKind(id), type))
        return 6;
    return TierResult(ui->ExecuteTier2Command(id, AsValue(record), nullptr));
}

long CScriptManager::ReplayTier2Number(CQK3UIManager* ui, uint32_t id, int64_t number)
{
    if (!ui)
        return 0;
    // The number goes as the command reads its value: a command that reads
    // at its value's address gets the address of the number, never the
    // number for an address.
    using EValue = CQK3UIManager::ETierValue;
    const auto whole =
        int32_t(uint32_t(uint64_t(number))); // as the script wrote it: 0xFFFFFFFF is -1
    const auto real = float(whole);
    long result = 0;
    switch (CQK3UIManager::Tier2ValueKind(id))
    {
    case EValue::kNumber:
        result = ui->ExecuteTier2Command(id, number, nullptr);
        break;
    case EValue::kInt32At:
        result = ui->ExecuteTier2Command(id, AsValue(&whole), nullptr);
        break;
    case EValue::kRealAt:
        result = ui->ExecuteTier2Command(id, AsValue(&real), nullptr);
        break;
    case EValue::kLayerOperandAt:
    case EValue::kLayerPropertyAt:
    case EValue::kRecordAt:
        return 6; // no number stands for the record it reads
    }
    if (result)
        return TierResult(result);
    RedrawMainWindow();
    return 0;
}

long CScriptManager::TierResult(long result)
{
    if (result == 0)
        return 0;
    // Shown as the command system shows a command's failure: the
    // framework's codes by their texts at 1010000 + code, any other result
    // as the text it names. The interpreter then reports the line.
    const uint32_t textId = result >= 1 && result <= 31 ? uint32_t(1010000 + result) : uint32_t(result);
    const gCStringTable* strings = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    ReportError(1, strings ? strings->GetString(textId, 0) : gCStringTable::ErrorText());
    // 2 and 4 read as "go on" to the interpreter: a command that failed so
    // would pass for one that ran.
    return result == 2 || result == 4 ? 1 : result;
}

void CScriptManager::RedrawMainWindow()
{
    CWindowBase* window = CWindowBase::AppWindow();
    if (auto* root = window ? dynamic_cast<CBackdrop*>(window->GetBackdrop()) : nullptr)
        (void)root->PassRedraw(); // a redraw that fails leaves the old picture
}
