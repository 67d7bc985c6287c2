// What a stencil answers the interface: the choices of its menus, its
// messages (the cursor over it, the answers of its dialogs, ruler settings),
// its thumbnail and its mask saved as a file.
#include <algorithm>
#include <cmath>
#include <memory>

#include "CAppBase.h"
#include "CCanvas.h"
#include "CFrisketWidget.h"
#include "CImage.h"
#include "CImage8.h"
#include "CQK3FrisketManager.h"
#include "CQK3ResourceCategory.h"
#include "CQK3ResourceCollection.h"
#include "CQK3StringPromptSetup.h"
#include "CQK3UIManagerFace.h"
#include "CQK4AddToCategoryDialog.h"
#include "CQK4AddToCategorySetup.h"
#include "CQK4ToolboxFace.h"
#include "CScriptManagerFace.h"
#include "CStretcher.h"
#include "CVTLBackboneFace.h"
#include "MessageIds.h"
#include "gCCmdTarget.h"
#include "gCErrors.h"
#include "gCFRef.h"
#include "gCFile.h"
#include "gCFileIO.h"
#include "gCFolderRef.h"
#include "gCImageIO.h"
#include "gCStringTable.h"

namespace stencilmenus
{
// Menu items.
enum : long
{
    // These values lie above 2147483647, so the enum needs a long of 64 bits.
    kStencilItemRemove = 3000000348,
    kStencilItemMaskAndGuide = 3000000349,
    kStencilItemMask = 3000000350,
    kStencilItemGuide = 3000000351,
    kStencilItemFlipX = 3000000352,
    kStencilItemFlipY = 3000000353,
    kStencilItemInvert = 3000000354,
    kStencilItemSaveMask = 3000000355,
    kStencilItemShowHide = 3000000358,
    kStencilItemResetScale = 3000000360,
    kStencilItemResetPin = 3000000361,
    kStencilItemRotate = 3000000362,
    kStencilItemToolbox = 3000000691,
    // The unit items of the first and second scale, in the order inches,
    // centimetres, millimetres, pixels.
    kStencilFirstUnitItem = 3000000719,
    // Follows directly on the four ids of the first scale (719 to 722), so an item means nothing
    // without its first id: 3000000725 less this one is 2, millimetres.
    kStencilSecondUnitItem = 3000000723,
};
// Indexed by the place in the menu, not by the value of the unit constant, so the order here must
// follow the order of the menu items.
constexpr long kStencilUnitOfItem[4] = {CFrisketWidget::kUnitInches, CFrisketWidget::kUnitCentimetres,
                                 CFrisketWidget::kUnitMillimetres, CFrisketWidget::kUnitPixels};

constexpr long kStencilRemoveCommand = long(0xB2DFA1AC);
constexpr long kStencilShowStringPrompt = long(0xB2DFA190);
constexpr long kStencilShowAddToCategory = long(0xB2DFA19F);

// Tools whose cursor the stencil shows over itself.
constexpr int32_t kStencilMoveTool = 4910;
constexpr int32_t kStencilRotateTool = 4911;
constexpr int32_t kStencilZoomTool = 4912;
constexpr uint32_t kStencilKeySpace = 143;
// Cursor ids of the cursor manager: move, turn, zoom.
constexpr int32_t kStencilMoveCursor = 35;
constexpr int32_t kStencilTurnCursor = 40;
constexpr int32_t kStencilZoomCursor = 42;

// Shown when a mask could not be saved into the collection.
constexpr uint32_t kStencilSaveFailedText = 3000000234u;

// Packs a pointer into the integer that messages and commands carry. Only the address travels, so
// a request built on the stack has to live until the call has returned.
int64_t StencilAddress(const void* p)
{
    return int64_t(reinterpret_cast<intptr_t>(p));
}

// Gives an empty string when there is no application or no string table, so callers can pass the
// result on without a test.
gCString StencilText(uint32_t id)
{
    if (CAppBase::m_pApp)
        if (const gCStringTable* table = CAppBase::m_pApp->GetStringTable())
            return table->GetString(id, 0);
    return gCString();
}

// Turns a menu item into a unit by its distance from the first item of its menu. With first
// 3000000719, item 3000000722 has distance 3 and gives pixels; a distance outside 0 to 3 gives -1.
long StencilUnitFor(long item, long first)
{
    const long k = item - first;
    return k >= 0 && k < 4 ? kStencilUnitOfItem[k] : -1;
}

// The parent does the conversion, because the client rectangle is held in the parent's
// coordinates. It changes the local copy in place; a widget without a parent gets its rectangle
// back unconverted.
gCRect StencilViewRect(const CWidget* widget)
{
    gCRect rect = widget->ClientRect();
    if (const CWidget* parent = widget->Parent())
        parent->LocalToBackdrop(rect);
    return rect;
}
} // namespace stencilmenus
using namespace stencilmenus;

