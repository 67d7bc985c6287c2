/*
 * Writes the number of reference panels into the pod's label. LocalPodSetup passes -1 to
 * UpdateRefCount, which then asks the reference manager for the count, or takes 0 without one, and
 * CountText joins number and noun.
 */
#include "CQK3RefsPod.h"

#include <string>

#include "CAppBase.h"
#include "CQK3ReferenceManagerFace.h"
#include "CQK3UIManagerFace.h"
#include "CTxWidget.h"
#include "gCStringTable.h"

namespace
{
bool NoText(const gCString& text)
{
    return text.GetLeft(2) == gCString(u"%%");
}
} // namespace

long CQK3RefsPod::LocalPodSetup(int64_t)
{
    return UpdateRefCount(-1, 0);
}

gCString CQK3RefsPod::CountText(long count, const gCString& singular, const gCString& plural)
{
    // Zero or less gives the plural alone. A count of 3 gives the number, a space and the plural,
    // or just "3" when the noun begins with "%%".
    if (count < 1)
        return plural;
    gCString text(std::to_string(count).c_str());
    const gCString& noun = count == 1 ? singular : plural;
    if (!NoText(noun))
    {
        text += u" ";
        text += noun;
    }
    return text;
}

long CQK3RefsPod::UpdateRefCount(long count, long redraw)
{
    auto* label = m_pRoot ? dynamic_cast<CTxWidget*>(m_pRoot->FindByID(uint32_t(kLabelID))) : nullptr;
    if (!label)
        return 0;
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    const gCString singular = table ? table->GetString(kNounText, 0) : gCString();
    const gCString plural = table ? table->GetString(kNounText, 1) : gCString();
    if (count == -1)
    {
        CQK3UIManagerFace* ui = UIManager();
        CQK3ReferenceManagerFace* manager = ui ? ui->ReferenceManager() : nullptr;
        count = manager ? manager->ReferenceCount() : 0;
    }
    // The label is made visible once there is a panel; a count of 0 does not hide it again.
    if (count >= 1)
        (void)label->SetVisibility(1, 0);
    (void)label->SetText(CountText(count, singular, plural), 1, redraw);
    return 0;
}
