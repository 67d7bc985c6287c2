// The widths come from three steps of the glint, each counted in half-size
// glint pixels: pixel (x, y) of the painting feeds glint pixel (x / 2,
// y / 2); the two filters the glint goes through each give a glint pixel
// from the glint pixels beside it and its own, so that a glint pixel
// reaches two each way; and pixel (x, y) reads the filtered glint at
// columns x / 2 and (x + 1) / 2 of rows y / 2 and (y + 1) / 2 (one each on
// even coordinates, two on odd ones).
#include "CGlintReach.h"

#include <algorithm>
#include <cstring>

#include "CCanvas.h"
#include "CImNav.h"
#include "CImage.h"

namespace
{
using SSpan = CGlintReach::SSpan;

// How far the glint's filters spread a glint pixel, each way.
constexpr int32_t kSpread = 2;

// Each row of `out`, from row top - kSpread, the hull of the spans of `in`
// (from row top) on the rows kSpread or fewer away, kSpread more columns
// each way: what the filters reach.
int32_t Spread(const std::vector<SSpan>& in, int32_t top, std::vector<SSpan>& out)
{
    out.assign(in.size() + 2 * kSpread, SSpan());
    for (size_t i = 0; i < in.size(); ++i)
        if (!in[i].Empty())
            for (size_t j = i; j <= i + 2 * kSpread; ++j)
                out[j].Add(in[i].m_nLo - kSpread, in[i].m_nHi + kSpread);
    return top - kSpread;
}

// Drops the empty rows at both ends: the new first row.
int32_t Trim(std::vector<SSpan>& spans, int32_t top)
{
    while (!spans.empty() && spans.back().Empty())
        spans.pop_back();
    size_t first = 0;
    while (first < spans.size() && spans[first].Empty())
        ++first;
    spans.erase(spans.begin(), spans.begin() + ptrdiff_t(first));
    return top + int32_t(first);
}

// Clips the rows (from row top) to 0 .. rows - 1 and every span to
// 0 .. columns - 1: the new first row.
int32_t Clip(std::vector<SSpan>& spans, int32_t top, int32_t rows, int32_t columns)
{
    for (size_t i = 0; i < spans.size(); ++i)
    {
        SSpan& s = spans[i];
        const int32_t y = top + int32_t(i);
        if (y < 0 || y >= rows)
            s = SSpan();
        else if (!s.Empty())
        {
            s.m_nLo = std::max(s.m_nLo, 0);
            s.m_nHi = std::min(s.m_nHi, columns - 1);
        }
    }
    return Trim(spans, top);
}
} // namespace

void CGlintReach::SSpan::Add(int32_t lo, int32_t hi)
{
    m_nLo = std::min(m_nLo, lo);
    m_nHi = std::max(m_nHi, hi);
}

void CGlintReach::SSpan::Add(const SSpan& span)
{
    if (!span.Empty())
        Add(span.m_nLo, span.m_nHi);
}

gCRect CGlintReach::Written(const gCRect& dirty, int32_t width, int32_t height)
{
    const gCRect in = dirty.Intersection(gCRect(0, 0, width, height));
    if (in.IsEmpty())
        return gCRect();
    // A glint pixel changed reaches the filtered glint pixels kSpread
    // away, and those the pixels of the painting that read them: from the
    // odd coordinate before their two pixels to the odd one after.
    constexpr int32_t reach = 2 * kSpread + 1;
    const auto low = [](int32_t v) { return std::max(2 * (v / 2) - reach, 0); };
    const auto high = [](int32_t v, int32_t size) { return std::min(2 * (v / 2) + reach, size - 1) + 1; };
    return gCRect(low(in.left), low(in.top), high(in.right - 1, width), high(in.bottom - 1, height));
}

