// Widget resources: the input read as a resource file whose blocks the
// widget loaders and the widget constructor look up by id and by name, and
// read as the chunk stream of one backdrop block, so that every chunk
// parser sees the bytes directly.
#include <vector>

#include "CBackdrop.h"
#include "CWidgetConstructor.h"
#include "FuzzSupport.h"

namespace
{
void Little(std::vector<uint8_t>& out, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(uint8_t(value >> (8 * k)));
}
} // namespace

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

    // As the chunks of a backdrop named "Fuzz", with the input's own blocks
    // after it for the children and cursors it names.
    std::vector<uint8_t> block;
    const char16_t name[] = u"Fuzz\r\n";
    Little(block, CBackdrop::kTypeID);
    Little(block, uint32_t(4 + 12 + 4 + size));
    Little(block, 1);
    for (char16_t unit : name)
        if (unit)
        {
            block.push_back(uint8_t(unit));
            block.push_back(uint8_t(unit >> 8));
        }
    Little(block, uint32_t(size));
    block.insert(block.end(), data, data + size);
    block.insert(block.end(), data, data + size);
    if (file.Open(app.m_File, block.data(), block.size()))
        return 0;
    delete CBackdrop::CreateFromRes(gCString(u"Fuzz"), nullptr, nullptr);
    app.m_Alerts.Clear();
    return 0;
}
