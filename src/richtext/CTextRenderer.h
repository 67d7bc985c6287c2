#pragma once
#include <cstdint>

#include "gCBaseObject.h"
#include "gCRPoint.h"
#include "gCString.h"

class CImageBase;
class gCFont;

// Draws a plain string in one font, size and colour into an image, and
// measures such strings: their width, their height wrapped to a width, the
// position of every character, and where a line must break to fit a width.
// Labels, editors and tables keep one renderer each and set its fields
// directly. The face is a font resource (gCFont) found by name; one point is
// one pixel.
//
// Every measuring and drawing operation first builds the face (BuildFace)
// and answers its code at once when that fails. The class also owns the
// text gamma tables, built once at start-up. Main thread only.
class CTextRenderer : public gCBaseObject
{
public:
    // Where the readers of the settings place the text; the renderer itself
    // draws every line from the left edge.
    enum EJustify : int32_t
    {
        eJustifyLeft = 0,
        eJustifyRight = 1,
        eJustifyCentre = 2,
    };

    CTextRenderer();
    virtual ~CTextRenderer();
    CTextRenderer(const CTextRenderer&) = delete;
    // Copies the face and its settings, the colour, the origin and the two
    // further integers; the line-space scale, the line height and the light
    // colour flag stay.
    CTextRenderer& operator=(const CTextRenderer& other);

    // Fills both gamma tables: entry i is (i / 255) raised to the power
    // (the inverse table: to 1 / power), times 255, rounded half away from
    // zero.
    static void BuildGammaLUT(float power);

    // Draws the string white on the cleared area of the image (from the
    // origin, rounded, to the image's size further on) and colours it: an
    // 8-bit image keeps the coverage (0 none, 255 full); in a 32-bit image
    // each pixel from the origin on takes the colour's red, green and blue
    // and the coverage times the colour's alpha as its alpha. Pixels above
    // and left of the origin keep their values. With `fit` the image is first
    // sized to the text. An empty string zeroes the whole image. 0 (also
    // without an image); the face's code; the resize's code; 5 when the
    // image has no pixels; 6 when the fitted image would pass kMaxFitSide
    // on a side or kMaxFitArea in all.
    [[nodiscard]] virtual long RenderText(const gCString& text, CImageBase* image, long fit);
    [[nodiscard]] virtual long RenderTextOver(const gCString& text, CImageBase* image);
    // The size RenderText with `fit` gives an image of width × height for
    // the text, that size itself when the face has no drawing font, so that
    // an image can be made at its fitted size at once. 0, the face's code,
    // or 6 past kMaxFitSide or kMaxFitArea as RenderText.
    [[nodiscard]] long FittedSize(const gCString& text, int32_t width, int32_t height, int32_t& fitWidth,
                                  int32_t& fitHeight);
    // Sets the origin to the point, then RenderTextOver.
    [[nodiscard]] virtual long DrawText(const gCString& text, CImageBase* image, gCRPoint at, long unused);
    // Fills positions[0] to positions[length], the start of each character
    // from the first, rounded: the array needs room for them. An empty
    // string leaves it. 0 or the face's code.
    [[nodiscard]] virtual long CharPositions(const gCString& text, long* positions, long unused);
    // The width of the string's widest line, plus 0.5, rounded; 0 for an
    // empty string. A failure is the face's code negated (-24 also when the
    // face has no drawing font): never a width.
    [[nodiscard]] virtual long CalcTextWidth(const gCString& text);
    // Lines (wrapped at the width when word wrap is on) times the line
    // height, rounded; a failure negated as for the width.
    [[nodiscard]] virtual long CalcTextHeight(const gCString& text, long wrapWidth);
    // The index at which the zero-terminated characters must break to fit
    // the width less 2 pixels: a terminating 0, LF or CR that fits; else
    // after the last break character that fits; else the first character
    // that does not fit. Measured 64 characters at a time; 0 when measuring
    // fails.
    virtual long CalcBreakCharPos(const char16_t* text, long width);
    // Finds the face (the family, " Bold", " Italic" as set) through the
    // font resources, the bare family when that fails and a style was
    // added, and sets its size; the line height follows the face. 0 or the
    // code of the font look-up or of the size.
    [[nodiscard]] virtual long BuildFace();

    gCString m_csFontName;
    // The face of the last BuildFace, owned by the font pool.
    gCFont* m_pFont = nullptr;
    // 0: the point height applies.
    long m_nPixelHeight = 0;
    double m_rPointHeight = 16.0;
    double m_rAspect = 1.0;
    // Kept for the widgets; not read here.
    double m_rKerningScale = 1.0;
    double m_rLineSpaceScale = 1.0;
    long m_fBold = 0;
    long m_fItalic = 0;
    long m_fWordWrap = 0;
    // Kept for the widgets; not read here.
    long m_fUnderline = 0;
    EJustify m_eJustify = eJustifyLeft;
    // 0xAARRGGBB.
    uint32_t m_pxColour = 0xFF000000u;
    double m_rLineHeight = 0;
    // Set by the text widget; not read here.
    long m_fLightColour = 0;
    gCRPoint m_ptOrigin;
    // Copied by assignment and not read here.
    long m_nExtra1 = 0;
    long m_nExtra2 = 0;

    // The largest image RenderText fits to a text.
    static constexpr double kMaxFitSide = 32767;
    static constexpr double kMaxFitArea = double(1 << 26);

    static inline uint8_t m_nGammaLUT[256] = {};
    static inline uint8_t m_nGammaLUTInv[256] = {};

private:
    struct SArea
    {
        long nLeft = 0;
        long nTop = 0;
        long nRight = 0;
        long nBottom = 0;
    };
    [[nodiscard]] long Fit(const gCString& text, CImageBase& image);
    // FittedSize once the face is built.
    [[nodiscard]] long FitSize(const gCString& text, int32_t width, int32_t height, int32_t& fitWidth,
                               int32_t& fitHeight) const;
    [[nodiscard]] long DrawInto(const gCString& text, CImageBase& image, SArea area);
};
