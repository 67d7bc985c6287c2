/*
 * Stores the symmetry settings in two forms and reads them back: a binary block of tagged items,
 * and a line of text with keyed fields for scripts. SaveData and LoadData handle the block, with
 * ParseLoadBlock taking one item at a time; ScriptSymmetryChange and ProcessScriptSymmetryChange
 * handle the line. Both readers switch symmetry off first and write the members directly, not
 * through the setters. Copies and puck therefore follow only at the end, once all settings are
 * known and only if symmetry is on.
 */
#include <algorithm>
#include <cmath>

#include "CPaintSymmetryManager.h"
#include "CScriptManagerFace.h"
#include "CVTLBackboneFace.h"
#include "gCStream.h"

namespace
{
// A 4-byte tag and an 8-byte size; it must match what WriteItemHead writes. The size itself counts
// only the value's bytes.
constexpr int64_t kItemHead = 4 + 8;

long WriteItemHead(gCStream& stream, uint32_t tag, int64_t size)
{
    if (long r = stream.WriteUint32(tag))
        return r;
    return stream.WriteInt64(size);
}

long WriteIntItem(gCStream& stream, uint32_t tag, int32_t value)
{
    if (long r = WriteItemHead(stream, tag, 4))
        return r;
    return stream.WriteInt32(value);
}

// ProcessScriptSymmetryChange reads these words back through ExtractFlag.
const char16_t* YesNo(long flag)
{
    return flag ? u"YES" : u"NO";
}
} // namespace

// ---------------------------------------------------------------------------
// The painting file's block and the undo record

long CPaintSymmetryManager::SaveData(gCStream& stream, long itemsOnly)
{
    // With itemsOnly the block's tag and length are left out and only the items are written. Any
    // failed write returns at once and leaves what was already written.
    int64_t lengthAt = 0;
    if (!itemsOnly)
    {
        if (long r = stream.WriteUint32(kBlockTag))
            return r;
        // The length is not known yet, so its place is remembered and filled with 0 until the
        // items are written.
        lengthAt = stream.GetFilePos();
        if (long r = stream.WriteInt64(0))
            return r;
    }
    if (long r = WriteIntItem(stream, kActiveTag, m_fActive))
        return r;
    if (long r = WriteIntItem(stream, kKindTag, m_nKind))
        return r;
    if (long r = WriteIntItem(stream, kSegmentsTag, m_nSegments))
        return r;
    if (long r = WriteItemHead(stream, kRotationTag, 4))
        return r;
    if (long r = stream.WriteReal(m_rRotation))
        return r;
    if (long r = WriteItemHead(stream, kCentreTag, 8))
        return r;
    if (long r = stream.WriteReal(m_ptCentre.x))
        return r;
    if (long r = stream.WriteReal(m_ptCentre.y))
        return r;
    if (long r = WriteIntItem(stream, kEditableTag, m_fEditable))
        return r;
    if (long r = WriteIntItem(stream, kPuckTag, m_fPuckShown))
        return r;
    if (itemsOnly)
        return 0;
    const int64_t end = stream.GetFilePos();
    if (long r = stream.SetFilePos(lengthAt))
        return r;
    // The length leaves out its own 8 bytes. Seven items make 7 x 12 bytes of heads and 32 of
    // values, so 116 is written. The position then returns to the end, so that later data does not
    // overwrite the items.
    if (long r = stream.WriteInt64(end - lengthAt - 8))
        return r;
    return stream.SetFilePos(end);
}

