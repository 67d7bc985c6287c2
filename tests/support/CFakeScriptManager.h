#pragma once
#include <string>
#include <vector>

#include "CGradientScriptInfo.h"
#include "CScriptManagerFace.h"
#include "CStickerDropInfo.h"
#include "gCFRef.h"
#include "gCString.h"
#include "CTabletPoint.h"
#include "gCPersistencyUtils.h"
#include "gCFRef.h"
#include "gCStream.h"

// A script manager in the state the test gives it (idle by default) that
// counts the views it is asked to record, keeps the input effects it is asked
// to record and the stroke events it is asked to record (the kind, the
// sample and the tool), and answers m_nResult. Into a painting file it writes
// a script block holding m_nScriptValue (or answers m_nPersistResult without
// writing), reads one back into m_aRestored, and counts the calls around an
// opening, answering m_nPrepareResult and m_nApplyResult. Loading,
// playing, stopping and state changes are kept as lines of m_aPlayback;
// a loaded script's header is what the test gives.
class CFakeScriptManager : public CScriptManagerFace
{
public:
    long State() const override { return m_nState; }
    void StopSound() override { ++m_nSoundStops; }
    int m_nSoundStops = 0;
    // Keeps the name of every fill texture it is asked to record.
    long ScriptFillTexture(const CTextureFillManager::CTexture& texture) override
    {
        m_aFillTextures.emplace_back(texture.m_csTextureName.c_str());
        return m_nResult;
    }
    std::vector<std::u16string> m_aFillTextures;
    // Keeps every gradient it is asked to record.
    long ScriptGradient(const CGradientScriptInfo& gradient) override
    {
        m_aGradients.push_back(gradient);
        return m_nResult;
    }
    std::vector<CGradientScriptInfo> m_aGradients;
    // Keeps every selection move it is asked to record.
    long ScriptSelectionPan(const gCRPoint& offset) override
    {
        m_aSelectionPans.push_back(offset);
        return m_nResult;
    }
    std::vector<gCRPoint> m_aSelectionPans;
    // Keeps every reference line it is asked to write, as text: the
    // command's name, the position and what follows.
    long ScriptChangeRefImage(long index, const gCRPoint&, const gCRPoint& size, float zoom, float rotation,
                              const gCRPoint& offset) override
    {
        m_aRefLines.push_back("ReferenceImageXForm " + std::to_string(index) + " " + std::to_string(long(size.x)) +
                              "x" + std::to_string(long(size.y)));
        m_aRefStates.push_back({size, zoom, rotation, offset});
        return m_nResult;
    }
    long ScriptLoadRefImage(long index, gCStream*) override
    {
        m_aRefLines.push_back("LoadReferenceImage " + std::to_string(index));
        return m_nResult;
    }
    long ScriptRemoveRefImage(long index) override
    {
        m_aRefLines.push_back("DeleteReferenceImage " + std::to_string(index));
        return m_nResult;
    }
    long ScriptShowRefImage(long index, long visible) override
    {
        m_aRefLines.push_back("ShowReferenceImage " + std::to_string(index) + " " + std::to_string(visible));
        return m_nResult;
    }
    struct CRefState
    {
        gCRPoint m_ptSize;
        float m_rZoom;
        float m_rRotation;
        gCRPoint m_ptOffset;
    };
    std::vector<std::string> m_aRefLines;
    std::vector<CRefState> m_aRefStates;
    long ScriptCanvasXForm() override
    {
        ++m_nViewsRecorded;
        return m_nResult;
    }

    long ScriptToolSettingEffect(long inputType, long toolType, uint32_t settingID, float amount) override
    {
        m_aEffects.push_back({inputType, toolType, settingID, amount});
        return m_nResult;
    }

    // The header is kept only for the call: a test reads it then.
    long RecordStrokeEventStart(const CStrokeHeaderInfo& header, CToolBaseFace* tool) override
    {
        m_aStrokeEvents.push_back({kStart, CTabletPoint(), 0, tool});
        m_pLastHeader = &header;
        return m_nResult;
    }
    long RecordStrokeEventMove(const CTabletPoint& point, int32_t breakFlag, CToolBaseFace* tool) override
    {
        m_aStrokeEvents.push_back({kMove, point, breakFlag, tool});
        return m_nResult;
    }
    long RecordStrokeEventEnd(const CTabletPoint& point, int32_t breakFlag, CToolBaseFace* tool) override
    {
        m_aStrokeEvents.push_back({kEnd, point, breakFlag, tool});
        return m_nResult;
    }