bool CGlintReach::Measure(const CCanvas& canvas)
{
    m_aLit.clear();
    m_aWritten.clear();
    m_aSource.clear();
    m_rcSource = gCRect();
    const int32_t W = canvas.m_nWidth, H = canvas.m_nHeight;
    const int32_t rows = int32_t(std::min<unsigned long>(
        {canvas.m_aRowMinX.m_nCount, canvas.m_aRowMaxX.m_nCount, static_cast<unsigned long>(std::max(H, 0))}));
    const int32_t top = std::max(canvas.m_nDirtyTop, 0), bottom = std::min(canvas.m_nDirtyBottom, rows - 1);
    if (W <= 0 || top > bottom || !canvas.m_pSparkleSource)
        return false;
    const int32_t halfW = canvas.m_pSparkleSource->GetWidth(), halfH = canvas.m_pSparkleSource->GetHeight();

    // The glint pixels the dirty pixels feed.
    const int32_t fedTop = top / 2;
    m_aFed.assign(size_t(bottom / 2 - fedTop + 1), SSpan());
    for (int32_t y = top; y <= bottom; ++y)
    {
        const int32_t lo = std::max(canvas.m_aRowMinX.m_pData[y], 0);
        const int32_t hi = std::min(canvas.m_aRowMaxX.m_pData[y], W - 1);
        if (lo <= hi)
            m_aFed[size_t(y / 2 - fedTop)].Add(lo / 2, hi / 2);
    }
    // The filtered glint pixels those change.
    const int32_t changedTop = Spread(m_aFed, fedTop, m_aChanged);

    // The pixels that read a changed filtered pixel: from the odd
    // coordinate before its two pixels to the odd one after.
    const int32_t changedBottom = changedTop + int32_t(m_aChanged.size()) - 1;
    const auto changed = [&](int32_t r) -> const SSpan&
    {
        static const SSpan none;
        return r >= changedTop && r <= changedBottom ? m_aChanged[size_t(r - changedTop)] : none;
    };
    const int32_t firstWritten = std::max(2 * changedTop - 1, 0);
    const int32_t lastWritten = std::min(2 * changedBottom + 1, H - 1);
    if (firstWritten > lastWritten)
        return false;
    m_aWritten.assign(size_t(lastWritten - firstWritten + 1), SSpan());
    for (int32_t y = firstWritten; y <= lastWritten; ++y)
        for (const int32_t r : {y / 2, (y + 1) / 2})
            if (const SSpan& c = changed(r); !c.Empty())
                m_aWritten[size_t(y - firstWritten)].Add(2 * c.m_nLo - 1, 2 * c.m_nHi + 1);
    m_nWrittenTop = Clip(m_aWritten, firstWritten, H, W);
    if (m_aWritten.empty())
        return false;

    // The filtered glint pixels the written pixels read, and the glint
    // pixels the filter gives them from.
    const int32_t readTop = m_nWrittenTop / 2;
    m_aRead.assign(size_t((WrittenBottom() + 1) / 2 - readTop + 1), SSpan());
    for (int32_t y = m_nWrittenTop; y <= WrittenBottom(); ++y)
        if (const SSpan& w = m_aWritten[size_t(y - m_nWrittenTop)]; !w.Empty())
            for (const int32_t r : {y / 2, (y + 1) / 2})
                m_aRead[size_t(r - readTop)].Add(w.m_nLo / 2, (w.m_nHi + 1) / 2);
    m_nSourceTop = Clip(m_aSource, Spread(m_aRead, readTop, m_aSource), halfH, halfW);
    for (size_t i = 0; i < m_aSource.size(); ++i)
        if (const SSpan& s = m_aSource[i]; !s.Empty())
            m_rcSource = m_rcSource.Union(
                gCRect(s.m_nLo, m_nSourceTop + int32_t(i), s.m_nHi + 1, m_nSourceTop + int32_t(i) + 1));

    // Both pixels of both rows under every glint pixel fed, so that each
    // is fed whole and in the order a whole render feeds it.
    m_nLitTop = 2 * m_nSourceTop;
    const int32_t lastLit = std::min(2 * (m_nSourceTop + int32_t(m_aSource.size()) - 1) + 1, H - 1);
    m_aLit.assign(size_t(std::max(lastLit - m_nLitTop + 1, 0)), SSpan());
    for (int32_t y = m_nLitTop; y <= lastLit; ++y)
        if (const SSpan& s = m_aSource[size_t(y / 2 - m_nSourceTop)]; !s.Empty())
            m_aLit[size_t(y - m_nLitTop)].Add(std::max(2 * s.m_nLo, 0), std::min(2 * s.m_nHi + 1, W - 1));
    return !m_aLit.empty();
}

CGlintReach::SSpan CGlintReach::Source(int32_t y) const
{
    if (y < m_nSourceTop || y >= m_nSourceTop + int32_t(m_aSource.size()))
        return SSpan();
    return m_aSource[size_t(y - m_nSourceTop)];
}

