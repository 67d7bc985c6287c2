/*
 * Runs the pane that waits for a version and news check and then shows its outcome. LocalSetup
 * must come first, since it binds the buttons and finds the list, view and scroll bar used later.
 * PrepareForShow picks the page from the bundle it is given; without one, DoPostShowOperations
 * starts the check and the result arrives through ProcessLocalData. SetUIState then fills the
 * version line and the news list. Clicks end in HandleButton, which finds an item's link and
 * command in the user data that HandleNewsData stored on the item's widget.
 */
#include "CQK3News.h"

#include <algorithm>
#include <memory>

#include "CCoWidget.h"
#include "CQK2Button.h"
#include "CQK3NewsBundle.h"
#include "CQK3PushButton.h"
#include "CQK3ScrollBar.h"
#include "CQK3ScrollBarConstruction.h"
#include "CQK3UIManager.h"
#include "CQK3UIManagerFace.h"
#include "CTimer.h"
#include "CTxWidget.h"
#include "CXFormWidget.h"
#include "MessageIds.h"
#include "PodPaneSupport.h"
#include "UpdateMessageIds.h"
#include "gCAppUtils.h"
#include "gCErrors.h"
#include "gCFileIO.h"

namespace
{
// A text of the string table; one beginning "%%" counts as none.
gCString NewsString(uint32_t id, long field = 0)
{
    gCString text = podpane::AppString(id, field);
    if (text.GetLength() >= 2 && text[0] == u'%' && text[1] == u'%')
        return gCString();
    return text;
}

const gCString& NewsBlanks()
{
    static const gCString blanks(u" \t\n\r");
    return blanks;
}

// The pieces of the text between the separators, empty ones included.
void NewsSplit(const gCString& text, char16_t separator, gCArray<gCString>& pieces)
{
    // The loop runs one step past the last character so that the final piece is added too. "a__b"
    // split at '_' gives "a", "" and "b"; an empty text gives one empty piece.
    long start = 0;
    for (long k = 0; k <= text.GetLength(); ++k)
        if (k == text.GetLength() || text[k] == separator)
        {
            (void)pieces.Add(text.GetMid(start, k - start));
            start = k + 1;
        }
}

// A whole decimal number, an optional '-' before its digits; false for
// anything else.
bool NewsNumber(const gCString& text, long& value)
{
    const gCString t = text.GetTrim(NewsBlanks());
    long k = 0;
    const bool negative = t.GetLength() > 0 && t[0] == u'-';
    if (negative)
        k = 1;
    // Refuses an empty text, a lone '-' and more than 12 digits. On every refusal the caller's
    // value stays as it was, because it is written only after the last digit has passed.
    if (k >= t.GetLength() || t.GetLength() - k > 12)
        return false;
    long v = 0;
    for (; k < t.GetLength(); ++k)
    {
        if (t[k] < u'0' || t[k] > u'9')
            return false;
        v = v * 10 + long(t[k] - u'0');
    }
    value = negative ? -v : v;
    return true;
}

gCString NewsUpper(gCString text)
{
    text.ToUpper();
    return text;
}

// The command ids a news item may run: panels that only show something.
constexpr uint32_t kNewsAllowedCommands[] = {
    0xB2DFA0C1, // "Show Pigmora News"
    0xB2DFA147, // "Installed Packages…"
};
} // namespace

CQK3News::CQK3News()
{
    m_nPanelID = kPanelID;
    m_nTitleID = int32_t(kPanelID);
    m_fModal = 1;
    m_fTitleMenu = 0;
    m_fDestroyOnHide = 1;
}

CQK3News::~CQK3News()
{
    // The controls belong to the pane and are deleted here. The widgets in m_aItemWidgets are not:
    // they were handed to the news list as children, and the array only points at them.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        delete m_aControls[k];
    m_aControls.RemoveAll();
    for (long k = 0; k < m_aItemControls.GetSize(); ++k)
        delete m_aItemControls[k];
    m_aItemControls.RemoveAll();
    delete m_pScrollBar;
    m_pScrollBar = nullptr;
}

