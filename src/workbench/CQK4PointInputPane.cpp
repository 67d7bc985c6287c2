/*
 * Runs one showing of a small input pane around a single measure control. PrepareForShow takes an
 * address to a setup record, copies its keyed values, sets the title and builds a fresh measure in
 * place of the last one. The getters then look that measure up among the pane's controls instead
 * of keeping a pointer, so they answer with fallback values while there is none. On OK the pane
 * passes its face and the pixel value's address to its target.
 */
#include "CQK4PointInputPane.h"

#include "CAppBase.h"
#include "CQK3UIManagerFace.h"
#include "CQK4PointInputSetup.h"
#include "CQK4XYMeasure.h"
#include "MessageIds.h"
#include "gCStringTable.h"

CQK4PointInputPane::CQK4PointInputPane()
{
    // The frame is built first; the contents then name the pane.
    m_nContentsResource = kPanelID;
    m_fModal = 1;
}

CQK4PointInputPane::~CQK4PointInputPane() = default;

CQK4XYMeasure* CQK4PointInputPane::Measure() const
{
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k]->ID() == kMeasureID)
            return dynamic_cast<CQK4XYMeasure*>(m_aControls[k]);
    return nullptr;
}

void CQK4PointInputPane::DropMeasure()
{
    // Walks from the end, because RemoveAt moves the later controls down by one.
    for (long k = m_aControls.GetSize() - 1; k >= 0; --k)
    {
        CQK2Control* control = m_aControls[k];
        if (control->ID() != kMeasureID)
            continue;
        // The root is read first, since the control is gone by the time its widget leaves the
        // parent.
        CWidget* tree = control->Root();
        m_aControls.RemoveAt(k, 1);
        delete control;
        if (tree && tree->Parent())
            (void)tree->Parent()->RemoveChild(tree, 0);
    }
}

long CQK4PointInputPane::PrepareForShow(long, long, int64_t value)
{
    const auto* setup = reinterpret_cast<const CQK4PointInputSetup*>(intptr_t(value));
    if (!setup)
        return 6;
    if (m_fShown)
        return 2;
    m_aCustomData.RemoveAll();
    for (long k = 0; k < setup->m_aCustomData.GetSize(); ++k)
        (void)m_aCustomData.Add(setup->m_aCustomData[k]);

    CAppBase* app = CAppBase::m_pApp;
    if (setup->m_nTitleID != -1)
    {
        gCStringTable* table = app ? app->GetStringTable() : nullptr;
        const gCString title =
            table ? table->GetString(uint32_t(setup->m_nTitleID), 0) : gCString();
        // A table text that begins with a percent sign is not used, so the pane keeps the title it
        // had.
        if (title.IsEmpty() || title[0] != u'%')
            (void)SetTitle(title, 0);
    }
    else if (!setup->m_csTitle.IsEmpty())
        (void)SetTitle(setup->m_csTitle, 0);

    DropMeasure();
    if (!m_pContents || !app)
        return 24;
    CWidget* tree =
        CWidget::CreateFromRes(kMeasureID, app->GetResourceFile(), app->GetResourceIndex());
    if (!tree)
        return 24;
    (void)tree->SetPosition(0, kMeasureTop, 0);
    if (m_pContents->AddChild(tree, 0))
    {
        delete tree;
        return 24;
    }
    auto* measure = new CQK4XYMeasure;
    // Without a measure setup in the record, the default-constructed one is used. It lives on the
    // stack, so its address holds only until PrepareForShow returns.
    CQK4XYMeasureSetup copy;
    if (setup->m_pMeasureSetup)
        copy = *setup->m_pMeasureSetup;
    // Add runs only after SetupRoot has returned 0. A failure of either deletes the measure and
    // takes its widget out again.
    if (measure->SetupRoot(tree, this, int64_t(reinterpret_cast<intptr_t>(&copy)), kMeasureID) ||
        m_aControls.Add(measure))
    {
        delete measure;
        (void)m_pContents->RemoveChild(tree, 0);
        return 24;
    }
    (void)m_pContents->SetSize(m_pContents->Width(), kMeasureTop + tree->Height(), 0);
    (void)SizeAroundContents(0);
    CQK3UIManagerFace* ui = UIManager();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    (void)SetUIData(msgPlaySound, this, 2);
    return 0;
}

long CQK4PointInputPane::DoPostShowOperations()
{
    if (CQK4XYMeasure* measure = Measure())
        (void)measure->SetInitialFocus();
    return 0;
}

long CQK4PointInputPane::DoPostHideOperations(int64_t code)
{
    CQK4XYMeasure* measure = Measure();
    // Closing with another code, without a measure or without a target tells the opener nothing.
    if (code != kOKID || !measure || !m_pTarget)
        return 0;
    // The opener reads the answer through the face, whatever library it
    // lives in.
    return m_pTarget->ProcessData(msgPointInput, static_cast<const CQK4PointInputFace*>(this),
                                  int64_t(reinterpret_cast<intptr_t>(&measure->m_ptPixels)), 1);
}

float CQK4PointInputPane::DPI() const
{
    const CQK4XYMeasure* measure = Measure();
    return measure ? measure->m_rDPI : -1.0f;
}

gCPoint CQK4PointInputPane::Point() const
{
    const CQK4XYMeasure* measure = Measure();
    return measure ? measure->m_ptPixels : gCPoint(0, 0);
}

long CQK4PointInputPane::SizeUnits() const
{
    const CQK4XYMeasure* measure = Measure();
    return measure ? measure->CurrentSizeUnits() : -1;
}