    enum EStrokeEvent
    {
        kStart,
        kMove,
        kEnd,
    };
    struct SStrokeEvent
    {
        EStrokeEvent m_nKind;
        CTabletPoint m_Point;
        int32_t m_fBreak;
        CToolBaseFace* m_pTool;
    };
    std::vector<SStrokeEvent> m_aStrokeEvents;
    const CStrokeHeaderInfo* m_pLastHeader = nullptr;
    // Input samples a waiting script was given, and its resumptions.
    struct SInput
    {
        CTabletPoint m_Point;
        long m_fInverted;
        long m_nKind;
        long m_fResume;
    };
    std::vector<SInput> m_aInputs;
    std::vector<long> m_aReturns;
    std::vector<long> m_aTextLayersAdded;
    struct STextLayerRecord
    {
        long index;
        gCRPoint origin;
        float rotation;
        std::string rtf;
    };
    std::vector<STextLayerRecord> m_aTextLayers;
    void SetInputSample(const CTabletPoint& point, long inverted, long kind, long resume) override
    {
        m_aInputs.push_back({point, inverted, kind, resume});
    }
    long ReturnFromInput(long proceed) override
    {
        m_aReturns.push_back(proceed);
        return 0;
    }
    long ScriptTextLayerAutoAdd(long index) override
    {
        m_aTextLayersAdded.push_back(index);
        return m_nResult;
    }
    // Highlights recorded (position, radius, colour) and dismissals.
    struct SHighlight
    {
        gCRPoint m_ptPosition;
        float m_rRadius;
        uint32_t m_nColour;
    };
    std::vector<SHighlight> m_aHighlights;
    int m_nHighlightDismissals = 0;
    // Sticker lines: counted (an added one's place kept), answered
    // neutrally.
    long ScriptAddSticker(const CStickerDropInfo& drop, const uint8_t*) override
    {
        m_aStickerPlaces.push_back(drop.m_ptPosition);
        return ++m_nStickerAdds, 0;
    }
    std::vector<gCRPoint> m_aStickerPlaces;
    long ScriptDeleteSticker(long layer, long instance) override
    {
        m_aStickerDeletes.push_back({layer, instance});
        return 0;
    }
    long ScriptTransformSticker(long, long, const CXFormOverlayManagerFace::CXFormParams&) override
    {
        return ++m_nStickerTransforms, 0;
    }
    int m_nStickerAdds = 0;
    int m_nStickerTransforms = 0;
    std::vector<std::pair<long, long>> m_aStickerDeletes;

    long ScriptCanvasHighlight(const gCRPoint& position, float radius, uint32_t colour) override
    {
        m_aHighlights.push_back({position, radius, colour});
        return m_nResult;
    }
    long ScriptDismissHighlight() override
    {
        ++m_nHighlightDismissals;
        return m_nResult;
    }
    // Keeps the layer's index, placement and RTF.
    long ScriptTextLayer(long index, const gCRPoint& origin, float rotation, gCStream& rtf) override
    {
        STextLayerRecord record{index, origin, rotation, {}};
        const int64_t n = rtf.Length() - rtf.GetFilePos();
        record.rtf.resize(size_t(n > 0 ? n : 0));
        if (n > 0 && rtf.ReadBlock(record.rtf.data(), n))
            return 5;
        m_aTextLayers.push_back(record);
        return m_nResult;
    }
    // Clone source changes are kept and answered with m_nResult.
    struct SCloneSourceChange
    {
        gCPoint m_ptSource;
        gCPoint m_ptDestination;
        const void* m_pSource;
        long m_fIsReference;
    };
    long ScriptCloneSourceChange(const gCPoint& source, const gCPoint& destination, const void* object,
                                 long isReference) override
    {
        m_aCloneSourceChanges.push_back({source, destination, object, isReference});
        return m_nResult;
    }
    std::vector<SCloneSourceChange> m_aCloneSourceChanges;
    long PersistScriptFile(gCStream& stream) override
    {
        ++m_nPersisted;
        if (m_nPersistResult)
            return m_nPersistResult;
        return gCPersistencyUtils::WritePersistencyData(&stream, int32_t(kScriptBlockTag), m_nScriptValue);
    }
    long RestoreScriptFile(gCStream& stream, int64_t length) override
    {
        int32_t value = 0;
        if (length >= 4)
            if (long r = stream.ReadInt32(value))
                return r;
        m_aRestored.push_back(value);
        return m_nRestoreResult;
    }
    long PrepareForUnpersistency() override
    {
        ++m_nPrepared;
        return m_nPrepareResult;
    }
    long ApplyUnpersistency() override
    {
        ++m_nApplied;
        return m_nApplyResult;
    }