CWidget* CQK3News::Find(int32_t id) const
{
    return m_pRoot ? m_pRoot->FindByID(uint32_t(id)) : nullptr;
}

bool CQK3News::IsNewsCommand(uint32_t id)
{
    // An id has to lie in the range and also be on the list above. 0 fails the range, so hiding
    // the pane with the value 0 runs nothing.
    if (id < kFirstCommand || id > kLastCommand)
        return false;
    for (uint32_t allowed : kNewsAllowedCommands)
        if (allowed == id)
            return true;
    return false;
}

bool CQK3News::IsWebAddress(const gCString& address)
{
    // Comparing an upper-case copy makes the scheme's case irrelevant. The length test is strict,
    // so a scheme with nothing after it is refused.
    const gCString upper = NewsUpper(address.GetTrim(NewsBlanks()));
    const auto starts = [&](const char16_t* scheme) {
        const gCString s(scheme);
        return upper.GetLength() > s.GetLength() && upper.GetLeft(s.GetLength()) == s;
    };
    return starts(u"HTTP://") || starts(u"HTTPS://");
}

// --- Set-up ---

long CQK3News::LocalSetup(int64_t)
{
    CWidget* result = Find(kResultPage);
    CWidget* waiting = Find(kWaitingPage);
    if (!result || !waiting)
        return 22;
    if (m_pXForm)
        (void)m_pXForm->SetKeyDown(&CQK3News::RootKey, this);
    const struct
    {
        int32_t m_nID;
        uint32_t m_nText;
    } buttons[] = {{kCloseButton, kCloseText}, {kLinkButton, kLinkButtonText}};
    for (const auto& b : buttons)
        if (CWidget* w = Find(b.m_nID))
            (void)podpane::Bind(m_aControls, new CQK3PushButton, w, this, int64_t(b.m_nText), b.m_nID);

    // The line reads as the version text, then field 1 of the build text, a space and field 0.
    // Field 0 is left out when it is shorter than two characters, and both are left out when field
    // 1 is empty.
    if (auto* line = dynamic_cast<CTxWidget*>(result->FindByID(uint32_t(kVersionLine))))
    {
        gCString text = NewsString(kVersionText);
        const gCString version = NewsString(kBuildText, 1);
        if (!version.IsEmpty())
        {
            text += version;
            const gCString build = NewsString(kBuildText, 0);
            if (build.GetLength() >= 2)
            {
                text += u' ';
                text += build;
            }
        }
        (void)line->SetText(text, 0, 1);
    }
    // The button starts inactive with the up-to-date text, and HandleVersionData enables it when a
    // new version is reported. The control just bound is the last one in m_aControls.
    if (CWidget* w = Find(kDownloadButton))
        if (podpane::Bind(m_aControls, new CQK3PushButton, w, this, int64_t(kUpToDateText), kDownloadButton))
            (void)m_aControls[m_aControls.GetSize() - 1]->SetActive(0, 1, 0);

    m_pNewsList = result->FindByID(uint32_t(kNewsList));
    m_pNewsView = result->FindByID(uint32_t(kNewsView));
    CWidget* barHost = Find(kScrollBarID);
    if (m_pNewsList && m_pNewsView && barHost)
    {
        // The construction data travels as an address in the integer argument, so it has to live
        // until SetupRoot returns.
        CQK3ScrollBarConstruction construction;
        construction.m_pView = m_pNewsView;
        construction.m_pContent = m_pNewsList;
        auto bar = std::make_unique<CQK3ScrollBar>();
        // A nonzero result is a failure; the unique_ptr then deletes the bar. Only a bar that was
        // set up reaches m_pScrollBar, which the destructor deletes.
        if (bar->SetupRoot(barHost, this, int64_t(reinterpret_cast<intptr_t>(&construction)), kScrollBarID))
            return 24;
        m_pScrollBar = bar.release();
    }
    // The animation keeps its state on the widget: object 0 is the timer, data 0 the lit child,
    // data 1 the lit colour from UpdatePanelStyle, and data 2 the direction, 0 for up and 1 for
    // down. WaitHeart relies on these slots.
    if (CWidget* light = Find(kAnimation))
    {
        (void)light->SetUserObject(0, new CTimer);
        (void)light->SetUserData(0, 0);
        (void)light->SetUserData(2, 0);
        (void)light->SetHeartbeat(&CQK3News::WaitHeart, this);
    }
    return 0;
}

