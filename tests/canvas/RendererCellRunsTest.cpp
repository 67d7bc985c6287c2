// The joint runs of relief and colour against the portable runs they stand
// for: every bump mode, runs of every length a row gives (a whole tile's, a
// row's short last one, fewer than eight), with a run to come of any length
// asked into the cache meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "CLayerBlend.h"
#include "CPaintCell.h"
#include "RendererCellRuns.h"
#include "RendererShading.h"

namespace
{
using JointRun = RendererCellRuns::BumpCellRunProc;

struct SForm
{
    const char* m_pWhat;
    CLayerBlend::BumpBlendProc m_pBump;
    void (*m_pPortable)(uint32_t*, const CPaintCell*, int32_t, uint32_t);
    JointRun m_pEight, m_pSixteen;
};

template <long (*kBump)(long, long, long)> SForm Form(const char* what)
{
    return SForm{what, kBump, &RendererCellRuns::BumpRunAll<kBump>, &RendererCellRuns::BumpCellRunAvx2<kBump>,
                 &RendererCellRuns::BumpCellRunWide<kBump>};
}

TEST(RendererCellRunsTest, JointRunsGiveThePortableRunsHeightsGlossAndTops)
{
    if (!RendererShading::HaveAvx2())
        GTEST_SKIP() << "no AVX2";
    const SForm forms[] = {Form<&CLayerBlend::BumpBlendReplace>("replace"), Form<&CLayerBlend::BumpBlendAdd>("add"),
                           Form<&CLayerBlend::BumpBlendMax>("max")};
    // Run and run to come: a run whose last cells go singly followed by a
    // longer one is where the singles were once skipped.
    const int32_t runs[][2] = {{128, 128}, {128, 0}, {44, 44}, {12, 128}, {5, 128}, {20, 7}, {44, 0}, {3, 0}};
    std::mt19937 random(2024);
    std::vector<CPaintCell> cells(128), ahead(128);
    for (CPaintCell& cell : ahead)
        cell.m_pxColour = CPixel(uint32_t(random()));
    // A layer's opacity in 256ths: a part, the whole (the step of gloss and
    // metal toward an opaque cell then reaches the whole 256) and a little.
    const uint32_t opacities[] = {153, 256, 3};
    for (const SForm& form : forms)
        for (const auto& [n, aheadN] : runs)
            for (const uint32_t o : opacities)
            {
                std::vector<uint32_t> heights(static_cast<size_t>(n)), gloss(static_cast<size_t>(n));
                for (int32_t j = 0; j < n; ++j)
                {
                    const uint32_t r = uint32_t(random());
                    CPaintCell& cell = cells[size_t(j)];
                    cell.m_pxColour = CPixel(j % 5 == 0 ? r & 0xFFFFFFu : j % 5 == 1 ? r | 0xFF000000u : r);
                    cell.m_nHeight = uint16_t(random());
                    cell.m_nShine = uint8_t(random());
                    cell.m_nMetal = uint8_t(random());
                    heights[size_t(j)] = uint32_t(random()) >> (j % 3 * 4);
                    gloss[size_t(j)] = (uint32_t(random()) % 255) << 16 | uint32_t(random()) % 255;
                }
                std::vector<uint32_t> wantHeights = heights, wantGloss = gloss;
                std::vector<CPixel> wantTops(static_cast<size_t>(n));
                form.m_pPortable(wantHeights.data(), cells.data(), n, o);
                const bool wantAny =
                    RendererCellRuns::CellRun(cells.data(), 0, n, o, wantGloss.data(), wantTops.data());
                std::vector<std::pair<const char*, JointRun>> lanes = {{"8 lanes", form.m_pEight}};
                if (RendererShading::HaveWide())
                    lanes.emplace_back("16 lanes", form.m_pSixteen);
                for (const auto& [what, run] : lanes)
                {
                    std::vector<uint32_t> gotHeights = heights, gotGloss = gloss;
                    std::vector<CPixel> gotTops(static_cast<size_t>(n));
                    const bool any = run(gotHeights.data(), cells.data(), n, o, gotGloss.data(), gotTops.data(),
                                         aheadN ? ahead.data() : nullptr, aheadN);
                    const std::string where = std::string(form.m_pWhat) + ", " + what + ", " + std::to_string(n) +
                                              " cells, " + std::to_string(aheadN) + " to come, opacity " +
                                              std::to_string(o);
                    EXPECT_EQ(any, wantAny) << where;
                    for (int32_t j = 0; j < n; ++j)
                    {
                        ASSERT_EQ(gotHeights[size_t(j)], wantHeights[size_t(j)]) << where << ", height " << j;
                        ASSERT_EQ(gotGloss[size_t(j)], wantGloss[size_t(j)]) << where << ", gloss " << j;
                        ASSERT_EQ(gotTops[size_t(j)].Value(), wantTops[size_t(j)].Value()) << where << ", top " << j;
                    }
                }
            }
}
} // namespace