void CGlintReach::ToCanvas(CCanvas& canvas, int32_t top, const std::vector<SSpan>& spans)
{
    SSpan columns;
    for (int32_t y = m_nLitTop; y <= LitBottom(); ++y)
    {
        const int32_t i = y - top;
        const SSpan s = i >= 0 && i < int32_t(spans.size()) ? spans[size_t(i)] : SSpan();
        canvas.m_aRowMinX.m_pData[y] = s.Empty() ? CCanvas::kEmptyMin : s.m_nLo;
        canvas.m_aRowMaxX.m_pData[y] = s.Empty() ? CCanvas::kEmptyMax : s.m_nHi;
        columns.Add(s);
    }
    canvas.m_nDirtyTop = top;
    canvas.m_nDirtyBottom = top + int32_t(spans.size()) - 1;
    canvas.m_nDirtyLeft = columns.m_nLo;
    canvas.m_nDirtyRight = columns.m_nHi;
}

void CGlintReach::Keep(const CCanvas& canvas)
{
    if (m_fOnCanvas)
        return;
    const size_t n = m_aLit.size();
    m_aKeptMin.assign(canvas.m_aRowMinX.m_pData + m_nLitTop, canvas.m_aRowMinX.m_pData + m_nLitTop + n);
    m_aKeptMax.assign(canvas.m_aRowMaxX.m_pData + m_nLitTop, canvas.m_aRowMaxX.m_pData + m_nLitTop + n);
    m_nKeptTop = canvas.m_nDirtyTop;
    m_nKeptBottom = canvas.m_nDirtyBottom;
    m_nKeptLeft = canvas.m_nDirtyLeft;
    m_nKeptRight = canvas.m_nDirtyRight;
    m_fOnCanvas = true;
}

void CGlintReach::LitOnCanvas(CCanvas& canvas)
{
    Keep(canvas);
    ToCanvas(canvas, m_nLitTop, m_aLit);
}

void CGlintReach::WrittenOnCanvas(CCanvas& canvas)
{
    Keep(canvas);
    ToCanvas(canvas, m_nWrittenTop, m_aWritten);
}

void CGlintReach::Restore(CCanvas& canvas)
{
    if (!m_fOnCanvas)
        return;
    std::copy(m_aKeptMin.begin(), m_aKeptMin.end(), canvas.m_aRowMinX.m_pData + m_nLitTop);
    std::copy(m_aKeptMax.begin(), m_aKeptMax.end(), canvas.m_aRowMaxX.m_pData + m_nLitTop);
    canvas.m_nDirtyTop = m_nKeptTop;
    canvas.m_nDirtyBottom = m_nKeptBottom;
    canvas.m_nDirtyLeft = m_nKeptLeft;
    canvas.m_nDirtyRight = m_nKeptRight;
    m_fOnCanvas = false;
}

template <class F> void CGlintReach::ForEachUnwritten(F&& f) const
{
    for (int32_t y = m_nLitTop; y <= LitBottom(); ++y)
    {
        const SSpan& lit = m_aLit[size_t(y - m_nLitTop)];
        if (lit.Empty())
            continue;
        const int32_t i = y - m_nWrittenTop;
        const SSpan written = i >= 0 && i < int32_t(m_aWritten.size()) ? m_aWritten[size_t(i)] : SSpan();
        if (written.Empty())
        {
            f(y, lit.m_nLo, lit.m_nHi);
            continue;
        }
        if (lit.m_nLo < written.m_nLo)
            f(y, lit.m_nLo, written.m_nLo - 1);
        if (written.m_nHi < lit.m_nHi)
            f(y, written.m_nHi + 1, lit.m_nHi);
    }
}

void CGlintReach::KeepUnwritten(CImNav& target)
{
    m_aUnwritten.clear();
    ForEachUnwritten([&](int32_t y, int32_t x0, int32_t x1)
                     { m_aUnwritten.insert(m_aUnwritten.end(), target.Row(y) + x0, target.Row(y) + x1 + 1); });
}

void CGlintReach::PutBackUnwritten(CImNav& target) const
{
    size_t at = 0;
    ForEachUnwritten(
        [&](int32_t y, int32_t x0, int32_t x1)
        {
            std::memcpy(static_cast<void*>(target.Row(y) + x0), m_aUnwritten.data() + at,
                        size_t(x1 - x0 + 1) * sizeof(CPixel));
            at += size_t(x1 - x0 + 1);
        });
}