long CQK3News::RootKey(void* pane, CWidget*, CWidget*& handled, uint32_t key)
{
    auto* news = static_cast<CQK3News*>(pane);
    if (!news || (key != 3 && key != 13 && key != 27))
        return 0;
    handled = news->m_pXForm;
    return news->Hide(1, 1, 0);
}

long CQK3News::WaitHeart(void*, CWidget* widget)
{
    // Nothing moves while the parent is hidden, so the light rests once the result page has
    // replaced the waiting page.
    if (!widget || (widget->Parent() && !widget->Parent()->Visible()))
        return 0;
    auto* timer = dynamic_cast<CTimer*>(widget->GetUserObject(0));
    if (!timer || timer->ElapsedMilliSeconds() < kLightStepMs)
        return 0;
    const long count = widget->ChildCount();
    long lit = long(widget->GetUserData(0));
    const CPixel on(widget->GetUserData(1));
    for (long k = 0; k < count; ++k)
        if (auto* child = dynamic_cast<CCoWidget*>(widget->Child(k)))
            (void)child->SetClientColour(k == lit ? on : CPixel(0xFFFFFFFFu), 0);
    (void)widget->PassRedraw();
    if (count > 1)
    {
        // The light runs back and forth and shows each end once per turn. With four children the
        // lit index goes 0, 1, 2, 3, 2, 1, 0, 1; at 0 the direction is set to up, at 3 to down.
        if (lit <= 0)
        {
            lit = 1;
            (void)widget->SetUserData(2, 0);
        }
        else if (lit >= count - 1)
        {
            lit = count - 2;
            (void)widget->SetUserData(2, 1);
        }
        else
            lit += widget->GetUserData(2) ? -1 : 1;
    }
    else
        lit = 0;
    (void)widget->SetUserData(0, uint32_t(lit));
    timer->StartTimer();
    return 0;
}

// --- Showing and hiding ---

long CQK3News::ResetAnimations()
{
    CQK2Control::ResetAnimationsOf(m_aControls);
    return 0;
}

long CQK3News::UpdatePanelStyle(CPixel colour, long redraw)
{
    float lightness = 0.0f, saturation = 0.0f;
    podpane::HueLightSaturation(colour, lightness, saturation);
    // Unlit children are painted white, so a very light panel colour would hardly stand out
    // against them; such a colour, or one with little saturation, gives way to the fixed grey.
    const CPixel light = lightness > 0.9f || saturation < 0.2f ? CPixel(kLightGrey) : colour;
    if (CWidget* w = Find(kAnimation))
        (void)w->SetUserData(1, light.Value());
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        (void)m_aControls[k]->UpdateCustomColourItems(colour, 0);
    if (m_pScrollBar)
        (void)m_pScrollBar->UpdateCustomColourItems(colour, 0);
    if (redraw && m_pXForm)
        (void)m_pXForm->PassRedraw();
    return 0;
}

long CQK3News::PrepareForShow(long, long, int64_t value)
{
    (void)ResetAnimations();
    const CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
    (void)UpdatePanelStyle(CPixel(ui ? ui->PanelColour() : 0xFFD3FF4Cu), 0);
    // The value is the address of a bundle, or 0 when there is no result yet. 0 selects the
    // waiting page, and that state is what makes DoPostShowOperations send the check.
    const auto* bundle = reinterpret_cast<const CQK3NewsBundle*>(intptr_t(value));
    return SetUIState(bundle ? 1 : 0, bundle, 0);
}