long CPaintSymmetryManager::LoadData(gCStream& stream, int64_t length)
{
    // The stream must stand at the first item, after any block tag and length. Symmetry goes off
    // even if the load then fails, and a setting with no item in the block keeps its present
    // value.
    SetUseSymmetry(0, 0);
    const int64_t start = stream.GetFilePos();
    const int64_t available = stream.Length() - start;
    // A length that is negative or runs past the end of the stream is refused before anything is
    // read.
    if (length < 0 || available < length)
        return 16;
    int64_t consumed = 0;
    while (consumed < length)
    {
        uint32_t tag = 0;
        int64_t size = 0;
        if (long r = stream.ReadUint32(tag))
            return r;
        if (long r = stream.ReadInt64(size))
            return r;
        // The size is compared with the bytes left in the stream first, so that a huge size cannot
        // overflow the sum in the last test. With length 116 and 104 consumed, a size of 5 gives
        // 121 and is refused.
        if (size < 0 || size > available - consumed - kItemHead || consumed + kItemHead + size > length)
        {
            // A damaged block: what was read so far does not switch
            // symmetry on.
            m_fActive = 0;
            // Leaves the stream after the block, so that a caller can go on with what follows. A
            // failed seek is returned in place of 16.
            const long r = stream.SetFilePos(start + length);
            return r ? r : 16;
        }
        if (long r = ParseLoadBlock(stream, tag, size))
        {
            m_fActive = 0;
            (void)stream.SetFilePos(start + length); // the read's failure is the one to report
            return r;
        }
        consumed += kItemHead + size;
        // Moves by the stated size, not by what was read, so unknown items and extra bytes in a
        // known one are skipped.
        if (long r = stream.SetFilePos(start + consumed))
            return r;
    }
    if (long r = stream.SetFilePos(start + length))
        return r;
    // Done after the loop because the kind and segment items may follow the active one, and the
    // copies depend on all three.
    if (m_fActive)
    {
        (void)SetToolArray(0); // without copies the stroke alone paints
        ApplyEditable(m_fEditable);
        InvalidateArea(0);
        if (m_fPuckShown)
            (void)RunPuckCommand(int64_t(intptr_t(&m_fPuckShown))); // the puck is a convenience
    }
    return 0;
}

