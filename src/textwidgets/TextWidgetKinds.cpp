/*
 * Registers CTxWidget, then CTxEdWidget, with CWidgetConstructor, each under its type ID with its
 * own message for a failed creation; if the first registration fails, the second is not tried.
 */
#include "TextWidgetKinds.h"

#include "CTxEdWidget.h"
#include "CTxWidget.h"
#include "CWidgetConstructor.h"

long textwidgets::RegisterWidgetKinds()
{
    if (long r = CWidgetConstructor::RegisterKind<CTxWidget>(CTxWidget::kTypeID,
                                                             u"Widget Constructor txwidget create failed."))
        return r;
    return CWidgetConstructor::RegisterKind<CTxEdWidget>(CTxEdWidget::kTypeID,
                                                         u"Widget Constructor txedwidget create failed.");
}