long CQK3News::DoPostShowOperations()
{
    // A pane opened with a bundle is in state 1 already and starts no check.
    if (m_nUIState == 0)
        (void)SetBackboneData(msgCheckVersion, this, 0);
    return 0;
}

long CQK3News::PrepareForHide(long, long, int64_t)
{
    (void)SetBackboneData(msgAbortTransfers, this, 0);
    return 0;
}

long CQK3News::DoPostHideOperations(int64_t value)
{
    // The value is the command HandleButton gave to Hide. It runs only now, when the modal pane is
    // out of the way, and is checked once more because closing by key or button passes 0.
    if (IsNewsCommand(uint32_t(value)))
        if (CQK3UIManagerFace* ui = CQK3UIManagerFace::Current())
            (void)ui->ExecuteCommand(long(value), 0, nullptr, 0);
    return 0;
}

long CQK3News::ProcessLocalData(uint32_t id, const void* data, int64_t value, long)
{
    // The meaning of value depends on the message: a text id for a failed check, the address of a
    // bundle for a result. A result with address 0 still switches to the result page, where
    // SetUIState reports that there is none.
    switch (id)
    {
    case msgNewsCheckFailed:
        return ReportNewsCheckError(uint32_t(value)), 0;
    case msgNewsResult:
        return SetUIState(1, reinterpret_cast<const CQK3NewsBundle*>(intptr_t(value)), 1), 0;
    case msgControlClicked:
        return HandleButton(static_cast<CQK2Control*>(const_cast<void*>(data)));
    default:
        return 0;
    }
}

long CQK3News::ReportNewsCheckError(uint32_t id)
{
    // Only shows the message; the page and m_nUIState stay as they are.
    return gMessageBox(NewsString(id), gCString(u"Message")), 0;
}

// --- The result ---

long CQK3News::SetUIState(long state, const CQK3NewsBundle* bundle, long redraw)
{
    // Both pages are looked up before anything changes, so a return of 22 leaves the state and the
    // visible page alone.
    CWidget* result = Find(kResultPage);
    CWidget* waiting = Find(kWaitingPage);
    if (!result || !waiting)
        return 22;
    m_nUIState = state;
    if (state)
    {
        if (bundle)
        {
            if (long r = HandleVersionData(bundle, 0))
            {
                gCString text = NewsString(kUnshownVersionText, 0);
                text += bundle->m_csLatestVersion;
                text += NewsString(kUnshownVersionText, 1);
                ReportError(r, text);
            }
            (void)HandleNewsData(bundle, 0);
        }
        else
            ReportError(6, NewsString(kNoResultText));
        (void)waiting->SetVisibility(0, 0);
        (void)result->SetVisibility(1, 0);
        // Comes last, when HandleNewsData has given the list its final height and the result page
        // is visible, so that the bar works from the finished layout.
        if (m_pScrollBar)
        {
            (void)m_pScrollBar->UpdateForSizeChange(0);
            (void)m_pScrollBar->SetGripSize(0);
            (void)m_pScrollBar->SetGripPos(0);
        }
    }
    else
    {
        (void)result->SetVisibility(0, 0);
        (void)waiting->SetVisibility(1, 0);
    }
    if (redraw && m_pXForm)
        (void)m_pXForm->PassRedraw();
    return 0;
}

CQK2Control* CQK3News::GetControl(long id) const
{
    // Searches the pane's own buttons only. The news items' buttons live in m_aItemControls and
    // all share the id kItemText, so an id could not tell them apart.
    for (long k = 0; k < m_aControls.GetSize(); ++k)
        if (m_aControls[k]->ID() == id)
            return m_aControls[k];
    return nullptr;
}

