// The label loaded from its resource: the text chunks only store settings
// while the block is read, and the text is drawn once, at the end.
#include "CTextList.h"
#include "CTxWidget.h"
#include "TextChunks.h"
#include "gCErrors.h"

long CTxWidget::SetFromResData(gCFile* file)
{
    CTxWidgetDataHolder holder;
    // Left set when the load fails: the label is deleted without drawing.
    m_fSuspendRender = 1;
    if (long r = widgetres::ReadChunkStream(file, u"widget", [&](uint32_t tag, gCMemFile* stream)
                                            { return ParseResData(tag, stream, &holder); }))
        return r;
    if (!holder.m_csListName.IsEmpty())
    {
        // The application's string table resolves entries stored as ids.
        CTextList* list = CTextList::CreateFromRes(holder.m_csListName, file, nullptr, nullptr);
        if (!list)
            ReportError(24, gCString(u"TxWidget text list failed."));
        else if (SetTextList(list))
            delete list;
        else
            (void)SetText(long(holder.m_nListIndex), 0, 0); // an index outside the list shows nothing new
    }
    m_fSuspendRender = 0;
    if (long r = RecalcSizePosition(0))
        return r;
    if (long r = RenderText(1, 0))
        return r;
    if (long r = ConstructHierarchy(&holder, file))
    {
        ReportError(24, gCString(u"Error constructing widget hierarchy."));
        return r;
    }
    return 0;
}

long CTxWidget::ParseResData(uint32_t tag, gCMemFile* stream, CTxWidgetDataHolder* holder)
{
    CTxWidgetDataHolder scratch;
    CTxWidgetDataHolder& chunks = holder ? *holder : scratch;
    textchunks::SListChunks list{chunks.m_nListIndex, chunks.m_csListName};
    bool known = false;
    const long r = textchunks::ParseTextChunk<CTxWidget>(
        *this, tag, stream, list,
        [this](const gCString& word)
        { (void)SetJustify(CTextRenderer::EJustify(textchunks::JustifyOf(word)), 0, 0); },
        [this](long flag) { (void)SetAutoSizeImage(flag); },
        [](CTxWidget& label, long wrap) { return label.SetWordWrap(wrap, 1, 1); }, known);
    if (!known)
        return CMaskWidget::ParseResData(tag, stream, holder ? holder : &scratch);
    chunks.m_nListIndex = list.m_nListIndex;
    chunks.m_csListName = list.m_csListName;
    return r;
}
