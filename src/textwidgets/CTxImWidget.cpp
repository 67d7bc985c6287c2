#include "CTxImWidget.h"

#include "CImage.h"
#include "CTextList.h"
#include "PictureResData.h"
#include "TextChunks.h"
#include "gCErrors.h"
#include "gCImageList.h"

CTxImWidget::CTxImWidget()
{
    (void)CWidget::AddChild(&m_Label, 0); // a new widget can always hold its label
    CWidget::CPositioner* place = m_Label.Positioner();
    place->m_fXCentre = 1;
    place->m_fYCentre = 1;
    (void)m_Label.SetAutoSizeImage(1);
    (void)m_Label.SetVisibility(1, 0);
}

CTxImWidget::~CTxImWidget()
{
    // The label is a member: the base destructor must not delete it.
    (void)RemoveChildNoDelete(&m_Label, 0);
}

CTxImWidget* CTxImWidget::CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTxImWidget>(id, file, index);
}

CTxImWidget* CTxImWidget::CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return widgetres::NewFromRes<CTxImWidget>(name, file, index);
}

long CTxImWidget::AddChild(CWidget*, long)
{
    return 0;
}

long CTxImWidget::LayOut(long result, long resize, long redraw)
{
    if (result)
        return result;
    if (resize)
        return RecalcSizePosition(redraw);
    return redraw ? PassRedraw() : 0;
}

// The label is given the resize flag: with 0 it would keep its old size
// around a mask of the new text's size, cutting a longer text off and
// leaving it off centre.
long CTxImWidget::SetText(const gCString& s, long resize, long redraw)
{
    return LayOut(m_Label.SetText(s, resize, 0), resize, redraw);
}

long CTxImWidget::SetText(CText* t, long resize, long redraw)
{
    return LayOut(m_Label.SetText(t, resize, 0), resize, redraw);
}

long CTxImWidget::SetText(long index, long resize, long redraw)
{
    return LayOut(m_Label.SetText(index, resize, 0), resize, redraw);
}

long CTxImWidget::SetTextList(CTextList* list)
{
    return m_Label.SetTextList(list);
}

long CTxImWidget::AdvanceText(long resize, long redraw)
{
    if (!m_Label.Image())
        if (long r = m_Label.SetSize(4, 4, 0))
            return r;
    return LayOut(m_Label.AdvanceText(resize, 0), resize, redraw);
}

long CTxImWidget::SetTextColour(CPixel colour, long redraw)
{
    (void)m_Label.SetClientColour(colour, redraw); // the colour is stored whatever the drawing finds
    return 0;
}

long CTxImWidget::SetFontName(const gCString& name, long resize, long redraw)
{
    return LayOut(m_Label.SetFontName(name, resize, 0), resize, redraw);
}

long CTxImWidget::SetFontPixelHeight(long height, long resize, long redraw)
{
    return LayOut(m_Label.SetFontPixelHeight(height, resize, 0), resize, redraw);
}

long CTxImWidget::SetFontPointHeight(float height, long resize, long redraw)
{
    return LayOut(m_Label.SetFontPointHeight(height, resize, 0), resize, redraw);
}

long CTxImWidget::SetJustify(CTextRenderer::EJustify justify, long resize, long redraw)
{
    return LayOut(m_Label.SetJustify(justify, resize, 0), resize, redraw);
}

long CTxImWidget::SetTextFace(long bold, long italic, long underline, long resize, long redraw)
{
    (void)m_Label.SetTextFace(bold, italic, underline, 1, 1);
    return LayOut(0, resize, redraw);
}

long CTxImWidget::SetTextBold(long bold, long resize, long redraw)
{
    (void)m_Label.SetTextBold(bold, 1, 1);
    return LayOut(0, resize, redraw);
}

long CTxImWidget::SetTextItalic(long italic, long resize, long redraw)
{
    (void)m_Label.SetTextItalic(italic, 1, 1);
    return LayOut(0, resize, redraw);
}

long CTxImWidget::SetTextUnderline(long underline, long resize, long redraw)
{
    (void)m_Label.SetTextUnderline(underline, 1, 1);
    return LayOut(0, resize, redraw);
}

