/*
 * Writes the user's commands into the script being recorded. The overloads turn a value into text,
 * pair it with a type name and pass both to one shared writer; bare commands and binary data go to
 * the script manager directly. All of them first ask for a recording script and write nothing
 * without one, so callers can report a command without checking the state themselves.
 */
#include <array>

#include "CQK3UIManager.h"
#include "CScriptManagerFace.h"
#include "CScriptValueText.h"
#include "CVTLBackboneFace.h"
#include "CommandIds.h"

namespace
{
// A binary command's bytes are handed over in chunks of this many units.
constexpr size_t kBinaryChunk = 256;
// Each byte becomes one unit above this base, so that no byte is a NUL or
// a line end in the script's text.
constexpr char16_t kBinaryBase = 0x2500;
} // namespace

// Gives null without a backbone, without a script manager, and in any state other than recording,
// so one null test covers every reason not to write.
CScriptManagerFace* CQK3UIManager::RecordingScript()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    // A paused recording writes nothing.
    return script && script->State() == CScriptManagerFace::kRecording ? script : nullptr;
}

// The text is built by the caller before the recording test here, so the conversion is done even
// when nothing is recorded.
void CQK3UIManager::ScriptValue(uint32_t id, const char16_t* paramType, const gCString& text)
{
    if (CScriptManagerFace* script = RecordingScript())
        // A failed write is the script manager's to report.
        (void)script->Script(GetCommandStringForCommandID(id), gCString(paramType), text);
}

void CQK3UIManager::Script(uint32_t id)
{
    // Zooming is a matter of the view the script plays in, not of the
    // painting.
    static constexpr std::array<uint32_t, 2> kNeverRecorded = {cidCanvasZoomIn, cidCanvasZoomOut};
    // Only this overload filters the zoom commands; one sent with a value would be recorded.
    for (uint32_t never : kNeverRecorded)
        if (id == never)
            return;
    if (CScriptManagerFace* script = RecordingScript())
        (void)script->Script(GetCommandStringForCommandID(id));
}

// In this and the following overloads the argument's C++ type picks the type name written.
// Changing the width or sign of a caller's variable therefore changes the recorded script, even
// when the number stays the same.
void CQK3UIManager::Script(uint32_t id, uint8_t value)
{
    ScriptValue(id, u"uint8", CScriptValueText::Unsigned(value));
}

void CQK3UIManager::Script(uint32_t id, int8_t value)
{
    ScriptValue(id, u"int8", CScriptValueText::Signed(value));
}

void CQK3UIManager::Script(uint32_t id, uint16_t value)
{
    ScriptValue(id, u"uint16", CScriptValueText::Unsigned(value));
}

void CQK3UIManager::Script(uint32_t id, int16_t value)
{
    ScriptValue(id, u"int16", CScriptValueText::Signed(value));
}

void CQK3UIManager::Script(uint32_t id, uint32_t value)
{
    ScriptValue(id, u"uint32", CScriptValueText::Unsigned(value));
}

void CQK3UIManager::Script(uint32_t id, int32_t value)
{
    ScriptValue(id, u"int32", CScriptValueText::Signed(value));
}

void CQK3UIManager::Script(uint32_t id, uint64_t value)
{
    ScriptValue(id, u"uint64", CScriptValueText::Unsigned(value));
}

void CQK3UIManager::Script(uint32_t id, int64_t value)
{
    ScriptValue(id, u"int64", CScriptValueText::Signed(value));
}

void CQK3UIManager::Script(uint32_t id, float value)
{
    ScriptValue(id, u"real", CScriptValueText::Real(value));
}

void CQK3UIManager::Script(uint32_t id, double value)
{
    ScriptValue(id, u"real64", CScriptValueText::Real(value));
}

// A flag has its own method name because a call to Script with a number picks a numeric overload
// and would be recorded under that number's type name.
void CQK3UIManager::ScriptF(uint32_t id, long flag)
{
    ScriptValue(id, u"flag", CScriptValueText::Flag(flag));
}

void CQK3UIManager::Script(uint32_t id, CPixel value)
{
    ScriptValue(id, u"Pixel", CScriptValueText::Hex(value.Value()));
}

void CQK3UIManager::Script(uint32_t id, const gCPoint& value)
{
    ScriptValue(id, u"Point2D", CScriptValueText::Point(value));
}

void CQK3UIManager::Script(uint32_t id, const gCRPoint& value)
{
    ScriptValue(id, u"RPoint2D", CScriptValueText::Point(value));
}

void CQK3UIManager::Script(uint32_t id, const C3Point& value)
{
    ScriptValue(id, u"Point3D", CScriptValueText::Point(value));
}

void CQK3UIManager::Script(uint32_t id, const C3RPoint& value)
{
    ScriptValue(id, u"RPoint3D", CScriptValueText::Point(value));
}

void CQK3UIManager::Script(uint32_t id, const gCRect& value)
{
    ScriptValue(id, u"Rect", CScriptValueText::Rect(value));
}

void CQK3UIManager::Script(uint32_t id, const gCRRect& value)
{
    ScriptValue(id, u"RRect", CScriptValueText::Rect(value));
}

// Both numbers travel as one joined value, a before b, so swapping the arguments changes what is
// recorded.
void CQK3UIManager::Script(uint32_t id, uint32_t a, uint32_t b)
{
    ScriptValue(id, u"LayerTwoOp",
                CScriptValueText::Join(CScriptValueText::Unsigned(a), CScriptValueText::Unsigned(b)));
}

// The layer comes first in the joined text, as an unsigned number, followed by the value as a
// real.
void CQK3UIManager::ScriptLayerProp(uint32_t id, uint32_t layer, float value)
{
    ScriptValue(id, u"LayerProp",
                CScriptValueText::Join(CScriptValueText::Unsigned(layer), CScriptValueText::Real(value)));
}

// Records bytes as a start, any number of full chunks, and an end that carries the rest. 600 bytes
// give two chunks of 256 and an end with 88; exactly 256 give one chunk and an empty end. Null
// data or a zero length still writes the start and an empty end, so the pair stays matched.
void CQK3UIManager::Script(uint32_t id, const void* data, size_t length)
{
    CScriptManagerFace* script = RecordingScript();
    if (!script)
        return;
    (void)script->ScriptStartBinary(GetCommandStringForCommandID(id));
    const auto* bytes = static_cast<const unsigned char*>(data);
    gCString chunk;
    for (size_t k = 0; bytes && k < length; ++k)
    {
        // Byte 0x41 becomes 0x2541, and the whole range runs from 0x2500 to 0x25FF. A reader gets
        // the byte back by subtracting the base.
        chunk += char16_t(kBinaryBase + bytes[k]);
        // True at the last place of a chunk: k = 255, 511 and so on.
        if (k % kBinaryChunk == kBinaryChunk - 1)
        {
            (void)script->ScriptContinueBinary(chunk);
            // Emptied after each hand-over; otherwise the next chunk, or the end, would repeat
            // these bytes.
            chunk = gCString();
        }
    }
    (void)script->ScriptEndBinary(chunk);
}
