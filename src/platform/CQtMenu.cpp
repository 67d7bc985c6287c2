#include "CQtMenu.h"

#include "CQtApplicationGlue.h"

namespace
{
constexpr const char* kTitle = "pigmoraTitle";
constexpr const char* kKeyText = "pigmoraKeyText";
} // namespace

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

void CQtMenu::SetTitle(QAction* action, const QString& title, const QString& keyText)
{
    if (!action)
        return;
    action->setProperty(kTitle, title);
    action->setProperty(kKeyText, keyText);
    // "&&" is Qt's literal '&'; text after a tab is drawn as the shortcut.
    QString text = LiteralText(title);
    if (!keyText.isEmpty())
        text += QLatin1Char('\t') + keyText;
    action->setText(text);
}

QString CQtMenu::TitleOf(const QAction* action)
{
    if (!action)
        return {};
    const QVariant title = action->property(kTitle);
    return title.isValid() ? title.toString() : action->text();
}

QString CQtMenu::KeyTextOf(const QAction* action)
{
    return action ? action->property(kKeyText).toString() : QString();
}

QString CQtMenu::LiteralText(const QString& title)
{
    return QString(title).replace(QLatin1Char('&'), QStringLiteral("&&"));
}
