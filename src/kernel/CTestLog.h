#pragma once
#include <cstdint>

// A log that tests of the running program read: when the environment
// variable PIGMORA_TEST_LOG names a file, each line is appended to it as it
// happens (one write, so lines of one process never interleave); without the
// variable every call returns at once and nothing is written. Lines:
//   command 0x<8 hex digits>     a command the interface ran
//   content <x> <y> <w> <h>      the main window's content in its top-level
//                                window (pixels from its top left)
//   menubar <n>                  the menu bar's items follow, n lines of
//   baritem <x> <y> <w> <h> <title>   each in top-level window pixels
//   menu <id> <n>                a menu opened; its items follow, n lines of
//   menuitem <x> <y> <w> <h> <enabled> <ticked> <title>
//                                in screen pixels, enabled and ticked 0 or 1
//                                as validation left them, each item
//   menukey <text>               with a key text followed by it
//   menuchoice <id> <tag>        an item of the menu was chosen
//   menuclosed <id>              the menu closed
//   stencils <n>                 the stencils on the canvas, n lines of
//   stencil <id> <type> <x0> <y0> <x1> <y1>   each with its two ends (a
//                                ruler's bar's) in the content's pixels
//   overlay <id>                 the transform overlay went to that stencil
//   launch <url>                 what the launcher was asked to open
//                                (encoded; a file as a file: URL), which
//                                it then does not open
//   script <event> <state>       the script manager: start (its temporary
//                                folder made), heartbeat (the first it
//                                took), state (a change), end (destroyed)
//   page <group> <n>             a resource pane filled its page; its tiles
//   tile <file name>             follow, n lines, each its file's name
//                                (in the 8-bit text of gCString::Ascii)
//   splash <id>                  the splash screen's status shows string
//                                id (-1: cleared), logged while it is open
//   shortcutview <x> <y> <w> <h>  the keyboard shortcuts pane laid out its
//   shortcutmenu <x> <y> <w> <h>  list: the list's view, its menu button,
//   shortcutok <x> <y> <w> <h>    its OK button, and
//   shortcutrows <n>             n rows in order, each
//   shortcutrow <id> <visible> <x> <y> <w> <h>   (a heading's or command's
//                                id in eight hex digits), all on the screen
//   question <id> [<button> <x> <y> <w> <h>]...   a yes/no question shown,
//                                its visible buttons by id, on the screen
//   alert <title>: <message>     a message box came up (its line ends
//                                written " | ")
//   layername <index> <name>     the layer pane shows the layer's new
//                                name (in the 8-bit text of gCString::Ascii)
//   note <text>                  the note editor was accepted with this
//                                text (in the 8-bit text of gCString::Ascii)
//   spraygrid <x> <y> <w> <h>    the spray variation panel showed: its first
//                                pip's top left on the screen, and a pip's
//                                size (pips lie a pixel apart)
//   sprayvalue <row> <col> <n>   the panel's overlay shows the cell's
//                                amount, read from the tool, in percent
//   prefview <x> <y> <w> <h>     the preferences pane laid out its list:
//   prefok <x> <y> <w> <h>       the list's view, the OK button, each
//   prefpage <id> <collapsed> <x> <y> <w> <h>   page's header, and each
//   prefcontrol <id> <value> <x> <y> <w> <h>    shown control of an open
//                                page with its value, on the screen
//   prefend                      the end of that layout
//   progress <percent>           the progress pane's bar moved to it and the
//                                windows were let repaint
//   scrap <undo|redo> <result> <can undo> <can redo>   the scrap panel's
//                                menu stepped its history (result -1: there
//                                was no step to take)
//   active <0 or 1>              the application went to the background (its
//                                palettes hide) or came back to the front
//   chosen <path>                a file dialog was accepted with the path
//   puck <mode> <dx> <dy>        a press on the symmetry puck ended: the
//                                drag's mode (0 move, 1 turn, 2 segments;
//                                -1: a click) and how far the pointer went
//   notebox <x> <y>              a script's note was placed with its window's
//                                content's top left there, on the screen
//   cursor <id>                  the cursor manager chose another cursor
//                                for the pointer: -1 the system arrow (the
//                                pointer away from the canvas, nothing of
//                                the program's drawn for it), -2 the brush
//                                outline, 0 none, else a cursor picture's
//                                id; told once what the old one drew is
//                                erased and its redraw asked for
//   palettedrag <x> <y> <w> <h>  a palette window's drag by the pointer
//                                ended (its release taken and reported)
//                                with the window's content there, on the
//                                screen
//   ready                        the painting's window has drawn itself on
//                                the screen once the interface was whole: a
//                                stroke can start (once per process)
// Any thread.
class CTestLog
{
public:
    // Whether the variable names a file.
    static bool IsOn();
    // Appends the text and a line end.
    static void Line(const char* text);
    // "command 0x...": the command id in eight hex digits.
    static void Command(uint32_t commandID);
};