// ---------------------------------------------------------------------------
// Menus

long CFrisketWidget::HandlePopupSelection(long menu, long item)
{
    // The unit menus are dealt with first because their items are read relative to a base that
    // depends on the menu; the switch below compares whole item ids.
    if (menu == kSecondUnitMenu || menu == kFirstUnitMenu)
    {
        const long unit = StencilUnitFor(item, menu == kSecondUnitMenu ? kStencilSecondUnitItem : kStencilFirstUnitItem);
        if (unit < 0)
            return 0;
        // Image stencils and shapes have no units: the setters refuse.
        return menu == kSecondUnitMenu ? SetUnit23(unit, 1) : SetUnit01(unit, 1);
    }
    if (menu != kStencilMenu && menu != kRulerMenu)
        return 0;

    switch (item)
    {
    case kStencilItemMaskAndGuide:
    case kStencilItemMask:
    case kStencilItemGuide:
    {
        const long wanted = item == kStencilItemMask ? kModeMask : item == kStencilItemGuide ? kModeGuide : kModeMaskAndGuide;
        const long old = m_nMode;
        // Choosing the mode that already holds sends no message and repaints nothing.
        if (wanted == old)
            return 0;
        // Both rectangles are taken before the mode message goes out, so they describe the stencil
        // as it stood under the old mode.
        const gCRect area = ClientAreaInCanvas();
        const gCRect rect = StencilViewRect(this);
        CQK3FrisketManager::SRequest request{this, int32_t(wanted)};
        (void)gCCmdTarget::SetBackboneDataStatic(CQK3FrisketManager::kMsgMode, this, StencilAddress(&request));
        // Leaving a mode that masks for the plain guide passes the canvas area to MaskArea; going
        // to the plain mask passes the view rectangle to OutlineArea. A change to mask and guide
        // needs neither call and goes straight to the invalidation.
        if (m_pManager && wanted == kModeGuide && (old == kModeMask || old == kModeMaskAndGuide))
            if (long r = m_pManager->MaskArea(area, area))
                return r;
        if (m_pManager && wanted == kModeMask && (old == kModeMaskAndGuide || old == kModeGuide))
            if (long r = m_pManager->OutlineArea(rect, rect))
                return r;
        return InvalidateClient(0);
    }
    case kStencilItemFlipX:
    case kStencilItemFlipY:
    case kStencilItemInvert:
    {
        const uint32_t id = item == kStencilItemFlipX   ? CQK3FrisketManager::kMsgFlipX
                            : item == kStencilItemFlipY ? CQK3FrisketManager::kMsgFlipY
                                                 : CQK3FrisketManager::kMsgInvert;
        // The three toggles differ only in message id and in the flag they read. The flag is not
        // written here: the request carries the opposite of its present value, so 1 asks for 0 and
        // 0 asks for 1.
        const long current = item == kStencilItemFlipX ? m_fFlipX : item == kStencilItemFlipY ? m_fFlipY : m_fInvert;
        CQK3FrisketManager::SRequest request{this, current ? 0 : 1};
        (void)gCCmdTarget::SetBackboneDataStatic(id, this, StencilAddress(&request));
        return InvalidateClient(0);
    }
    case kStencilItemSaveMask:
    {
        // Only opens the dialog. The mask itself is written later, when ProcessData receives
        // msgCategoryFileChosen.
        if (m_aSource.GetSize() < 1 || !m_pManager)
            return 0;
        CQK4AddToCategorySetup setup;
        setup.m_pCollection = m_pManager->Collection();
        setup.m_csTitle = StencilText(kSaveMaskSetupID);
        setup.m_csExtension = gCString(u".png");
        // This id comes back with the dialog's answer, and ProcessData compares it to tell this
        // request from those of other users of the same dialog.
        setup.m_nRequestID = int32_t(kSaveMaskSetupID);
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        return ui ? ui->ExecuteCommand(kStencilShowAddToCategory, StencilAddress(&setup), this, 1) : 0;
    }
    case kStencilItemShowHide:
    {
        (void)gCCmdTarget::SetBackboneDataStatic(kMsgProtectTransform, nullptr, StencilAddress(this));
        // The new state is worked out before SetShow changes it, since the script line below needs
        // the same value.
        const long show = Visible() ? 0 : 1;
        const long result = SetShow(show, 1, 1);
        if (CVTLBackboneFace* backbone = CVTLBackboneFace::Current())
            if (CScriptManagerFace* script = backbone->ScriptManager();
                script && script->State() == CScriptManagerFace::kRecording)
                (void)script->ScriptShowFrisket(m_nUniqueID, show);
        // Gives the outcome of SetShow; whether the script took the step has no influence on it.
        return result;
    }
    case kStencilItemResetScale:
    {
        CQK3FrisketManager::SRealRequest request{this, 1.0f};
        return gCCmdTarget::SetBackboneDataStatic(CQK3FrisketManager::kMsgResetScale, this, StencilAddress(&request));
    }
    // Unlike the scale reset this message takes the stencil's own address as its value, not that
    // of a request.
    case kStencilItemResetPin:
        return gCCmdTarget::SetBackboneDataStatic(CQK3FrisketManager::kMsgResetPin, this, StencilAddress(this));
    case kStencilItemRotate:
    {
        gCRect rect = StencilViewRect(this);
        // The prompt is placed at the middle of the stencil's rectangle in the view.
        gCPoint at((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        gCString degrees;
        // The rotation is held in turns and shown in whole degrees: 0.25 becomes "90", and 0.126
        // (45.36 degrees) becomes "45". ProcessData divides the answer by 360 to get back to
        // turns.
        degrees.Format(u"%d", int(std::lround(double(m_rRotation) * 360.0)));
        CQK3StringPromptSetup setup(int32_t(kRotationPromptID), at, degrees, CQK3StringPromptSetup::kWholeNumbers,
                                    gCString(), -1, 0);
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        return ui ? ui->ExecuteCommand(kStencilShowStringPrompt, StencilAddress(&setup), this, 1) : 0;
    }
    case kStencilItemRemove:
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        // The stencil may be gone when the command returns.
        return ui ? ui->ExecuteCommand(kStencilRemoveCommand, StencilAddress(this), this, 1) : 0;
    }
    case kStencilItemToolbox:
    {
        CQK3UIManagerFace* ui = CQK3UIManagerFace::Current();
        // A manager registered under the key but of another type yields null from the cast, and
        // the installed toolbox is then used instead.
        auto* toolbox = ui ? dynamic_cast<CQK4ToolboxFace*>(ui->Manager(CQK4ToolboxFace::kManagerKey)) : nullptr;
        if (!toolbox)
            toolbox = CQK4ToolboxFace::Installed();
        return toolbox ? toolbox->AddStencil(m_nUniqueID, 0) : 0; // the toolbox tells its own failures
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Messages

bool CFrisketWidget::ParseWholeDegrees(const gCString& text, long& degrees)
{
    // Narrows [i, n) past blanks at both ends, takes at most one sign and then accepts digits
    // alone: " -45 " gives -45, while "4 5" and "45.0" are refused.
    long i = 0, n = text.GetLength();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    while (n > i && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
        --n;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    // Catches empty text, text of blanks alone and a sign with nothing after it.
    if (i >= n)
        return false;
    // The cap in the loop holds the value at 1000000, so the next digit brings it to 10000009 at
    // most and a long row of digits cannot overflow.
    long value = 0;
    for (; i < n; ++i)
    {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        // Anything beyond a few turns is held to 360 all the same.
        value = std::min(value * 10 + long(text[i] - u'0'), 1000000L);
    }
    // Written on success only, so a refused text leaves the caller's variable as it was.
    degrees = negative ? -value : value;
    return true;
}

// Picks the cursor for the pointer over this stencil. A ruler's grips are tested before keys and
// tools, so they win even while a tool is chosen.
int32_t CFrisketWidget::CursorFor()
{
    int32_t tool = 0;
    (void)gCCmdTarget::GetBackboneDataStatic(msgCurrentToolType, this, StencilAddress(&tool)); // no tool: 0
    CAppBase* app = CAppBase::m_pApp;
    if (m_nType == kTypeRuler && app)
    {
        // A copy of the pointer position is converted, because PointInGrip works in the widget's
        // local coordinates.
        gCPoint pointer = app->CursorLoc();
        DesktopToLocal(pointer);
        if (PointInGrip(pointer) >= 0)
        {
            BoostPin();
            return -1;
        }
    }
    int32_t cursor = kNoCursor;
    // The order of the tests settles conflicts: with the zoom tool chosen and Alt held the turn
    // cursor appears, but with the move tool chosen Alt changes nothing.
    if ((app && app->IsKeyDown(kStencilKeySpace)) || tool == kStencilMoveTool)
        cursor = kStencilMoveCursor;
    else if ((app && app->IsAltKeyDown()) || tool == kStencilRotateTool)
        cursor = kStencilTurnCursor;
    else if ((app && app->IsCtrlKeyDown()) || tool == kStencilZoomTool)
        cursor = kStencilZoomCursor;
    if (cursor != kNoCursor)
        BoostPin();
    return cursor;
}

// Takes the answers to what HandlePopupSelection started as well as outside queries. The meaning
// of data and value depends on the id: here they are addresses, there plain numbers, so each case
// casts them in its own way.
long CFrisketWidget::ProcessData(uint32_t id, const void* data, int64_t value, long flag)
{
    switch (id)
    {
    case msgCursorIDQuery:
        // The cast to CWidget matters: data is an untyped pointer, and the address of the base
        // part need not equal that of the whole object.
        if (data == static_cast<const CWidget*>(this) && value)
            *reinterpret_cast<int32_t*>(static_cast<intptr_t>(value)) = CursorFor();
        return 0;
    case msgPromptAccepted:
    {
        const auto* text = reinterpret_cast<const gCString*>(static_cast<intptr_t>(value));
        long degrees = 0;
        // Text that is no whole number keeps the rotation as it is.
        if (!text || !ParseWholeDegrees(*text, degrees))
            return 0;
        // Held to one turn, not wrapped: "-45" becomes 0 and "720" becomes 360, which is sent as
        // 1.0.
        degrees = std::clamp(degrees, 0L, 360L);
        CQK3FrisketManager::SRealRequest request{this, float(degrees) / 360.0f};
        (void)gCCmdTarget::SetBackboneDataStatic(CQK3FrisketManager::kMsgRotation, this, StencilAddress(&request));
        return 0;
    }
    case msgCategoryFileChosen:
    {
        // The cast from an untyped pointer checks nothing, so the sender of this message must
        // really pass this type of dialog.
        const auto* dialog = static_cast<const CQK4AddToCategoryDialog*>(data);
        auto* file = reinterpret_cast<gCFRef*>(static_cast<intptr_t>(value));
        if (!dialog || !file || uint32_t(dialog->Setup().m_nRequestID) != kSaveMaskSetupID)
            return 0;
        CQK3ResourceCollection* collection = m_pManager ? m_pManager->Collection() : nullptr;
        gCFolderRef folder;
        if (!collection || file->GetParentDirectory(folder) != 0)
            return 0;
        // The category is found by the name of the folder the file goes into, so folder and
        // category have to bear the same name.
        const long category = collection->CategoryUIDByName(folder.Name());
        // The file must be complete before the category is read anew, or the listing would miss
        // it. A failure is reported here and the message then ends with 0.
        if (long r = SaveFrisketMaskToFile(file))
        {
            ReportError(r, StencilText(kStencilSaveFailedText));
            return 0;
        }
        if (CQK3ResourceCategory* listed = collection->CategoryByUID(category))
        {
            (void)listed->InitialiseCategoryContents(0); // the file is saved; a failed listing shows later
            (void)gCCmdTarget::SetUIDataStatic(msgCategoryListed, listed, category);
        }
        return 0;
    }
    case msgResolution:
    case msgUnits:
        if (flag && m_nType == kTypeRuler)
        {
            // The flag is set before the call so that the contents are made again; the ticks and
            // numbers of a ruler depend on resolution and unit.
            m_fRebuild = 1;
            (void)RebuildContents(0);
        }
        return 0;
    case CQK3FrisketManager::kMsgPopupChoice:
        // data carries the menu id as a plain number in pointer form, and value the chosen item.
        // With a manager the answer is 2 whatever the choice led to.
        if (!m_pManager)
            return 0;
        (void)HandlePopupSelection(long(reinterpret_cast<intptr_t>(data)), long(value)); // the command tells its failures
        return 2;
    default:
        return CImWidget::ProcessData(id, data, value, flag);
    }
}

// ---------------------------------------------------------------------------
// Pictures and files

long CFrisketWidget::GetThumbnail(CImage* image)
{
    // Draws the stencil small by changing its scale and origin for the time of the drawing,
    // letting the usual source drawing run and putting both back.
    if (!image || !image->HasPixels() || !m_imImage || !m_imImage->HasPixels())
        return 0;
    if (m_nType == kTypeImage && (m_aSource.GetSize() < 2 || !m_pManager || !Canvas()))
        return 0;
    if (m_nType != kTypeImage && m_nType != kTypeRuler)
        return 0; // shapes draw nothing
    const bool ruler = m_nType == kTypeRuler;
    // A ruler is drawn at twice the size and shrunk afterwards, which smooths its thin ticks and
    // small numbers.
    const int32_t dw = ruler ? image->GetWidth() * 2 : image->GetWidth();
    const int32_t dh = ruler ? image->GetHeight() * 2 : image->GetHeight();

    // The stencil's corners as it shows.
    const gCRPoint extent = Extent();
    const gCRPoint centre = Centre();
    const float a = m_rRotation * kTurn, c = std::cos(a), s = std::sin(a);
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    float minX = 1e30f, maxX = -1e30f, minY = 1e30f, maxY = -1e30f;
    for (const auto& sign : signs)
    {
        // The corners are turned about the centre in document space and then taken to the view, so
        // the bounds include the turn of the stencil.
        const float px = sign[0] * extent.x * 0.5f, py = sign[1] * extent.y * 0.5f;
        const gCRPoint at = ToView(gCRPoint(centre.x + px * c - py * s, centre.y + px * s + py * c));
        minX = std::min(minX, at.x);
        maxX = std::max(maxX, at.x);
        minY = std::min(minY, at.y);
        maxY = std::max(maxY, at.y);
    }
    // View pixels per thumbnail pixel, with four pixels of margin; the tighter axis decides. A
    // stencil 396 by 96 in a 100 by 100 picture gives 4 and 1, so 4, and the scale below becomes
    // 0.2375 of the old one.
    const float fit = std::max((maxX - minX + 4.0f) / float(dw), (maxY - minY + 4.0f) / float(dh));
    // Written as a negated comparison so that a NaN fails it too.
    if (!(fit > 0.0f) || !std::isfinite(fit))
        return 0;

    const float scale = m_rScale;
    const gCRPoint origin = m_ptOrigin;
    const gCRect place = StencilViewRect(this);
    m_rScale = scale / fit * 0.95f;
    // The document point that shows at the middle of the picture when the picture's corner lies on
    // the stencil's top left corner. The origin is then shifted by the distance from the old
    // centre to it.
    const gCRPoint wantedCentre =
        ToDocument(gCRPoint(float(place.left) + float(dw) * 0.5f, float(place.top) + float(dh) * 0.5f));
    m_ptOrigin = gCRPoint(origin.x + wantedCentre.x - centre.x, origin.y + wantedCentre.y - centre.y);

    // No return may be added between here and the restoring lines, or the stencil would keep its
    // thumbnail scale and place.
    long result = 0;
    if (!ruler)
        result = MakeSourceImage(image);
    else
    {
        auto work = std::make_unique<CImage>(dw, dh);
        if (!work || !work->HasPixels())
            result = 5;
        else if ((result = MakeSourceRuler(work.get())) == 0)
            result = CStretcher::StretchBlit(image, work.get(), 1);
    }
    // Reached after success and failure alike.
    m_rScale = scale;
    m_ptOrigin = origin;
    return result;
}

// Writes the first source image as PNG. Gives 2 when there is no file or no mask, otherwise the
// first error met.
long CFrisketWidget::SaveFrisketMaskToFile(gCFRef* file)
{
    if (!file || m_aSource.GetSize() < 1 || !m_aSource[0])
        return 2;
    // The old file is replaced only by a whole new one: the writing goes to
    // a file beside it until it is complete.
    gCFile out;
    if (long r = gCFileIO::InitSaveFile(out, *file, nullptr, 2))
        return r;
    if (long r = gCImageIO::WriteImage(out, m_aSource[0], gCString(u"PNG"), gCImageIO::m_sDefaultSaveParams))
    {
        (void)out.Discard();
        // The error of the writing is the one reported; that of the discarding is dropped.
        return r;
    }
    // Completing the file can fail as well, so its result is the result of the save.
    return out.Close();
}
