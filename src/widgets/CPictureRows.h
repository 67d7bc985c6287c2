#pragma once
// The rows of a widget's picture (a CImage) or mask (a CImage8) over a
// rectangle, read the way the picture is held: through a navigator when it
// has plain pixels, through its run-length reader when it is compressed, so
// that a compressed picture is drawn, hit-tested and handed on without being
// expanded. Internal to the widget library.
#include <cstdint>
#include <optional>
#include <vector>

#include "CImNav.h"
#include "CImNav8.h"
#include "CImage.h"
#include "CImage8.h"
#include "CPixel.h"
#include "CRLE.h"
#include "CRLE8.h"
#include "gCRect.h"

template <class TImage> struct SPictureTraits;

template <> struct SPictureTraits<CImage>
{
    using Value = CPixel;
    using Nav = CImNav;
    using RLE = CRLE;
    // What hit tests and effects read of a value: its coverage.
    static uint32_t Coverage(CPixel value) { return value.A(); }
};

template <> struct SPictureTraits<CImage8>
{
    using Value = unsigned char;
    using Nav = CImNav8;
    using RLE = CRLE8;
    static uint32_t Coverage(unsigned char value) { return value; }
};

template <class TImage> class CPictureRows
{
public:
    using Traits = SPictureTraits<TImage>;
    using Value = typename Traits::Value;

    // The picture's extent: that of its run-length form while compressed.
    static gCRect Bounds(TImage* image)
    {
        if (!image)
            return gCRect();
        if (image->IsCompressed() && image->GetRLE())
            return gCRect(0, 0, image->GetRLE()->m_nWidth, image->GetRLE()->m_nHeight);
        return gCRect(0, 0, image->GetWidth(), image->GetHeight());
    }

    // The value at a point: false outside the picture or when it cannot be
    // read.
    static bool ValueAt(TImage* image, int32_t x, int32_t y, Value& value)
    {
        if (!image || !Bounds(image).Contains(gCPoint(x, y)))
            return false;
        if (image->IsCompressed())
        {
            typename Traits::RLE* rle = image->GetRLE();
            rle->StartRLE(x, y);
            value = rle->ReadPixel();
            return true;
        }
        const gCRect one(x, y, x + 1, y + 1);
        typename Traits::Nav nav(image, &one);
        if (!nav.IsLocked() || nav.m_nWidth < 1 || nav.m_nHeight < 1)
            return false;
        value = nav.Row(0)[0];
        return true;
    }

    // Opens the rows of rect (picture coordinates) that lie inside the
    // picture.
    CPictureRows(TImage* image, const gCRect& rect) : m_rcArea(rect.Intersection(Bounds(image)))
    {
        if (!image)
            return;
        // Nothing of the rectangle lies inside: no rows, and nothing to open.
        if (m_rcArea.IsEmpty())
        {
            m_rcArea = gCRect();
            m_fNothing = true;
            return;
        }
        if (image->IsCompressed())
        {
            m_pRLE = image->GetRLE();
            m_aRow.resize(size_t(m_rcArea.Width()));
            return;
        }
        m_Nav.emplace(image, &m_rcArea);
        // A picture whose navigator sees less than the area (an origin of
        // its own) is drawn only where it was seen.
        if (m_Nav->IsLocked())
            m_rcArea = gCRect(m_rcArea.left, m_rcArea.top, m_rcArea.left + m_Nav->m_nWidth,
                              m_rcArea.top + m_Nav->m_nHeight);
    }

    // False when the picture is missing or its pixels cannot be locked.
    bool IsOpen() const { return m_fNothing || m_pRLE != nullptr || (m_Nav && m_Nav->IsLocked()); }
    // The part of the rectangle inside the picture.
    const gCRect& Area() const { return m_rcArea; }

    // Row y of the area (0 its top row), Area().Width() values.
    const Value* Row(int32_t y)
    {
        if (!m_pRLE)
            return m_Nav->Row(y);
        m_pRLE->StartRLE(m_rcArea.left, m_rcArea.top + y);
        m_pRLE->ReadPixels(m_aRow.data(), int64_t(m_aRow.size()));
        return m_aRow.data();
    }

private:
    gCRect m_rcArea;
    bool m_fNothing = false;
    typename Traits::RLE* m_pRLE = nullptr;
    std::optional<typename Traits::Nav> m_Nav;
    std::vector<Value> m_aRow;
};
