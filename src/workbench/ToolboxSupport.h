#pragma once
#include <cstdint>
#include <memory>

#include "CAppBase.h"
#include "CImWidget.h"
#include "CImage.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CTextList.h"
#include "gCErrors.h"
#include "gCString.h"
#include "gCStringTable.h"

// What the toolbox and its objects share: addresses carried in values, the
// application's texts and the UI manager.
namespace toolbox
{
inline int64_t At(const void* p)
{
    return static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
}

// A text of the application's string table (field 0 unless given); empty
// when there is none or it begins "%%".
inline gCString TableText(uint32_t id, long field = 0)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
        {
            gCString text = table->GetString(id, field);
            if (!(text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%'))
                return text;
        }
    return gCString();
}

inline void Report(long code, uint32_t text)
{
    ReportError(code, TableText(text));
}

// The preview's own picture to draw an object's picture into. A pooled
// picture is shared with every widget that shows it, so the preview is given
// a picture of its own of its size first, as it is when it has none; null
// when that cannot be made.
inline CImage* OwnPicture(CImWidget* preview)
{
    CImage* picture = preview ? preview->Image() : nullptr;
    if (!preview || (picture && !picture->IsPoolOwned()))
        return picture;
    std::unique_ptr<CImage> own(new CImage(int32_t(preview->Width()), int32_t(preview->Height())));
    if (!own || !own->HasPixels() || preview->SetImage(own.get(), 0, 0))
        return nullptr;
    // The widget owns it now (a widget that stretches what it is given
    // keeps a copy and has deleted it).
    (void)own.release();
    return preview->Image();
}

inline CQK3UIManagerFace* UI()
{
    return CQK3UIManagerFace::Current();
}
// Appends every item (text and id) of the menu list to the menu: 0, or the
// code of an item that cannot be added. Nothing without the list, or when
// it is the menu itself.
inline long AppendMenuList(CTextList* menu, long listID)
{
    CQK3UIManagerFace* ui = UI();
    CQK3MenuManagerFace* menus = menu && ui ? ui->m_pMenuManager : nullptr;
    CTextList* entries = menus ? menus->MenuList(listID) : nullptr;
    if (!entries || entries == menu)
        return 0;
    const long count = entries->GetCount();
    for (long k = 0; k < count; ++k)
        if (const long r = menu->Add(entries->GetTextByIndex(k), entries->ID(k)))
            return r;
    return 0;
}
} // namespace toolbox