    static constexpr uint32_t kScriptBlockTag = 0xFF004280u;
    int32_t m_nScriptValue = 0;
    long m_nPersistResult = 0;
    long m_nRestoreResult = 0;
    long m_nPrepareResult = 0;
    long m_nApplyResult = 0;
    int m_nPersisted = 0;
    int m_nPrepared = 0;
    int m_nApplied = 0;
    std::vector<int32_t> m_aRestored;

    struct SEffect
    {
        long m_nInputType;
        long m_nToolType;
        uint32_t m_nSettingID;
        float m_rAmount;
    };

    // The layer commands' lines, in order, as text: "LayerName <index>
    // <name>", "LayerXForm <index>", "KeepXFormEndPos", "Discard",
    // "PaperChange <index> <grain changed>"; each answers m_nResult.
    std::vector<std::string> m_aLayerLines;
    long ScriptLayerName(long index, const gCString& name) override
    {
        std::string text;
        for (const char16_t* c = name.c_str(); c && *c; ++c)
            text += char(*c);
        m_aLayerLines.push_back("LayerName " + std::to_string(index) + " " + text);
        return m_nResult;
    }
    long ScriptLayerTransform(long index, const CDynamicTransformInfo&) override
    {
        m_aLayerLines.push_back("LayerXForm " + std::to_string(index));
        return m_nResult;
    }
    void KeepXFormEndPos() override { m_aLayerLines.push_back("KeepXFormEndPos"); }
    long ScriptLayerTransformDiscard() override
    {
        m_aLayerLines.push_back("Discard");
        return m_nResult;
    }
    long ScriptCanvasPropChange(long index, const CCanvasInfo*, long grainChanged) override
    {
        m_aLayerLines.push_back("PaperChange " + std::to_string(index) + " " + std::to_string(grainChanged));
        return m_nResult;
    }

    // The command events, in order: kind "Script", "StartBinary",
    // "ContinueBinary" or "EndBinary", the name (or chunk), the ParamType
    // and the value text; each answers m_nResult.
    struct SCommandEvent
    {
        std::string m_sKind;
        std::u16string m_sName;
        std::u16string m_sParamType;
        std::u16string m_sText;
    };
    std::vector<SCommandEvent> m_aCommands;
    long Script(const gCString& name) override
    {
        m_aCommands.push_back({"Script", name.c_str(), {}, {}});
        return m_nResult;
    }
    long Script(const gCString& name, const gCString& paramType, const gCString& text) override
    {
        m_aCommands.push_back({"Script", name.c_str(), paramType.c_str(), text.c_str()});
        return m_nResult;
    }
    long ScriptStartBinary(const gCString& name) override
    {
        m_aCommands.push_back({"StartBinary", name.c_str(), {}, {}});
        return m_nResult;
    }
    long ScriptContinueBinary(const gCString& chunk) override
    {
        m_aCommands.push_back({"ContinueBinary", chunk.c_str(), {}, {}});
        return m_nResult;
    }
    long ScriptEndBinary(const gCString& chunk) override
    {
        m_aCommands.push_back({"EndBinary", chunk.c_str(), {}, {}});
        return m_nResult;
    }

    // The selection shapes recorded, in order: the kind ("Rectangle",
    // "Ellipse", "Polygon", "Wand"), the points (corners, centre, polygon
    // points or seed), the radii and angle of an ellipse, and the mode;
    // each answers m_nResult.
    struct SSelectionShape
    {
        std::string m_sKind;
        std::vector<gCRPoint> m_aPoints;
        std::vector<float> m_aValues;
        long m_nMode = 0;
    };
    std::vector<SSelectionShape> m_aSelectionShapes;
    long ScriptSelectionRectangle(const gCRPoint* corners, long mode) override
    {
        m_aSelectionShapes.push_back({"Rectangle", {corners[0], corners[1], corners[2], corners[3]}, {}, mode});
        return m_nResult;
    }
    long ScriptSelectionEllipse(const gCRPoint& centre, float a, float b, float angle, long mode) override
    {
        m_aSelectionShapes.push_back({"Ellipse", {centre}, {a, b, angle}, mode});
        return m_nResult;
    }
    long ScriptSelectionPolygon(const gCArray<gCRPoint>& points, long mode) override
    {
        SSelectionShape shape{"Polygon", {}, {}, mode};
        for (long i = 0; i < points.GetSize(); ++i)
            shape.m_aPoints.push_back(points[i]);
        m_aSelectionShapes.push_back(shape);
        return m_nResult;
    }
    long ScriptSelectionWand(const gCRPoint& seed, long mode) override
    {
        m_aSelectionShapes.push_back({"Wand", {seed}, {}, mode});
        return m_nResult;
    }

