#include "CQtMenu.h"

#include "CQtApplicationGlue.h"

CQtMenu::CQtMenu(const QString& title, gCCmdTarget* handler, uint32_t menuID, QWidget* parent)
    : QMenu(title, parent), m_pHandler(handler), m_nMenuID(menuID)
{
    if (CQtApplicationGlue* glue = CQtApplicationGlue::Current())
        glue->AttachMenu(this);
}

CQtMenu::~CQtMenu() = default;

uint32_t CQtMenu::TagOf(const QAction* action)
{
    return action ? action->data().toUInt() : 0;
}

void CQtMenu::SetTag(QAction* action, uint32_t tag)
{
    if (action)
        action->setData(QVariant(uint(tag)));
}
