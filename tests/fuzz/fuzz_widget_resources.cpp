// Widget resources: the input read as a resource file whose blocks the
// widget loaders and the widget constructor look up by id and by name, and
// read as the chunk stream of one block of each kind with chunks of its own
// (backdrop, colour, frame, image, mask, rounded rectangle, shadow), so that
// every chunk parser sees the bytes directly. Effect chunks reach the
// effect constructor and its payload readers; what loads is drawn with its
// effects, hit-tested and asked for its alpha.
#include <vector>

#include "CBackdrop.h"
#include "CCoWidget.h"
#include "CFrameWidget.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CMaskWidget.h"
#include "CRoRectWidget.h"
#include "CShadWidget.h"
#include "CWidgetConstructor.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile file;
    static const long registered = CWidgetConstructor::RegisterWidgetKinds();
    (void)registered; // a table that cannot grow only makes every build fail
    InstallSmallPictureCodec();
    app.m_Alerts.Clear();

    // As a resource file.
    if (file.Open(app.m_File, data, size))
        return 0;
    app.m_Index.ClearContents();
    (void)app.m_Index.SetupIndex(&app.m_File);
    for (long k = 0; k < app.m_Index.GetEntryCount() && k < 4; ++k)
    {
        const gCResourceIndex::SResEntry* entry = app.m_Index.GetEntry(k);
        delete CWidget::CreateFromRes(entry->m_nID, nullptr, nullptr);
        delete CBackdrop::CreateFromRes(entry->m_csName, nullptr, nullptr);
        delete CWidgetConstructor::ConstructFromName(entry->m_csName, nullptr);
    }
    // Without the index the loaders scan the file.
    app.m_Index.ClearContents();
    delete CBackdrop::CreateFromRes(1, nullptr, nullptr);
    delete CWidget::CreateFromRes(gCString(u"Child"), nullptr, nullptr);

    // As the chunks of a block named "Fuzz" of each kind, with the input's
    // own blocks after it for the children, pictures and cursors it names.
    for (uint32_t type : {CBackdrop::kTypeID, CCoWidget::kTypeID, CFrameWidget::kTypeID, CImWidget::kTypeID,
                          CMaskWidget::kTypeID, CRoRectWidget::kTypeID, CShadWidget::kTypeID})
    {
        const std::vector<uint8_t> block = FuzzWidgetBlock(type, data, size);
        if (file.Open(app.m_File, block.data(), block.size()))
            return 0;
        CWidget* widget = CWidgetConstructor::Construct(gCString(u"Fuzz"), type, nullptr, nullptr);
        if (widget && type != CBackdrop::kTypeID)
        {
            CImage target(24, 24);
            CImage8 alpha(24, 24);
            (void)widget->SetOpaqueThreshold(1);
            (void)widget->RenderEffectsU(gCRect(-3, -3, 30, 30), &target, 200);
            (void)widget->RenderArea(gCRect(-3, -3, 30, 30), &target, 200);
            (void)widget->RenderEffectsB(gCRect(-3, -3, 30, 30), &target, 200);
            (void)widget->RenderEffectsO(gCRect(-3, -3, 30, 30), &target, 200);
            (void)widget->GetAlpha(&alpha);
            gCPoint inside(1, 1);
            (void)widget->OpaquePixelArea(inside);
        }
        delete widget;
    }
    app.m_Alerts.Clear();
    return 0;
}