    // Files named with m_sScriptSuffix hold scripts. Layer imports and
    // exports are kept as "import <layer> <name> <first byte>" and "export
    // <layer> <path> <channels>".
    long IsObjectValid(const gCFRef& file) override
    {
        const std::u16string path = file.FileReference().c_str();
        return !m_sScriptSuffix.empty() && path.size() >= m_sScriptSuffix.size() &&
               path.compare(path.size() - m_sScriptSuffix.size(), std::u16string::npos, m_sScriptSuffix) == 0;
    }
    long ScriptImportImageToLayer(long layer, gCStream& stream, const gCString& name) override
    {
        uint8_t first = 0;
        (void)stream.ReadBlock(&first, 1); // none: 0
        m_aLayerFiles.push_back("import " + std::to_string(layer) + " " + Ascii(name) + " " + std::to_string(first));
        return m_nResult;
    }
    long ScriptExportLayer(long layer, const gCString& path, long channels) override
    {
        m_aLayerFiles.push_back("export " + std::to_string(layer) + " " + Ascii(path) + " " + std::to_string(channels));
        return m_nResult;
    }
    static std::string Ascii(const gCString& text)
    {
        std::string out;
        for (long k = 0; k < text.GetLength(); ++k)
            out += text[k] < 0x80 ? char(text[k]) : '?';
        return out;
    }
    std::u16string m_sScriptSuffix;
    std::vector<std::string> m_aLayerFiles;
    // "Load <path>" ("Load -" without a file), "Play <from start>",
    // "Stop", "State <state>"; the load answers m_nLoadAnswer, the play
    // m_nPlayAnswer.
    std::vector<std::string> m_aPlayback;
    long m_nLoadAnswer = 0;
    long m_nPlayAnswer = 0;
    uint32_t m_nFeatureFlags = 0;
    std::u16string m_sProgramVersion;
    std::u16string m_sFormatVersion;
    long LoadScript(long, long, const gCFRef* file) override
    {
        std::string path = "-";
        if (file)
        {
            path.clear();
            const gCString text = file->FileReference();
            for (long k = 0; k < text.GetLength(); ++k)
                path += char(text[k]);
        }
        m_aPlayback.push_back("Load " + path);
        return m_nLoadAnswer;
    }
    long Play(long fromStart) override
    {
        m_aPlayback.push_back("Play " + std::to_string(fromStart));
        return m_nPlayAnswer;
    }
    long Stop() override
    {
        m_aPlayback.push_back("Stop");
        return 0;
    }
    void SetScriptState(long state) override
    {
        m_aPlayback.push_back("State " + std::to_string(state));
        m_nState = state;
    }
    uint32_t StartupFeatureFlags() const override { return m_nFeatureFlags; }
    gCString ProgramVersionText() const override { return gCString(m_sProgramVersion.c_str()); }
    gCString FormatVersionText() const override { return gCString(m_sFormatVersion.c_str()); }

    // Command lines: each starts with kPreamble and is kept; the readers
    // read as the face does, the one named in m_sFailReader answering
    // m_nReaderError instead.
    static constexpr const char16_t* kPreamble = u"Time: 12";
    gCString CommandPreamble() override { return gCString(kPreamble); }
    long RecordCommandEvent(const gCString& line) override
    {
        m_aCommandLines.emplace_back(line.c_str());
        return m_nResult;
    }
    long ExtractInt(const gCString& text, long& value) override
    {
        return m_sFailReader == "Int" ? m_nReaderError : CScriptManagerFace::ExtractInt(text, value);
    }
    long ExtractFlag(const gCString& text, long& value) override
    {
        return m_sFailReader == "Flag" ? m_nReaderError : CScriptManagerFace::ExtractFlag(text, value);
    }
    long ExtractReal(const gCString& text, float& value) override
    {
        return m_sFailReader == "Real" ? m_nReaderError : CScriptManagerFace::ExtractReal(text, value);
    }
    long ExtractPoint(const gCString& text, gCRPoint& value) override
    {
        return m_sFailReader == "Point" ? m_nReaderError : CScriptManagerFace::ExtractPoint(text, value);
    }
    std::vector<std::u16string> m_aCommandLines;
    std::string m_sFailReader;
    long m_nReaderError = 6;

    long m_nState = kIdle;
    long m_nResult = 0;
    int m_nViewsRecorded = 0;
    std::vector<SEffect> m_aEffects;
};
