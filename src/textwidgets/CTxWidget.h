#pragma once
#include <cstdint>

#include "CMaskWidget.h"
#include "CTextRenderer.h"
#include "gCString.h"

class CText;
class CTextList;

// The toolkit's text label: a mask widget whose 8-bit mask is the text drawn
// by its own plain-text renderer, so the label shows the text in its client
// colour (black by default) and any mix mode. The text is a string, a text
// resource object (CText) or an entry of a string list (CTextList).
//
// Every setting change draws the whole text into the mask again; with
// automatic sizing on (the default) the mask takes the text's size and, when
// the caller allows it (the resize flag of the setters), the label takes
// the mask's size and is placed again by its positioner. Orientations 1 to
// 3 turn the text a quarter anticlockwise, half a turn and a quarter
// clockwise.
//
// The text object and the list are the label's unless a pool owns them.
// The mask holds only the rendered text: the mask widget's picture setters
// do nothing here. Interface thread only.
class CTxWidget : public CMaskWidget
{
public:
    // 'txwg'.
    static constexpr uint32_t kTypeID = 0x74787767;

    class CTxWidgetDataHolder : public CMaskWidgetDataHolder
    {
    public:
        int32_t m_nListIndex = 0;
        gCString m_csListName;
    };

    CTxWidget();
    ~CTxWidget() override;

    uint32_t TypeID() const override { return kTypeID; }

    [[nodiscard]] static CTxWidget* CreateFromRes(int32_t id, gCFile* file, gCResourceIndex* index);
    [[nodiscard]] static CTxWidget* CreateFromRes(const gCString& name, gCFile* file, gCResourceIndex* index);

    // --- The text ---
    virtual CText* Text() { return m_pText; }
    bool HasText() const { return m_pText != nullptr; }
    // A copy of the text; empty without one.
    virtual gCString String() const;
    // The label's new text object holds a copy of s. Without a mask yet, a
    // 4 × 4 one is made first. 5 when either cannot be made (the old text is
    // gone then).
    virtual long SetText(const gCString& s, long resize, long redraw);
    // The label takes t (owned unless a pool owns it).
    virtual long SetText(CText* t, long resize, long redraw);
    // 6 for a null list; the list is not shown until asked.
    virtual long SetTextList(CTextList* list);
    // The list's entry at the index; 6 without a list or outside it.
    virtual long SetText(long index, long resize, long redraw);
    // The entry after the list's current one, wrapping to 0; 6 without a
    // list of at least two entries.
    virtual long AdvanceText(long resize, long redraw);
    // The list's current index; -1 without a list.
    virtual long GetTextIndex() const;
    virtual CTextList* TextList() const { return m_pTextList; }

    // Stores the flag and answers it; nothing is drawn.
    virtual long SetAutoSizeImage(long flag);
    virtual long AutoSizeImage() const { return m_fAutoSizeImage; }
    virtual CTextRenderer* TextRenderer() { return &m_TextRenderer; }

    // --- Settings: each is stored, then RenderText(resize, redraw) ---
    virtual gCString FontName() const { return m_TextRenderer.m_csFontName; }
    virtual long SetFontName(const gCString& name, long resize, long redraw);
    virtual long FontPixelHeight() const { return m_TextRenderer.m_nPixelHeight; }
    // The pixel height, the point height becoming 0.
    virtual long SetFontPixelHeight(long height, long resize, long redraw);
    virtual float FontPointHeight() const { return float(m_TextRenderer.m_rPointHeight); }
    // The point height, the pixel height becoming 0.
    virtual long SetFontPointHeight(float height, long resize, long redraw);
    virtual CTextRenderer::EJustify Justify() const { return m_TextRenderer.m_eJustify; }
    virtual long SetJustify(CTextRenderer::EJustify justify, long resize, long redraw);
    virtual long SetTextFace(long bold, long italic, long underline, long resize, long redraw);
    virtual long SetTextBold(long bold, long resize, long redraw);
    virtual long SetTextItalic(long italic, long resize, long redraw);
    virtual long SetTextUnderline(long underline, long resize, long redraw);
    virtual long Bold() const { return m_TextRenderer.m_fBold; }
    virtual long Italic() const { return m_TextRenderer.m_fItalic; }
    virtual long Underline() const { return m_TextRenderer.m_fUnderline; }
    virtual long SetWordWrap(long wrap, long resize, long redraw);
    virtual long WordWrap() const { return m_TextRenderer.m_fWordWrap; }
    // 0 upright, 1 reading upwards, 2 upside down, 3 reading downwards; any
    // other value leaves the mask as it is.
    virtual long SetOrientation(uint32_t orientation, long resize, long redraw);
    virtual uint32_t Orientation() const { return m_nOrientation; }
    virtual float KerningScale() const { return float(m_TextRenderer.m_rKerningScale); }
    virtual long SetKerningScale(float scale, long resize, long redraw);
    virtual float LineSpaceScale() const { return float(m_TextRenderer.m_rLineSpaceScale); }
    virtual long SetLineSpaceScale(float scale, long resize, long redraw);
    virtual float Aspect() const { return float(m_TextRenderer.m_rAspect); }
    virtual long SetAspect(float aspect, long resize, long redraw);

    // Draws the text into the mask by the orientation and, with resize and
    // automatic sizing, gives the label the mask's size. Nothing while
    // loading or without a text.
    virtual long RenderText(long resize, long redraw);

    // The colour, then the text drawn again in it (resize 1).
    long SetClientColour(CPixel colour, long redraw) override;
    // The mask follows the label's size and the text is drawn into it anew.
    long SizeChanged() override;
    CImage8* Image() override { return m_imMask; }
    // The mask only ever holds the rendered text: these do nothing, 0.
    long SetImage(CImage8* mask, long resize, long redraw) override;
    long SetImageList(gCImageList8* list) override;
    long SetImage(long index, long resize, long redraw) override;
    long AdvanceFrame(long resize, long redraw) override;

    [[nodiscard]] long SetFromResData(gCFile* file) override;
    // The text chunks; every other tag goes to the mask widget's parser.
    [[nodiscard]] long ParseResData(uint32_t tag, gCMemFile* stream, CTxWidgetDataHolder* holder);

protected:
    CTextRenderer m_TextRenderer;
    CText* m_pText = nullptr;
    CTextList* m_pTextList = nullptr;
    int32_t m_fAutoSizeImage = 1;
    uint32_t m_nOrientation = 0;
    int32_t m_fSuspendRender = 0;

private:
    // A setting stored, then the text drawn again.
    template <class TField, class TValue> long Store(TField& field, TValue value, long resize, long redraw)
    {
        field = TField(value);
        return RenderText(resize, redraw);
    }
    // Step 3 of RenderText: the text into the mask by the orientation.
    long DrawIntoMask();
    long DrawTurned();
    void DropText();
    void DropTextList();
};