long CQK3News::HandleVersionData(const CQK3NewsBundle* bundle, long redraw)
{
    if (!bundle)
        return 6;
    auto* line = dynamic_cast<CTxWidget*>(Find(kNewVersionLine));
    auto* button = dynamic_cast<CQK3PushButton*>(GetControl(kDownloadButton));
    if (!bundle->m_fNewVersion)
    {
        const gCString text = NewsString(kUpToDateText);
        if (line)
            (void)line->SetText(text, 0, 0);
        if (button)
        {
            (void)button->SetText(text, 0);
            (void)button->SetActive(0, 1, 0);
        }
    }
    else
    {
        gCString text = NewsString(kNewVersionText);
        // A bundle may announce a new version without naming it; a substitute text then takes the
        // place of the number.
        text += bundle->m_csLatestVersion.IsEmpty() ? NewsString(kNoLatestText) : bundle->m_csLatestVersion;
        if (line)
            (void)line->SetText(text, 0, 0);
        if (button)
        {
            // The button must not end up blank, so a label missing from the string table is
            // replaced by a fixed one.
            gCString label = NewsString(kDownloadText);
            if (label.IsEmpty())
                label = gCString(u"Download New Version");
            (void)button->SetText(label, 0);
            (void)button->SetActive(1, 1, 0);
        }
    }
    if (redraw && m_pXForm)
        (void)m_pXForm->PassRedraw();
    return 0;
}

long CQK3News::ParseColour(const gCString& text, CPixel& colour)
{
    gCString kind, rest;
    // A nonzero result means the text could not be split into a kind and its numbers.
    if (text.SplitString(kind, rest, gCString(u"-"), 0))
    {
        colour = CPixel(0xFF000000u);
        return 6;
    }
    kind = NewsUpper(kind.GetTrim(NewsBlanks()));
    rest = rest.GetTrim(NewsBlanks());
    gCArray<gCString> parts;
    NewsSplit(rest, u',', parts);
    long v[3] = {0, 0, 0};
    if (kind == gCString(u"RGB") && parts.GetSize() == 3 && NewsNumber(parts[0], v[0]) &&
        NewsNumber(parts[1], v[1]) && NewsNumber(parts[2], v[2]))
    {
        // Only the low 8 bits count, so 300 becomes 44. The alpha comes from the colour passed in,
        // which therefore has to be initialised by the caller.
        colour = CPixel(colour.A(), uint32_t(v[0]) & 0xFF, uint32_t(v[1]) & 0xFF, uint32_t(v[2]) & 0xFF);
        return 0;
    }
    if ((kind == gCString(u"GREY") || kind == gCString(u"GRAY")) && parts.GetSize() == 1 &&
        NewsNumber(parts[0], v[0]))
    {
        const uint32_t g = uint32_t(v[0]) & 0xFF;
        colour = CPixel(0xFF, g, g, g);
        return 0;
    }
    colour = CPixel(0xFF000000u);
    return 6;
}

long CQK3News::ClearNewsList(long redraw)
{
    // The buttons go before the widgets they are bound to. The links and widget pointers are
    // emptied along with them, since the stored link numbers and the pointers mean nothing once
    // the list's children are removed.
    for (long k = 0; k < m_aItemControls.GetSize(); ++k)
        delete m_aItemControls[k];
    m_aItemControls.RemoveAll();
    m_aLinks.RemoveAll();
    m_aItemWidgets.RemoveAll();
    if (m_pNewsList)
        (void)m_pNewsList->RemoveChildren(redraw);
    return 0;
}

