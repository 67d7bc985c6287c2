#pragma once
#include <cstdint>
#include <memory>

#include "gCString.h"

class CQK2Button;
class CTextList;
class gCImageList;
class CTxWidget;
class CWidget;
class gCCmdTarget;

// What the controls that offer the choices of a text list share: the label
// built from the control's string, the shared list, the fitting of a text
// to its room, the hold of a press until its release, and the popup menu
// of the list with the current choice ticked.
namespace choicelist
{
// The string table's text of the id; "%%" (no text) without a table.
gCString AppString(uint32_t id);
// Whether a string-table text means no text ("%%" at its start).
bool NoText(const gCString& text);
// The label put before a choice: the text of the string whose id is the
// control's, with a colon added unless it ends in one; empty for no text.
gCString ControlLabel(int32_t controlID);
// The application's shared text list of the resource, or null.
CTextList* SharedList(int32_t id);
// Rounded half away from zero, as every shown value is.
long Rounded(float value);
// Shrinks the text a point at a time, at most six times and never on from
// below 10 points, while it is wider than the room: true when it shrank.
bool ShrinkToFit(CTxWidget* text, int32_t room);
// Holds the widget modal while the button stays down (left or right), the
// application's heartbeat running: whether the pointer was over the widget
// (inside its rectangle) when the button came up. False when the widget's
// window or the application went meanwhile.
bool HoldUntilRelease(CWidget* widget, bool right);
// Opens the list as a popup menu at the pointer through the UI manager's
// menu manager, the menu id the list's resource id, the id `ticked` (none
// when `tick` is false) shown ticked and no other; the chosen item reaches
// the target as msgPopupMenuChoice. Nothing opens without a menu manager
// (the command system makes it): 0, or the menu manager's answer.
long OpenListMenu(CTextList* list, int32_t listID, bool tick, int32_t ticked, gCCmdTarget* target);

// --- The cells of the type and tab controls ---
// The first index whose item has the id; -1 when none.
long FirstIndexOf(const CTextList* list, int32_t id);
// The lists of a record: the text list's id and the shared list (null when
// it cannot be loaded), and the image list (null for text cells, also when
// the image list cannot be loaded: the text list id stays, so that the
// right-click menu still offers the choices).
struct SCellLists
{
    CTextList* m_pList = nullptr;
    gCImageList* m_pImages = nullptr;
};
SCellLists LoadCellLists(int32_t textListID, int32_t imageListID);
// The widths of n cells sharing `total` pixels: each its share of what
// remains, rounded half away from zero; with lastTakesRest the last takes
// all that remains.
void ShareWidths(int32_t total, long n, bool lastTakesRest, int32_t* widths);
// Shows choice j in a cell: its picture in the cell's image widget, or its
// text in the cell's text widget, shrunk to the cell less 6 pixels and
// then placed lower by its size.
void ShowCellChoice(CWidget* cell, int32_t imageWidgetID, int32_t textWidgetID, CTextList* list,
                    gCImageList* images, long j);
// The plain button of a cell, reporting to the target, with the choice's
// text as its tip when the cell shows a picture; null when it cannot be set
// up.
std::unique_ptr<CQK2Button> MakeCellButton(CWidget* cell, gCCmdTarget* target, CTextList* list, long j,
                                           bool imageCell);
} // namespace choicelist