long CPaintSymmetryManager::ParseLoadBlock(gCStream& stream, uint32_t tag, int64_t size)
{
    // An item shorter than 4 bytes gives 16 without reading, since the read would run into the
    // next item.
    const auto readInt = [&](int32_t& value) -> long { return size < 4 ? 16 : stream.ReadInt32(value); };
    int32_t v = 0;
    switch (tag)
    {
    case kActiveTag:
        if (long r = readInt(v))
            return r;
        m_fActive = v ? 1 : 0;
        return 0;
    case kKindTag:
        if (long r = readInt(v))
            return r;
        m_nKind = std::clamp(v, int32_t(kMirrorH), int32_t(kMirror));
        return 0;
    case kSegmentsTag:
        if (long r = readInt(v))
            return r;
        // The counts the settings allow are kept as they are, so that a
        // painting saved with 50 segments reopens with 50.
        m_nSegments = std::clamp(v, int32_t(kMinSegments), int32_t(kMaxSegments));
        return 0;
    case kRotationTag:
    {
        float r = 0.0f;
        if (size < 4)
            return 16;
        if (long e = stream.ReadReal(r))
            return e;
        // An infinite or NaN rotation becomes 0; others are brought into one turn, 1.25 to 0.25
        // and -0.25 to 0.75.
        if (!std::isfinite(r))
            r = 0.0f;
        r = std::fmod(r, 1.0f);
        m_rRotation = r < 0.0f ? r + 1.0f : r;
        return 0;
    }
    case kCentreTag:
    {
        float x = 0.0f, y = 0.0f;
        if (size < 8)
            return 16;
        if (long r = stream.ReadReal(x))
            return r;
        if (long r = stream.ReadReal(y))
            return r;
        // NaN is held to the middle rather than passed on.
        m_ptCentre = gCRPoint(std::isnan(x) ? 0.5f : std::clamp(x, 0.0f, 1.0f),
                              std::isnan(y) ? 0.5f : std::clamp(y, 0.0f, 1.0f));
        return 0;
    }
    case kEditableTag:
        if (long r = readInt(v))
            return r;
        // Applied to the host once the block is read, and only with
        // symmetry on: a host that took clicks with symmetry off would
        // stand between the pointer and the canvas.
        m_fEditable = v ? 1 : 0;
        return 0;
    case kPuckTag:
        if (long r = readInt(v))
            return r;
        m_fPuckShown = v ? 1 : 0;
        return 0;
    default:
        // An unknown tag is no error, so a block with further items still loads; LoadData steps
        // over it.
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Scripts

long CPaintSymmetryManager::ScriptSymmetryChange()
{
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    // Outside recording this does nothing and returns 0, so it can be called after every change.
    if (!script || script->State() != CScriptManagerFace::kRecording)
        return 0;
    gCString line = script->CommandPreamble();
    // Each field is a tab, a key and a value. The keys must stay the same as those
    // ProcessScriptSymmetryChange looks for.
    line += u"\tCommandID: SymmetryChange";
    line += u"\tType: ";
    line += long(m_nKind);
    line += u" (";
    // The name is there for people to read; replay takes only the number before it. The clamp
    // keeps the index within the five names.
    line += m_csSymmetryTypeName[std::clamp(m_nKind, int32_t(0), int32_t(4))];
    line += u")";
    line += u"\tActive: ";
    line += YesNo(m_fActive);
    line += u"\tShowControl: ";
    line += YesNo(m_fPuckShown);
    line += u"\tSeg: ";
    line += long(m_nSegments);
    line += u"\tLoc: (";
    line += gCString(m_ptCentre);
    line += u")";
    line += u"\tRot: ";
    line += m_rRotation;
    line += u"\tEdit: ";
    line += YesNo(m_fEditable);
    return script->RecordCommandEvent(line);
}

long CPaintSymmetryManager::ProcessScriptSymmetryChange(const gCString& line)
{
    // Comes before Reset, which does not invalidate the guide at its old place.
    InvalidateArea(0);
    // Fields missing from the line get the defaults, so a line without "Seg:" gives 4 segments.
    // Without a script manager the defaults are also what remains, with symmetry off.
    Reset();
    CVTLBackboneFace* backbone = CVTLBackboneFace::Current();
    CScriptManagerFace* script = backbone ? backbone->ScriptManager() : nullptr;
    if (!script)
        return 0;
    // Looks for the key in the whole line and puts the text after it in rest, so the order of the
    // fields does not matter. The first match counts, so a new key must not occur inside earlier
    // text.
    const auto after = [&](const char16_t* key, gCString& rest)
    {
        const gCString k(key);
        const long at = line.Find(k, 0);
        if (at < 0)
            return false;
        rest = line.GetClipLeft(at + k.GetLength());
        return true;
    };
    gCString rest;
    long n = 0;
    if (after(u"Type:", rest))
    {
        // A value that cannot be read ends the replay with its error; fields already taken stay
        // set.
        if (long r = script->ExtractInt(rest, n))
            return r;
        m_nKind = int32_t(std::clamp(n, long(kMirrorH), long(kMirror)));
    }
    if (after(u"Active:", rest))
    {
        if (long r = script->ExtractFlag(rest, n))
            return r;
        m_fActive = n ? 1 : 0;
    }
    if (after(u"ShowControl:", rest))
    {
        if (long r = script->ExtractFlag(rest, n))
            return r;
        m_fPuckShown = n ? 1 : 0;
    }
    if (after(u"Seg:", rest))
    {
        if (long r = script->ExtractInt(rest, n))
            return r;
        // A replayed line is held to the counts the settings allow: a
        // wild count would make as many tool copies.
        m_nSegments = int32_t(std::clamp(n, kMinSegments, kMaxSegments));
    }
    if (after(u"Loc:", rest))
    {
        gCRPoint p;
        if (long r = script->ExtractPoint(rest, p))
            return r;
        m_ptCentre = gCRPoint(std::isnan(p.x) ? 0.5f : std::clamp(p.x, 0.0f, 1.0f),
                              std::isnan(p.y) ? 0.5f : std::clamp(p.y, 0.0f, 1.0f));
    }
    if (after(u"Rot:", rest))
    {
        float r = 0.0f;
        if (long e = script->ExtractReal(rest, r))
            return e;
        // Not brought into one turn as in ParseLoadBlock: 1.25 stays 1.25, which gives the same
        // axes as 0.25.
        m_rRotation = std::isfinite(r) ? r : 0.0f;
    }
    if (after(u"Edit:", rest))
    {
        if (long r = script->ExtractFlag(rest, n))
            return r;
        m_fEditable = n ? 1 : 0;
    }
    // The copies are built once, after the kind and count are both in place.
    if (m_fActive)
    {
        (void)SetToolArray(0); // without copies the stroke alone paints
        (void)RunPuckCommand(int64_t(intptr_t(&m_fPuckShown))); // the puck is a convenience
        InvalidateArea(1);
    }
    return 0;
}