long CQK3News::HandleNewsData(const CQK3NewsBundle* bundle, long redraw)
{
    (void)ClearNewsList(0);
    gCArray<gCString> items;
    // News is one string of items separated by '_', wherever that character stands. Each item is
    // an optional block of attributes in braces followed by its text.
    if (bundle && !bundle->m_csNews.IsEmpty())
        NewsSplit(bundle->m_csNews, u'_', items);
    CWidget* bar = Find(kScrollBarID);
    // Without items the view and its scroll bar are hidden, and the pane keeps its height.
    if (items.GetSize() == 0 || !m_pNewsList)
    {
        if (m_pNewsView)
            (void)m_pNewsView->SetVisibility(0, redraw);
        if (bar)
            (void)bar->SetVisibility(0, redraw);
        return 0;
    }
    if (m_pNewsView)
        (void)m_pNewsView->SetVisibility(1, 0);
    if (bar)
        (void)bar->SetVisibility(1, 0);
    (void)SetHeight(kNewsHeight, 0);
    for (long k = 0; k < items.GetSize(); ++k)
    {
        CPixel textColour(0xFF000000u), backColour(0xFFFFFFFFu);
        gCString address, command;
        const gCString item = items[k].GetTrim(NewsBlanks());
        gCString attributes, text = item;
        // "{COMMAND=x;TEXTCOL=GREY-80}Hello" splits at the first '}' into the attributes and
        // "Hello". If the brace is never closed, the whole item counts as attributes, its text is
        // empty and the item is skipped below.
        if (item.Find(gCString(u"{"), 0) >= 0)
        {
            const long close = item.Find(gCString(u"}"), 0);
            attributes = close >= 0 ? item.GetLeft(close) : item;
            text = close >= 0 ? item.GetRight(item.GetLength() - close - 1) : gCString();
        }
        attributes = attributes.GetTrim(NewsBlanks());
        text = text.GetTrim(NewsBlanks());
        if (text.IsEmpty())
            continue;
        attributes.Replace(gCString(u"{"), gCString());
        gCArray<gCString> pairs;
        NewsSplit(attributes, u';', pairs);
        for (long p = 0; p < pairs.GetSize(); ++p)
        {
            // Only the first '=' separates name and value, so an address may contain more of them.
            const long equals = pairs[p].Find(gCString(u"="), 0);
            const gCString name = NewsUpper((equals >= 0 ? pairs[p].GetLeft(equals) : pairs[p]).GetTrim(NewsBlanks()));
            const gCString value =
                (equals >= 0 ? pairs[p].GetRight(pairs[p].GetLength() - equals - 1) : gCString()).GetTrim(NewsBlanks());
            // Names match in any case, unknown ones are ignored, and the last of a repeated name
            // wins. A colour that ParseColour refuses becomes opaque black instead of the default.
            if (name == gCString(u"URL"))
                address = value;
            else if (name == gCString(u"COMMAND"))
                command = value;
            else if (name == gCString(u"TEXTCOL"))
                (void)ParseColour(value, textColour);
            else if (name == gCString(u"BACKCOL"))
                (void)ParseColour(value, backColour);
        }
        CCoWidget* widget = CCoWidget::CreateFromRes(kItemResource, nullptr, nullptr);
        if (!widget)
            continue;
        // A nonzero result means the list did not take the widget, so it is still ours to delete.
        if (m_pNewsList->AddChild(widget, 0))
        {
            delete widget;
            continue;
        }
        if (m_aItemWidgets.Add(widget))
            continue;
        (void)widget->SetClientColour(backColour, 0);
        auto* label = dynamic_cast<CTxWidget*>(widget->FindByID(uint32_t(kItemText)));
        if (!label)
            continue;
        // The label gets its width first, then its text with auto-sizing on, so that its height
        // follows the text; that size is then fixed. The strip is made kItemMargin taller: a label
        // 34 high gives a strip of 54. The lower bound of 1 keeps the width positive on a very
        // narrow strip.
        const long width = std::max(1L, long(widget->ClientRect().Width()) - kItemMargin);
        (void)label->SetWidth(width, 0);
        (void)label->SetClientColour(textColour, 0);
        (void)label->SetAutoSizeImage(1);
        (void)label->SetText(text, 1, 1);
        (void)label->SetAutoSizeImage(0);
        (void)label->SetSize(width, label->ClientRect().Height(), 0);
        (void)widget->SetHeight(long(label->ClientRect().Height()) + kItemMargin, 0);
        // The whole strip answers a press, not only its letters: the text
        // takes neither presses nor the pointer, so both reach the strip the
        // button is bound to.
        (void)label->SetActive(0);
        // An item with neither address nor command gets no button and is plain text.
        if (!address.IsEmpty() || !command.IsEmpty())
            (void)podpane::Bind(m_aItemControls, new CQK2Button, widget, this, 0, kItemText);
        // Stores the link's position counted from 1, so the first address gives 1 and 0 means no
        // link. Add returns 0 on success.
        if (!address.IsEmpty() && !m_aLinks.Add(address))
            (void)widget->SetUserData(0, uint32_t(m_aLinks.GetSize()));
        if (!command.IsEmpty())
        {
            // Only the range is tested here. HandleButton applies the allow-list, so an id in the
            // range but not on the list is stored and does nothing when clicked.
            const long id = CQK3UIManager::GetCommandIDForCommandString(command);
            if (uint32_t(id) >= kFirstCommand && uint32_t(id) <= kLastCommand)
                (void)widget->SetUserData(1, uint32_t(id));
        }
    }
    return PositionNewsItems(redraw);
}

