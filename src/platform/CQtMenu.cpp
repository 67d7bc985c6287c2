/*
 * Keeps each item's title, key text and tag on its QAction, so that the text Qt draws is composed
 * from them and the originals can be read back unchanged. A new menu registers with the
 * application glue if there is one. While the test log is on, showing a menu writes one block with
 * its id, a count and the items on display, and hiding it writes a closing line.
 */
#include "CQtMenu.h"

#include "CQtApplicationGlue.h"
#include "CTestLog.h"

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
    // The title "Cut & Paste" with the key "Ctrl+X" is drawn from "Cut && Paste", a tab and
    // "Ctrl+X"; the properties hold both parts unescaped.
    if (!keyText.isEmpty())
        text += QLatin1Char('\t') + keyText;
    action->setText(text);
}

QString CQtMenu::TitleOf(const QAction* action)
{
    if (!action)
        return {};
    const QVariant title = action->property(kTitle);
    // Invalid means the property was never set; an empty title that was set is still valid and
    // comes back empty.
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

void CQtMenu::showEvent(QShowEvent* event)
{
    QMenu::showEvent(event);
    if (!CTestLog::IsOn())
        return;
    QString items;
    long shown = 0;
    for (QAction* action : actions())
    {
        const QRect r = actionGeometry(action);
        // Skipped items are not counted either, so the heading's number matches the menuitem lines
        // that follow it.
        if (action->isSeparator() || !action->isVisible() || r.isEmpty())
            continue;
        const QPoint at = mapToGlobal(r.topLeft());
        ++shown;
        items += QStringLiteral("\nmenuitem %1 %2 %3 %4 %5 %6 %7")
                     .arg(at.x())
                     .arg(at.y())
                     .arg(r.width())
                     .arg(r.height())
                     .arg(action->isEnabled() ? 1 : 0)
                     .arg(action->isChecked() ? 1 : 0)
                     .arg(TitleOf(action));
        if (const QString key = KeyTextOf(action); !key.isEmpty())
            items += QStringLiteral("\nmenukey ") + key;
    }
    CTestLog::Line((QStringLiteral("menu %1 %2").arg(m_nMenuID).arg(shown) + items).toUtf8().constData());
}

void CQtMenu::hideEvent(QHideEvent* event)
{
    QMenu::hideEvent(event);
    if (CTestLog::IsOn())
        CTestLog::Line(QStringLiteral("menuclosed %1").arg(m_nMenuID).toUtf8().constData());
}
