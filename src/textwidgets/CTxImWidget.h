#pragma once
#include <cstdint>

#include "CImWidget.h"
#include "CTxWidget.h"

// A text label over an image: an image widget (a plain picture, or a frame
// of an image list standing for a visual state) whose only child is a label
// held by value. Text settings go to the label, and the widget then lays
// itself out so the label is placed again by its positioner (centred both
// ways at first). The text has one colour for every frame: the label's.
//
// The label is a member, not an allocation: the widget takes no other
// children, and takes the label out of its list before the base destructor
// deletes the children. Interface thread only.
class CTxImWidget : public CImWidget
{
public:
    // 'tiwg'.
    static constexpr uint32_t kTypeID = 0x74697767;

    class CTxImWidgetDataHolder : public CImWidgetDataHolder
    {
    public:
        int32_t m_nListIndex = 0;
        gCString m_csListName;
    };

    CTxImWidget();
    ~CTxImWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CTxImWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CTxImWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // The label, for the widgets built on this one.
    CTxWidget& Label() { return m_Label; }
    const CTxWidget& Label() const { return m_Label; }

    // Takes nothing: the label is the only child. 0.
    long AddChild(CWidget* child, long redraw) override;

    // --- Forwarded to the label, then laid out: with resize this widget's
    // RecalcSizePosition(redraw), else a redraw when asked ---
    virtual CText* Text() { return m_Label.Text(); }
    virtual gCString String() const { return m_Label.String(); }
    virtual long SetText(const gCString& s, long resize, long redraw);
    virtual long SetText(CText* t, long resize, long redraw);
    virtual long SetText(long index, long resize, long redraw);
    virtual long SetTextList(CTextList* list);
    // A label without a mask is first given the size 4 × 4.
    virtual long AdvanceText(long resize, long redraw);
    virtual long SetAutoSizeImage(long flag) { return m_Label.SetAutoSizeImage(flag); }
    virtual long AutoSizeImage() const { return m_Label.AutoSizeImage(); }
    virtual CPixel TextColour() const { return m_Label.GetClientColour(); }
    // 0 whatever the label answers.
    virtual long SetTextColour(CPixel colour, long redraw);
    virtual gCString FontName() const { return m_Label.FontName(); }
    virtual long SetFontName(const gCString& name, long resize, long redraw);
    virtual long FontPixelHeight() const { return m_Label.FontPixelHeight(); }
    virtual long SetFontPixelHeight(long height, long resize, long redraw);
    virtual long SetFontPointHeight(float height, long resize, long redraw);
    virtual CTextRenderer::EJustify Justify() const { return m_Label.Justify(); }
    virtual long SetJustify(CTextRenderer::EJustify justify, long resize, long redraw);
    // The label's setters run with resize and redraw (their answers are not
    // used), then this widget is laid out as above.
    virtual long SetTextFace(long bold, long italic, long underline, long resize, long redraw);
    virtual long SetTextBold(long bold, long resize, long redraw);
    virtual long SetTextItalic(long italic, long resize, long redraw);
    virtual long SetTextUnderline(long underline, long resize, long redraw);
    // Stored in the label's settings and the label drawn again; this widget
    // is not laid out.
    virtual float KerningScale() const { return m_Label.KerningScale(); }
    virtual long SetKerningScale(float scale, long resize, long redraw);
    virtual float LineSpaceScale() const { return m_Label.LineSpaceScale(); }
    virtual long SetLineSpaceScale(float scale, long resize, long redraw);
    virtual float Aspect() const { return m_Label.Aspect(); }
    virtual long SetAspect(float aspect, long resize, long redraw);

    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // The text chunks ('fjst' places the label); every other tag goes to the
    // image widget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CTxImWidgetDataHolder* holder);

protected:
    // What loading does once the chunks are read: the picture or the list
    // of frames, the text colour when one is given, the string list.
    [[nodiscard]] long LoadFromHolder(CTxImWidgetDataHolder& holder, gCFile* file, const CPixel* textColour);
    // The forwarding rule's end.
    long LayOut(long result, long resize, long redraw);

    CTxWidget m_Label;
};