long CQK3News::PositionNewsItems(long redraw)
{
    // Stacks the items with one pixel between them and none after the last. Heights of 54 and 40
    // put the tops at 0 and 55 and make the list 95 high.
    long y = 0;
    const long count = m_aItemWidgets.GetSize();
    for (long k = 0; k < count; ++k)
    {
        CWidget* item = m_aItemWidgets[k];
        (void)item->SetYPos(y, 0);
        y = long(item->ClientRect().top) + long(item->ClientRect().Height());
        if (k + 1 < count)
            ++y;
    }
    if (m_pNewsList)
        (void)m_pNewsList->SetHeight(y, 0);
    // The bar is told after the list has its new height, because the list is the content it
    // scrolls.
    if (m_pScrollBar)
        (void)m_pScrollBar->ContentSizeChanged(0);
    if (redraw && m_pNewsList)
        (void)m_pNewsList->PassRedraw();
    return 0;
}

// --- Clicks ---

long CQK3News::OpenAddress(const gCString& address, uint32_t failureText)
{
    // Only web pages: an address of another scheme could open a file or
    // start a program.
    const long r = IsWebAddress(address) ? gCFileIO::URLExecute(address) : 9;
    if (r)
        ReportError(r, NewsString(failureText));
    return r;
}

long CQK3News::HandleButton(CQK2Control* control)
{
    if (!control)
        return 0;
    switch (control->ID())
    {
    case kCloseButton:
        (void)Hide(1, 1, 0);
        break;
    case kLinkButton:
    case kDownloadButton:
    {
        // An empty address text makes the button do nothing, without a message.
        const gCString address = NewsString(control->ID() == kLinkButton ? kLinkAddress : kDownloadAddress);
        if (!address.IsEmpty())
            (void)OpenAddress(address, kPageNotOpenedText);
        break;
    }
    case kItemText:
    {
        // The root is the strip the button was bound to, which carries the link number in data 0
        // and the command in data 1.
        CWidget* widget = control->Root();
        if (!widget)
            break;
        const long link = long(widget->GetUserData(0));
        if (link >= 1 && link <= m_aLinks.GetSize())
            (void)OpenAddress(m_aLinks[link - 1], kItemNotOpenedText);
        // An item with both opens its page first. Hide comes last because the pane is destroyed
        // once hidden, so no member should be used after it.
        const uint32_t command = widget->GetUserData(1);
        if (IsNewsCommand(command))
            (void)Hide(1, 1, int64_t(command));
        break;
    }
    default:
        break;
    }
    return 0;
}
