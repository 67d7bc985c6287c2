#pragma once
// What the menu bar, the tool picker and the about pane share: texts from
// the application's string table, binding a control to a widget, the dull
// panel colour test, the grip's drag of a floating window and its pane
// menu, and the locale-independent reading of typed numbers.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>

#include "CAppBase.h"
#include "CColourSpace.h"
#include "CPixel.h"
#include "CQK2Control.h"
#include "CQK3MenuInfo.h"
#include "CQK3MenuManagerFace.h"
#include "CQK3Pane.h"
#include "CQK3UIManagerFace.h"
#include "gCArray.h"
#include "gCString.h"
#include "gCStringTable.h"

namespace podpane
{
// Below this saturation (or lightness) a panel colour counts as dull.
inline constexpr float kDullLimit = 0.2f;

// The record of a tool setting the backbone sets: {setting id, value}.
struct SToolSetting
{
    uint32_t m_nID;
    float m_rValue;
};

inline gCString AppString(uint32_t id, long field = 0)
{
    gCStringTable* table = CAppBase::m_pApp ? CAppBase::m_pApp->GetStringTable() : nullptr;
    return table ? table->GetString(id, field) : gCString();
}

inline bool StartsWith(const gCString& text, const char16_t* prefix)
{
    const gCString start(prefix);
    return text.GetLength() >= start.GetLength() && text.GetLeft(start.GetLength()) == start;
}

// Binds the control and keeps it: true when it was bound; a control that
// cannot be bound or kept is deleted.
inline bool Bind(gCArray<CQK2Control*>& controls, CQK2Control* control, CWidget* widget, gCCmdTarget* target,
                 int64_t creator, long id)
{
    if (control->SetupRoot(widget, target, creator, id) || controls.Add(control))
    {
        delete control;
        return false;
    }
    return true;
}

inline void HueLightSaturation(CPixel colour, float& lightness, float& saturation)
{
    float hue = 0.0f;
    CColourSpace::RGBtoHLS(float(colour.R()) / 255.0f, float(colour.G()) / 255.0f, float(colour.B()) / 255.0f,
                           hue, lightness, saturation);
}

inline float Saturation(CPixel colour)
{
    float lightness = 0.0f, saturation = 0.0f;
    HueLightSaturation(colour, lightness, saturation);
    return saturation;
}

// A pane floating in its own window follows the grip as its platter would:
// true when it did.
inline bool DragFloatingWindow(CQK3Pane* pane)
{
    if (!pane->PaletteWindow() || !CAppBase::m_pApp || !pane->Platter())
        return false;
    gCPoint at = CAppBase::m_pApp->CursorLoc();
    CWidget* handled = nullptr;
    CWidget* platter = pane->Platter();
    platter->DesktopToLocal(at);
    (void)CQK3Pane::PlatterClick(pane, platter, handled, at);
    return true;
}

// The pods' pane menu at the grip, with what does not apply disabled.
inline long ShowPaneMenu(CQK3Pane* pane, CWidget* anchor)
{
    CQK3UIManagerFace* ui = CAppBase::m_pApp ? CAppBase::m_pApp->m_pUIManager : nullptr;
    CQK3MenuManagerFace* menus = ui ? ui->m_pMenuManager : nullptr;
    if (!menus)
        return 0;
    CQK3MenuInfo info;
    info.m_nTextListID = CQK3Pane::kPodTitleMenuID;
    info.m_nMenuID = CQK3Pane::kTitleMenuID;
    info.m_pAnchor = anchor;
    info.m_nPlacement = 6;
    CXFormWidget* xform = pane->Root();
    if (xform && xform->Scale() == pane->m_rDefaultScale && xform->Rotation() == pane->m_rDefaultRotation)
        info.m_aDisabled.push_back(CQK3Pane::kItemReset);
    if (pane->PaletteWindow())
        info.m_aDisabled.push_back(CQK3Pane::kItemUndock);
    else
    {
        info.m_aDisabled.push_back(CQK3Pane::kItemDock);
        info.m_aDisabled.push_back(CQK3Pane::kItemTilt);
    }
    return menus->DoPopupMenu(&info, pane);
}

// The text as 8-bit characters, or false when it holds any other.
inline bool Narrow(const gCString& text, std::string& out)
{
    out.clear();
    for (long k = 0; k < text.GetLength(); ++k)
    {
        const char16_t u = text[k];
        if (u > 0x7F)
            return false;
        out.push_back(char(u));
    }
    return true;
}

// An optional minus sign and decimal digits, nothing else: true with the
// value (held to the 32-bit range).
inline bool ParseWholeNumber(const gCString& text, long& value)
{
    std::string s;
    if (!Narrow(text, s) || s.empty() || s == "-")
        return false;
    for (size_t k = 0; k < s.size(); ++k)
        if (!(s[k] >= '0' && s[k] <= '9') && !(k == 0 && s[k] == '-'))
            return false;
    int64_t v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec == std::errc::result_out_of_range)
        v = s[0] == '-' ? INT32_MIN : INT32_MAX;
    else if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return false;
    value = long(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
    return true;
}

// A decimal number (sign, digits, one point), read the same whatever the
// user's locale: true with the value.
inline bool ParseDecimal(const gCString& text, double& value)
{
    std::string s;
    if (!Narrow(text, s) || s.empty())
        return false;
    bool digit = false, point = false;
    for (size_t k = 0; k < s.size(); ++k)
    {
        const char c = s[k];
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else if (!(k == 0 && c == '-'))
            return false;
    }
    if (!digit)
        return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
} // namespace podpane
