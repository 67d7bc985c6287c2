#pragma once
#include <cstdint>
#include <vector>

#include "CPixel.h"
#include "gCRect.h"

class CCanvas;
class CImNav;

// How far the glint of a dirty lit render reaches around its area.
//
// The glint is kept at half size: each glint pixel is fed by the two-by-two
// pixels of the painting over it, the filters spread it two glint pixels each
// way, and each pixel of the painting reads the one or two filtered glint
// pixels nearest it along each axis. Paint changed inside the dirty area
// therefore changes the glint of pixels a few columns and rows outside it
// (the written spans), and the glint those pixels read is fed from pixels
// further out again (the lit spans). A dirty render lights every lit span,
// so that no glint it reads is trusted from a render before (renders of
// one layer or into other images leave the glint of another painting
// behind), and writes only the written spans: the pixels lit only to feed
// the glint are put back as they were.
//
// Spans are hulls, one run of columns per row: a row lit or written takes
// the widest columns any row that reaches it needs.
class CGlintReach
{
public:
    struct SSpan
    {
        int32_t m_nLo = INT32_MAX;
        int32_t m_nHi = INT32_MIN;
        bool Empty() const { return m_nLo > m_nHi; }
        void Add(int32_t lo, int32_t hi);
        void Add(const SSpan& span);
    };

    // The rectangle a dirty lit render of the rectangle writes, within a
    // painting of that size: the rectangle widened by five or six pixels
    // on each side, as its edges lie on the half-size glint's pixels.
    static gCRect Written(const gCRect& dirty, int32_t width, int32_t height);

    // Works the spans out from the canvas's dirty rows: false when no row
    // of the painting is dirty. The glint image must be the canvas's.
    [[nodiscard]] bool Measure(const CCanvas& canvas);

    // The lit rows (an even first row) and the written rows.
    int32_t LitTop() const { return m_nLitTop; }
    int32_t LitBottom() const { return m_nLitTop + int32_t(m_aLit.size()) - 1; }
    int32_t WrittenTop() const { return m_nWrittenTop; }
    int32_t WrittenBottom() const { return m_nWrittenTop + int32_t(m_aWritten.size()) - 1; }
    // The glint pixels of glint row y that the lit spans feed: all of them
    // start black.
    SSpan Source(int32_t y) const;
    // The glint pixels the lit spans feed, all rows together: the filter's
    // rectangle.
    const gCRect& SourceRect() const { return m_rcSource; }

    // The canvas's dirty rows become the lit spans or the written spans;
    // Restore gives it back the dirty area it had before the first of them.
    void LitOnCanvas(CCanvas& canvas);
    void WrittenOnCanvas(CCanvas& canvas);
    void Restore(CCanvas& canvas);

    // Keeps the pixels of the target that are lit but not written, and
    // puts them back.
    void KeepUnwritten(CImNav& target);
    void PutBackUnwritten(CImNav& target) const;

private:
    // Keeps the canvas's dirty area for Restore, once.
    void Keep(const CCanvas& canvas);
    // The spans onto the canvas's lit rows (clean outside them).
    void ToCanvas(CCanvas& canvas, int32_t top, const std::vector<SSpan>& spans);
    // The rows and columns outside one row's written span on a lit row,
    // called with each run of columns (x0, x1) of row y.
    template <class F> void ForEachUnwritten(F&& f) const;

    int32_t m_nLitTop = 0;
    std::vector<SSpan> m_aLit;
    int32_t m_nWrittenTop = 0;
    std::vector<SSpan> m_aWritten;
    int32_t m_nSourceTop = 0;
    std::vector<SSpan> m_aSource;
    gCRect m_rcSource;
    // The steps between the dirty rows and the lit ones, kept between
    // renders so that a stroke's frames do not allocate.
    std::vector<SSpan> m_aFed, m_aChanged, m_aRead;
    // The canvas's dirty area as Measure found it, for the lit rows.
    std::vector<int32_t> m_aKeptMin, m_aKeptMax;
    int32_t m_nKeptTop = 0, m_nKeptBottom = 0, m_nKeptLeft = 0, m_nKeptRight = 0;
    bool m_fOnCanvas = false;
    std::vector<CPixel> m_aUnwritten;
};
