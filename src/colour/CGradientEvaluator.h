#pragma once
#include <array>
#include <vector>

#include "CGradientManager.h"

// A gradient made ready for many evaluations under one set of current
// colours: each point's colour resolved once and each segment's knots and
// curve coefficients worked out once, so that an evaluation only finds its
// segment and runs the curve. It gives the very bits CQKGradient::PointAt
// gives: every quantity is computed by the same float operations in the
// same order, the ones that depend on the points alone merely earlier.
//
// A copy of what the gradient and the colours were when it was made.
class CGradientEvaluator
{
public:
    CGradientEvaluator(const CGradientManager::CQKGradient& gradient, CGradientManager::CCurrentColours& colours);

    // The colour at a position (held to 0..1; `reversed` reads 1 - x).
    CGradientManager::SRGBA PointAt(float position, long reversed) const;

private:
    // One list of points carrying N channels (the alpha list 1, the colour
    // list 3) and the segments between neighbours.
    template <int N> struct STrack
    {
        using Values = std::array<float, N>;
        // One half of a segment: its start value, the rise to its end, and
        // the curve's coefficients, per channel.
        struct SHalf
        {
            Values m_Start{}, m_Rise{}, m_K0{}, m_K1{}, m_K2{}, m_K3{};
        };
        struct SSegment
        {
            float m_rStart = 0.0f, m_rWidth = 1.0f, m_rMidpoint = 0.5f, m_rRest = 0.5f;
            SHalf m_First, m_Second;
        };
        std::vector<float> m_aPositions;
        std::vector<Values> m_aValues;
        // Segment i runs from point i to point i + 1.
        std::vector<SSegment> m_aSegments;

        // The knots of the points' values, as the gradient bends them.
        void Build(const std::vector<float>& positions, const std::vector<float>& midpoints,
                   const std::vector<Values>& values);
        static SSegment MakeSegment(float d, float m, float h, const Values& pm, const Values& c, const Values& t,
                                    const Values& nm);
        Values At(float u, float g) const;
        static Values Run(const SSegment& segment, float u, float g);
    };

    float m_rSmoothness = 0.0f;
    bool m_fAlphas = false;
    // Without colour points the gradient runs from the main to the
    // secondary colour over the whole range, ends included.
    bool m_fTwoColours = false;
    STrack<1> m_Alpha;
    STrack<3> m_Colour;
    STrack<3>::SSegment m_TwoColours;
};
