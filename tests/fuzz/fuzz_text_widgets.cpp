// Text widget resources and clipboard text: the input read as the chunk
// stream of one block of each text widget kind (label, text over an image,
// single-line editor), with the input's own blocks after it for the lists
// and pictures it names; what loads is drawn and, for the editor, edited.
// Then the input offered as clipboard text and pasted into a plain and a
// numeric field with a selection and a maximum length.
#include <vector>

#include "CFontService.h"
#include "CHeadlessClipboardService.h"
#include "CHeadlessFontService.h"
#include "CImage.h"
#include "CTxEdWidget.h"
#include "CTxImWidget.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"
#include "FuzzSupport.h"
#include "TextWidgetKinds.h"

namespace
{

template <class TWidget> void Draw(TWidget* widget)
{
    CImage target(48, 24);
    (void)widget->SetVisibility(1, 0);
    (void)widget->RenderArea(gCRect(-3, -3, 60, 30), &target, 200);
}

void Edit(CTxEdWidget* field)
{
    (void)field->SelectText(0);
    (void)field->MovementKey(0xFFFFFF00u);
    (void)field->AddChar(u'7');
    (void)field->RemoveSingleChar(1);
    (void)field->InsertText(u"ab", 0);
    (void)field->EnsureCharVisible(1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzApp app;
    static CFuzzFile file;
    static CHeadlessFontService fonts;
    static CScopedService<CFontService> installFonts(&fonts);
    static CHeadlessClipboardService clipboard;
    static CScopedService<CClipboardService> installClipboard(&clipboard);
    static const long registered = CWidgetConstructor::RegisterWidgetKinds() | textwidgets::RegisterWidgetKinds();
    (void)registered; // a table that cannot grow only makes every build fail
    InstallSmallPictureCodec();
    app.m_Alerts.Clear();

    for (uint32_t type : {CTxWidget::kTypeID, CTxImWidget::kTypeID, CTxEdWidget::kTypeID})
    {
        const std::vector<uint8_t> block = FuzzWidgetBlock(type, data, size);
        if (file.Open(app.m_File, block.data(), block.size()))
            return 0;
        app.m_Index.ClearContents();
        if (type == CTxWidget::kTypeID)
        {
            if (CTxWidget* label = CTxWidget::CreateFromRes(gCString(u"Fuzz"), nullptr, nullptr))
            {
                Draw(label);
                (void)label->SetOrientation(1, 1, 0);
                Draw(label);
                delete label;
            }
        }
        else if (type == CTxImWidget::kTypeID)
        {
            if (CTxImWidget* over = CTxImWidget::CreateFromRes(gCString(u"Fuzz"), nullptr, nullptr))
            {
                Draw(over);
                delete over;
            }
        }
        else if (CTxEdWidget* field = CTxEdWidget::CreateFromRes(gCString(u"Fuzz"), nullptr, nullptr))
        {
            Edit(field);
            Draw(field);
            delete field;
        }
    }

    // As clipboard text, in both encodings the clipboard offers.
    clipboard.Clear();
    clipboard.Offer("text/plain;charset=utf-16", std::vector<uint8_t>(data, data + size));
    clipboard.Offer("text/plain", std::vector<uint8_t>(data, data + size));
    for (long numeric : {0L, 1L})
    {
        CTxEdWidget field;
        (void)field.SetSize(60, 20, 0);
        (void)field.SetText(gCString(u"12.5"), 1, 0);
        (void)field.SetNumeric(numeric, 1);
        field.m_nMaxLength = numeric ? 12 : -1;
        (void)field.SetCaretPos(1, 0, 0);
        (void)field.SetCaretPos(3, 1, 0);
        (void)field.DoPaste();
        Edit(&field);
    }
    app.m_Alerts.Clear();
    return 0;
}
