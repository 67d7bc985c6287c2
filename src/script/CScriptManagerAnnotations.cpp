// The annotation lines of a recording (note boxes, canvas highlights and
// their dismissal) and the frame of a voice note.
#include "CAppBase.h"
#include "CScriptManager.h"
#include "gCErrors.h"
#include "gCStringTable.h"

namespace
{
// The statement behind the time, a tab between: the line as the
// interpreter reads it back.
gCString AnnotationLine(gCString preamble, const gCString& statement)
{
    preamble += u'\t';
    preamble += statement;
    return preamble;
}
} // namespace

long CScriptManager::ScriptNoteBox(const gCString& text, const gCPoint& size, const gCRPoint& point, long side,
                                   float position, long id)
{
    gCString escaped = text;
    RemoveEscapes(escaped);
    gCString statement(u"NoteBox(\"");
    statement += escaped;
    statement += u"\", ";
    statement += gCString(size);
    statement += u", ";
    statement += gCString(point);
    statement += u", ";
    statement += gCString(side);
    statement += u", ";
    statement += gCString(position);
    statement += u", ";
    statement += gCString(id);
    statement += u")";
    const gCString line = AnnotationLine(TimePreamble(), statement);
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::ScriptDismissNoteBox(long id)
{
    gCString statement(u"DismissNoteBox(");
    statement += gCString(id);
    statement += u")";
    const gCString line = AnnotationLine(TimePreamble(), statement);
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::ScriptCanvasHighlight(const gCRPoint& centre, float radius, uint32_t colour)
{
    gCString statement(u"CanvasHighlight(");
    statement += gCString(centre);
    statement += u", ";
    statement += gCString(radius);
    statement += u", ";
    statement += gCString::GetHex(colour);
    statement += u")";
    const gCString line = AnnotationLine(TimePreamble(), statement);
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::ScriptDismissHighlight()
{
    const gCString line = AnnotationLine(TimePreamble(), gCString(u"DismissCanvasHighlight()"));
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    return WriteLine(line);
}

long CScriptManager::RecordVoiceAnnotationStart()
{
    (void)EnsureStrokeBlockClosed(); // a failure is kept and answered below
    if (long r = ScriptStartBinary(gCString(u"Audio Annotation")))
        return r;
    const long result = m_AnnotationManager.RecordVoiceAnnotationStart(m_pRecordFile.get());
    // The block is closed whatever happened, so that the record file reads
    // on: its data lines come between these two when the note is merged,
    // and a note that could not be recorded leaves an empty block.
    const long closed = ScriptEndBinary(gCString());
    if (result)
    {
        const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
        ReportError(result, table ? table->GetString(CScriptAnnotationManager::kVoiceNotRecordedText, 0) : gCString());
        return result;
    }
    return closed;
}
