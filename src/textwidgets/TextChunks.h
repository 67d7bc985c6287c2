#pragma once
// The text chunks that the label, the text-over-image widget and the editor
// read from their resources alike: face, justification, font, sizes, the
// text itself (as a string or a string-table entry) and the string list to
// show. Each widget hands in its own setters of the same names; what only
// one of them reads (word wrap, how justification and automatic sizing are
// applied) comes as a policy. Internal to the text widgets.
#include <cstdint>

#include "CAppBase.h"
#include "CWidget.h"
#include "WidgetResData.h"
#include "gCMemFile.h"
#include "gCString.h"
#include "gCStringTable.h"

namespace textchunks
{
using widgetres::Tag;

// What the chunks state about the string list until the block is read.
struct SListChunks
{
    int32_t m_nListIndex = 0;
    gCString m_csListName;
};

// "left" 0, "right" 1, "centre" or "center" 2, anything else 0: compared
// exactly, case included.
inline int32_t JustifyOf(const gCString& word)
{
    if (word == u"right")
        return 1;
    if (word == u"centre" || word == u"center")
        return 2;
    return 0;
}

// The text of a string-table entry: the field of the application's table,
// or the table's error text when there is none to ask.
inline gCString TableText(int32_t id, int32_t field)
{
    const gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(uint32_t(id), field) : gCStringTable::ErrorText();
}

// A setter's failure is reported as damage of the resource and answered.
inline long Checked(long result, const char16_t* message)
{
    return result ? widgetres::Failed(result, gCString(message)) : 0;
}

// One chunk. `justify` (text) applies an 'fjst' word, `autoSize` (flag) a
// 'txsz' flag, and `wrap` (flag) a 'txwr' flag, or is null when the widget
// has no such chunk. `known` tells whether the tag was a text chunk; the
// answer is 0 or the failure, reported.
template <class TWidget, class TJustify, class TAutoSize>
long ParseTextChunk(TWidget& widget, uint32_t tag, gCMemFile* stream, SListChunks& list, TJustify&& justify,
                    TAutoSize&& autoSize, long (*wrap)(TWidget&, long), bool& known)
{
    known = true;
    int32_t v = 0;
    float real = 0.0f;
    gCString text;
    // Bold, italic and underline: a flag that is on only when it is 1.
    auto face = [&](long (TWidget::*set)(long, long, long), const char16_t* message) -> long
    {
        if (long r = widgetres::ReadInt(stream, v, message))
            return r;
        return Checked((widget.*set)(v == 1, 0, 0), message);
    };
    switch (tag)
    {
    case Tag("fbld"):
        return face(&TWidget::SetTextBold, u"TxWidget fbld.");
    case Tag("fita"):
        return face(&TWidget::SetTextItalic, u"TxWidget fita.");
    case Tag("fudl"):
        return face(&TWidget::SetTextUnderline, u"TxWidget fudl.");
    case Tag("fjst"):
        if (long r = widgetres::ReadText(stream, text, u"TxWidget fjst."))
            return r;
        justify(text);
        return 0;
    case Tag("font"):
        if (long r = widgetres::ReadText(stream, text, u"TxWidget font."))
            return r;
        return Checked(widget.SetFontName(text, 0, 0), u"TxWidget font.");
    // A size whose payload is missing leaves the size as it was.
    case Tag("fpsz"):
        if (stream->ReadReal(real))
            return 0;
        return Checked(widget.SetFontPointHeight(real, 0, 0), u"TxWidget fpsz.");
    case Tag("fsiz"):
        if (stream->ReadReal(real))
            return 0;
        return Checked(widget.SetFontPixelHeight(CWidget::R(real), 0, 0), u"TxWidget fsiz.");
    case Tag("txsz"):
        if (long r = widgetres::ReadInt(stream, v, u"TxWidget txsz."))
            return r;
        autoSize(v == 1);
        return 0;
    case Tag("text"):
        if (long r = widgetres::ReadText(stream, text, u"TxWidget text."))
            return r;
        return Checked(widget.SetText(text, 0, 0), u"TxWidget text.");
    case Tag("tex+"):
    {
        int32_t field = 0;
        if (long r = widgetres::ReadInt(stream, v, u"TxWidget tex+ - ID."))
            return r;
        if (long r = widgetres::ReadInt(stream, field, u"TxWidget tex+ - Entry."))
            return r;
        return Checked(widget.SetText(TableText(v, field), 0, 0), u"TxWidget tex+ - Failed to set text.");
    }
    case Tag("txls"):
        return widgetres::ReadText(stream, list.m_csListName, u"TxWidget txls.");
    case Tag("txlx"):
        return widgetres::ReadInt(stream, list.m_nListIndex, u"TxWidget txlx.");
    case Tag("txwr"):
        if (!wrap)
            break;
        if (long r = widgetres::ReadInt(stream, v, u"TxWidget txwr."))
            return r;
        return wrap(widget, v != 0);
    default:
        break;
    }
    known = false;
    return 0;
}
} // namespace textchunks