long CTxImWidget::SetKerningScale(float scale, long resize, long redraw)
{
    m_Label.TextRenderer()->m_rKerningScale = scale;
    return m_Label.RenderText(resize, redraw);
}

long CTxImWidget::SetLineSpaceScale(float scale, long resize, long redraw)
{
    m_Label.TextRenderer()->m_rLineSpaceScale = scale;
    return m_Label.RenderText(resize, redraw);
}

long CTxImWidget::SetAspect(float aspect, long resize, long redraw)
{
    m_Label.TextRenderer()->m_rAspect = aspect;
    return m_Label.RenderText(resize, redraw);
}

// ---------------------------------------------------------------------------
// Resources

namespace
{
// The chunks are the image widget's; loading reports as this class. (Its
// own name, since CImWidget::kWords would hide it inside the members.)
const widgetres::SPictureWords kTxImWords = {
    CImWidget::kWords.imag,
    CImWidget::kWords.imsh,
    CImWidget::kWords.imcm,
    CImWidget::kWords.imls,
    CImWidget::kWords.imlx,
    CImWidget::kWords.stim,
    CImWidget::kWords.sharedLoad,
    u"TxImWidget image load failed!",
    u"TxImWidget assign image failed.",
    u"TxImWidget image list load failed!",
    u"TxImWidget assign image list failed.",
    u"TxImWidget change image idx failed.",
};
} // namespace

long CTxImWidget::SetFromResData(gCFile* file)
{
    CTxImWidgetDataHolder holder;
    if (long r = widgetres::ReadChunkStream(file, u"widget", [&](uint32_t tag, gCMemFile* stream)
                                            { return ParseResData(tag, stream, &holder); }))
        return r;
    return LoadFromHolder(holder, file, nullptr);
}

long CTxImWidget::LoadFromHolder(CTxImWidgetDataHolder& holder, gCFile* file, const CPixel* textColour)
{
    // The picture stays as it is loaded: no compression here.
    holder.m_fCompress = 0;
    if (long r = widgetres::LoadPicture<CImage, gCImageList>(*this, holder, file, kTxImWords))
        return r;
    if (textColour)
        (void)m_Label.SetClientColour(*textColour, 1); // the colour is stored whatever the drawing finds
    if (holder.m_csListName.IsEmpty())
        return 0;
    CTextList* list = CTextList::CreateFromRes(holder.m_csListName, file, nullptr, nullptr);
    if (!list)
    {
        ReportError(24, gCString(u"TxImWidget text list failed."));
        return 0;
    }
    // A widget that shows no lists (the editor) does not take it.
    if (SetTextList(list) || m_Label.TextList() != list)
    {
        delete list;
        return 0;
    }
    (void)SetText(long(holder.m_nListIndex), 0, 0); // an index outside the list shows nothing new
    return 0;
}

long CTxImWidget::ParseResData(uint32_t tag, gCMemFile* stream, CTxImWidgetDataHolder* holder)
{
    CTxImWidgetDataHolder scratch;
    CTxImWidgetDataHolder& chunks = holder ? *holder : scratch;
    textchunks::SListChunks list{chunks.m_nListIndex, chunks.m_csListName};
    bool known = false;
    // 'fjst' places the label: at the left edge, or centred.
    auto place = [this](const gCString& word)
    {
        CWidget::CPositioner* p = m_Label.Positioner();
        if (word == u"left")
        {
            p->m_rX = 0.0f;
            p->m_fXCentre = 0;
        }
        else if (word == u"centre")
            p->m_fXCentre = 1;
        else
            return;
        (void)m_Label.RecalcSizePosition(0); // the placement is stored whatever the layout finds
    };
    const long r = textchunks::ParseTextChunk<CTxImWidget>(
        *this, tag, stream, list, place, [this](long flag) { (void)m_Label.SetAutoSizeImage(flag); }, nullptr,
        known);
    if (!known)
        return CImWidget::ParseResData(tag, stream, &chunks);
    chunks.m_nListIndex = list.m_nListIndex;
    chunks.m_csListName = list.m_csListName;
    return r;
}
