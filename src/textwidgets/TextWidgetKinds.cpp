#include "TextWidgetKinds.h"

#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"

namespace
{
template <class TWidget> CWidget* ByName(const gCString& name, gCFile* file, gCResourceIndex* index)
{
    return TWidget::CreateFromRes(name, file, index);
}
template <class TWidget> CWidget* ByID(int32_t id, gCFile* file, gCResourceIndex* index)
{
    return TWidget::CreateFromRes(id, file, index);
}
} // namespace

long textwidgets::RegisterWidgetKinds()
{
    if (long r = CWidgetConstructor::Register(CTxWidget::kTypeID, &ByName<CTxWidget>, &ByID<CTxWidget>,
                                              u"Widget Constructor txwidget create failed."))
        return r;
    return CWidgetConstructor::Register(CTxEdWidget::kTypeID, &ByName<CTxEdWidget>, &ByID<CTxEdWidget>,
                                        u"Widget Constructor txedwidget create failed.");
}
