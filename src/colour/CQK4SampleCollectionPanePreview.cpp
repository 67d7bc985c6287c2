// The swatch-file pane's preview: the chosen file's colours as chips.
#include <memory>
#include <vector>

#include "CCoWidget.h"
#include "CQK3ScrollBar.h"
#include "CQK3SwatchInfo.h"
#include "CQK3SwatchManager.h"
#include "CQK4SampleCollectionPane.h"
#include "SwatchManagerSupport.h"
#include "gCArray.h"
#include "gCFRef.h"
#include "gCFile.h"

gCPoint CQK4SampleCollectionPane::CChipFlow::Place(long width, long height)
{
    const gCPoint place{int32_t(m_nX), int32_t(m_nY)};
    m_nLastHeight = height;
    ++m_nPlaced;
    m_nX += width + kChipGap;
    // The row ends before a chip would touch the right edge.
    if (m_nX + width + kChipGap >= m_nContentWidth)
    {
        m_nX = kChipGap;
        m_nY += height + kChipGap;
    }
    return place;
}

namespace
{
// The swatches read for the preview, gone with it.
struct SSwatchList
{
    gCArray<CQK3SwatchInfo*> m_aSwatches;
    ~SSwatchList()
    {
        for (long k = 0; k < m_aSwatches.GetSize(); ++k)
            delete m_aSwatches[k];
    }
};
} // namespace

long CQK4SampleCollectionPane::UpdateContentPreview(gCFRef* file, long redraw)
{
    if (m_pPreviewContent)
        (void)m_pPreviewContent->RemoveChildren(0);
    CQK3SwatchManager* manager = Manager();
    if (!file || !file->IsValid() || file->Reference().IsEmpty() || !m_pPreviewContent || !manager)
        return 0;
    SSwatchList list;
    {
        gCFile stream;
        if (long r = stream.Open(file, 1))
        {
            swatches::Report(r, kNotOpenedText);
            return 0;
        }
        const long r = manager->LoadSwatchesFromStream(-1, &stream, 1, &list.m_aSwatches);
        (void)stream.Close(); // read only
        if (r)
        {
            swatches::Report(r, kNotReadText);
            return 0;
        }
    }

    CChipFlow flow(long(m_pPreviewContent->Width()));
    for (long k = 0; k < list.m_aSwatches.GetSize(); ++k)
    {
        std::unique_ptr<CCoWidget> chip(CCoWidget::CreateFromRes(kChipID, nullptr, nullptr));
        if (!chip || m_pPreviewContent->AddChild(chip.get(), 0))
            continue;
        CCoWidget* added = chip.release(); // the content's now
        (void)added->SetClientColour(list.m_aSwatches[k]->m_pxColour, 0);
        (void)added->SetPosition(flow.Place(long(added->Width()), long(added->Height())), 0);
    }
    // An empty file leaves the content as tall as it was.
    if (flow.Placed() > 0)
        (void)m_pPreviewContent->SetHeight(flow.ContentHeight(), 0);
    if (m_pPreviewScrollBar)
        (void)m_pPreviewScrollBar->ContentSizeChanged(0);
    if (redraw && m_pRoot)
        (void)m_pRoot->InvalidateTotal(1);
    return 0;
}
