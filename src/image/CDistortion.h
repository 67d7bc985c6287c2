#pragma once
#include "CMatrix2x2.h"
#include "gCRPoint.h"
#include "gCRRect.h"

// Maps between an axis-aligned rectangle and a four-cornered shape (a quad):
// CPerspective keeps straight lines straight, CBilinear keeps the edges
// straight and bends the inner lines. Both take the quad's corners in the
// order top-left, top-right, bottom-right, bottom-left (the images of the
// rectangle's corners) and are immutable once made, so several threads may
// use one at once.
class CDistortion
{
public:
    class CDistortionBase
    {
    public:
        virtual ~CDistortionBase() = default;
        // A point of the quad's space into the rectangle, or the point
        // (1e20, 1e20) when it lies outside the quad (bounds included
        // inside) or the quad is degenerate.
        virtual gCRPoint Transform(const gCRPoint& point) const = 0;
        // A point of the rectangle into the quad's space, without a range
        // test.
        virtual gCRPoint Reverse(const gCRPoint& point) const = 0;
    };

    // The mark Transform answers for a point outside the quad.
    static constexpr float kOutside = 1e20f;

    // The projective map.
    class CPerspective : public CDistortionBase
    {
    public:
        CPerspective(const gCRPoint* corners, const gCRRect& rect);
        gCRPoint Transform(const gCRPoint& point) const override;
        // (1e20, 1e20) for a degenerate quad or a rectangle without area.
        gCRPoint Reverse(const gCRPoint& point) const override;

    private:
        float m_rWidth, m_rHeight, m_rLeft, m_rTop;
        float m_rOriginX, m_rOriginY;
        float m_rG, m_rH;
        float m_rG1, m_rH1;
        CMatrix2x2 m_Inverse;
        float m_rR0, m_rR1, m_rR2, m_rR3;
        CMatrix2x2 m_Frame;
        // Three corners on a line, or coefficients that are no numbers: the
        // quad maps nothing.
        bool m_fDegenerate = false;
    };

    // The bilinear map.
    class CBilinear : public CDistortionBase
    {
    public:
        CBilinear(const gCRPoint* corners, const gCRRect& rect);
        gCRPoint Transform(const gCRPoint& point) const override;
        // (1e20, 1e20) for a rectangle without area.
        gCRPoint Reverse(const gCRPoint& point) const override;

    private:
        gCRPoint m_E1, m_E2, m_E3;
        double m_rA, m_rB, m_rC;
        float m_rWidth, m_rHeight, m_rLeft, m_rTop;
        gCRPoint m_P[4];
        bool m_fDegenerate = false;
    };
};
