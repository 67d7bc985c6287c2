/*
 * Drives the dialog service through real, non-native Qt file dialogs and checks the paths, type
 * index and result code that come back. Most tests build a request, then pass it to RunAnswered
 * with a lambda that plays the user. RunAnswered makes the application and the service, notes what
 * the open dialog offers, and lets the lambda accept or reject it. Lambdas write into locals of
 * the test by reference, and the checks on those run after the dialog has returned. The last two
 * tests check the pattern helpers without a dialog and the save path through gCFileIO.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CQtDialogService.h"
#include "CScopedService.h"
#include "gCFRef.h"
#include "gCFTypeList.h"
#include "gCFileIO.h"
#include "gCString.h"

// Qt's file dialog, run for real on the offscreen platform and answered by a
// queued call from inside its modal loop; a dialog left open is closed after
// five seconds and fails the test instead of blocking it.
// Named, so that its helpers never meet another file's in a unity build.
namespace qtdialogservicetest
{
// Builds the string from pointer and length, giving a standard type that the expectations can
// compare by value.
std::u16string U(const gCString& text)
{
    return std::u16string(text.c_str(), size_t(text.GetLength()));
}

// QString::size counts UTF-16 units, so it is the right length for the data utf16 returns.
// Expected paths are built with G and read back with U, which puts them through the same string
// class as the answers.
gCString G(const QString& text)
{
    gCString string;
    string.CopySystemString(reinterpret_cast<const char16_t*>(text.utf16()), long(text.size()));
    return string;
}

// A mime value of 0 makes the type string a list of extensions, such as psd; with 1 it is a MIME
// name, such as image/jpeg, and the extensions serve as its own list.
CDialogService::SFileType Type(const char16_t* title, const char16_t* type, long mime = 0,
                               const char16_t* extensions = u"")
{
    CDialogService::SFileType fileType;
    fileType.csTitle = title;
    fileType.csType = type;
    fileType.fMime = mime;
    fileType.csExtensions = extensions;
    return fileType;
}

// Keeps the order of the texts, because some checks compare the whole list and one looks at its
// first entry.
std::vector<std::u16string> Us(const std::vector<gCString>& texts)
{
    std::vector<std::u16string> out;
    for (const gCString& t : texts)
        out.push_back(U(t));
    return out;
}

// What the dialog showed while it was open. RunAnswered fills this before the answer runs, so an
// answer may already read it, as the save test does with the filters.
struct SSeen
{
    QStringList filters;
    // The popup item shown at the start.
    QString startFilter;
    // Entries are appended and not cleared first, so a second run with the same SSeen would list
    // the popup's items twice.
    QStringList popupItems;
    // Starts as true so that a check for a non-native dialog fails if the callback did not run.
    bool native = true;
};

// Runs the dialog with a Qt application; `answer` acts on the open dialog.
long RunAnswered(const CDialogService::SFileRequest& request, CDialogService::SFileAnswer& result,
                 SSeen& seen, const std::function<void(QFileDialog&)>& answer)
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so both are
    // locals declared ahead of it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Qt allows one application object at a time. This one ends with the call, so a test can call
    // RunAnswered again, and the service declared after it is destroyed first.
    QApplication application(argc, argv);
    CQtDialogService dialogs;
    dialogs.SetWhileOpen(
        [&](QFileDialog& dialog)
        {
            seen.filters = dialog.nameFilters();
            seen.native = !dialog.testOption(QFileDialog::DontUseNativeDialog);
            // The combo box is found by the object name Qt's own widget dialog gives it. If there
            // is none, the popup fields stay empty and the checks on them fail, with no null
            // pointer used.
            if (auto* combo = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
            {
                for (int k = 0; k < combo->count(); ++k)
                    seen.popupItems << combo->itemText(k);
                seen.startFilter = combo->currentText();
            }
            // The zero timer fires once events are processed, after this callback has returned.
            // With the dialog as its context, Qt drops the call if the dialog is destroyed first.
            QTimer::singleShot(0, &dialog, [&] { answer(dialog); });
            QTimer::singleShot(5000, &dialog,
                               [&]
                               {
                                   // ADD_FAILURE records the failure without returning, so the
                                   // reject after it still runs and ends the dialog.
                                   ADD_FAILURE() << "the dialog was not answered";
                                   dialog.reject();
                               });
        });
    return dialogs.RunFileDialog(request, result);
}

CDialogService::SFileRequest PsdAndPainting(CDialogService::EFileDialog kind, const QString& folder)
{
    CDialogService::SFileRequest request;
    request.eKind = kind;
    request.csFolder = G(folder);
    request.csName = u"untitled";
    // The titles already carry a pattern in brackets, which lets the save test tell the title's
    // own text from the pattern added for Qt.
    request.aTypes = {Type(u"Photoshop PSD (*.psd)", u"psd", 0, u".psd"),
                      Type(u"Pigmora Painting (*.ptg)", u"ptg", 0, u".ptg")};
    // Counts from 0, so 1 is the painting. Tests that expect type 0 therefore prove that the
    // filter or the typed name changed it.
    request.nSelectedType = 1;
    return request;
}

// The dialog starts on the painting, the answer switches to the first filter and gives the bare
// name cat, and the result must be cat.psd with type 0.
TEST(CQtDialogService, SaveOffersOneFilterPerTypeAndNamesTheFileByTheChosenOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const CDialogService::SFileRequest request =
        PsdAndPainting(CDialogService::kSaveFile, folder.path());
    CDialogService::SFileAnswer answer;
    SSeen seen;
    const long result = RunAnswered(request, answer, seen,
                                    [&](QFileDialog& dialog)
                                    {
                                        dialog.selectNameFilter(seen.filters.first());
                                        dialog.selectFile(folder.filePath(QStringLiteral("cat")));
                                        // QFileDialog declares accept as protected, while QDialog
                                        // has it public. The call through the base class is
                                        // virtual, so QFileDialog's own checks and name handling
                                        // still run.
                                        static_cast<QDialog&>(dialog).accept();
                                    });
    EXPECT_FALSE(seen.native);
    // Each filter is the title plus a pattern in brackets, hence the doubled (*.psd). The popup
    // items checked below lack that last part and show the title as it was given.
    EXPECT_EQ(seen.filters, (QStringList{QStringLiteral("Photoshop PSD (*.psd) (*.psd)"),
                                         QStringLiteral("Pigmora Painting (*.ptg) (*.ptg)"),
                                         QStringLiteral("All Files (*)")}));
    EXPECT_EQ(seen.popupItems, (QStringList{QStringLiteral("Photoshop PSD (*.psd)"),
                                            QStringLiteral("Pigmora Painting (*.ptg)"),
                                            QStringLiteral("All Files")}));
    EXPECT_EQ(seen.startFilter, QStringLiteral("Pigmora Painting (*.ptg)"));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(answer.aPaths.size(), 1u);
    EXPECT_EQ(U(answer.aPaths[0]), U(G(folder.filePath(QStringLiteral("cat.psd")))));
    EXPECT_EQ(answer.nSelectedType, 0);
}

// The suffix .txt belongs to neither type, so the painting's extension is added after it and does
// not replace it: notes.txt becomes notes.txt.ptg. The two filters show that All Files is gone as
// well.
TEST(CQtDialogService, SaveRefusingOtherTypesAddsTheTypesExtension)
{
    QTemporaryDir folder;
    CDialogService::SFileRequest request = PsdAndPainting(CDialogService::kSaveFile, folder.path());
    request.fAllowOtherTypes = 0;
    CDialogService::SFileAnswer answer;
    SSeen seen;
    RunAnswered(request, answer, seen,
                [&](QFileDialog& dialog)
                {
                    dialog.selectFile(folder.filePath(QStringLiteral("notes.txt")));
                    static_cast<QDialog&>(dialog).accept();
                });
    EXPECT_EQ(seen.filters.size(), 2);
    ASSERT_EQ(answer.aPaths.size(), 1u);
    EXPECT_EQ(U(answer.aPaths[0]), U(G(folder.filePath(QStringLiteral("notes.txt.ptg")))));
    EXPECT_EQ(answer.nSelectedType, 1);
}

TEST(CQtDialogService, ANameTypedIntoTheNameFieldIsSavedWithTheTypesExtension)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    struct SCase
    {
        // The text put in the name field, which may be a bare name or a full path, and the full
        // path expected back.
        QString typed, saved;
        // The type saved as: the painting chosen, unless the name says another.
        long type = 1;
    };
    // A name without an extension gets .ptg, and one that has it does not get a second. For
    // cat.PSD the match ignores case: the name is kept as typed and the type becomes 0, although
    // the painting's filter is still chosen.
    const SCase cases[] = {
        {QStringLiteral("cat"), folder.filePath(QStringLiteral("cat.ptg"))},
        {QStringLiteral("cat.ptg"), folder.filePath(QStringLiteral("cat.ptg"))},
        {folder.filePath(QStringLiteral("dog")), folder.filePath(QStringLiteral("dog.ptg"))},
        {QStringLiteral("cat.PSD"), folder.filePath(QStringLiteral("cat.PSD")), 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        CDialogService::SFileRequest request = PsdAndPainting(CDialogService::kSaveFile, folder.path());
        request.fAllowOtherTypes = 0;
        CDialogService::SFileAnswer answer;
        SSeen seen;
        // Stays false if the answer stops early, so the check after the run also catches a field
        // that was not found.
        bool typing = false;
        RunAnswered(request, answer, seen,
                    [&](QFileDialog& dialog)
                    {
                        // As the user leaves it: the field has the keyboard
                        // and holds what was typed over the proposed name.
                        auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                        // A failed ASSERT leaves only this lambda. The dialog then stays open
                        // until the five-second timer rejects it.
                        ASSERT_NE(field, nullptr);
                        dialog.activateWindow();
                        // A widget gets the keyboard only in an active window, and activation
                        // arrives as an event. The loop gives up after 200 rounds of up to 10 ms,
                        // about two seconds, well before the five-second timer.
                        for (int k = 0; k < 200 && !dialog.isActiveWindow(); ++k)
                            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                        field->setFocus();
                        field->setText(c.typed);
                        // Read before accept, since closing the dialog takes the focus away from
                        // the field.
                        typing = field->hasFocus();
                        static_cast<QDialog&>(dialog).accept();
                    });
        EXPECT_TRUE(typing) << "the field had the keyboard";
        ASSERT_EQ(answer.aPaths.size(), 1u);
        EXPECT_EQ(U(answer.aPaths[0]), U(G(c.saved)));
        EXPECT_EQ(answer.nSelectedType, c.type);
    }
}

// The popup starts on the combined filter even though the request selects type 1. The type
// answered comes from the suffix of a.ptg and is an index into the request's types: the combined
// entry at the top of the popup does not shift it.
TEST(CQtDialogService, OpenStartsOnAllTheTypesAndKeepsTheSelectedItem)
{
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("a.ptg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const CDialogService::SFileRequest request =
        PsdAndPainting(CDialogService::kOpenFile, folder.path());
    CDialogService::SFileAnswer answer;
    SSeen seen;
    const long result = RunAnswered(request, answer, seen,
                                    [&](QFileDialog& dialog)
                                    {
                                        dialog.selectFile(file.fileName());
                                        static_cast<QDialog&>(dialog).accept();
                                    });
    ASSERT_EQ(seen.filters.size(), 4);
    EXPECT_EQ(seen.filters[0], QStringLiteral("All Supported Files (*.psd *.ptg)"));
    EXPECT_EQ(seen.startFilter, QStringLiteral("All Supported Files"));
    EXPECT_EQ(result, 0);
    ASSERT_EQ(answer.aPaths.size(), 1u);
    EXPECT_EQ(U(answer.aPaths[0]), U(G(file.fileName())));
    EXPECT_EQ(answer.nSelectedType, 1);
}

// Cancelling gives 2 both as the return value and in the answer, with no path, so a caller can
// tell it from success by either.
TEST(CQtDialogService, CancellingAnswersTwo)
{
    QTemporaryDir folder;
    const CDialogService::SFileRequest request =
        PsdAndPainting(CDialogService::kSaveFile, folder.path());
    CDialogService::SFileAnswer answer;
    SSeen seen;
    EXPECT_EQ(RunAnswered(request, answer, seen, [](QFileDialog& dialog) { dialog.reject(); }), 2);
    EXPECT_EQ(answer.nResult, 2);
    EXPECT_TRUE(answer.aPaths.empty());
}

TEST(CQtDialogService, ChoosingAFolderShowsFoldersOnlyAndAnswersTheFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Brushes")));
    CDialogService::SFileRequest request;
    request.eKind = CDialogService::kChooseFolder;
    request.csFolder = G(folder.path());
    CDialogService::SFileAnswer answer;
    SSeen seen;
    // Starts on a mode other than the expected one, so the check passes only if the lambda read
    // the mode from the dialog.
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    bool dirsOnly = false;
    QString startedIn;
    const long result = RunAnswered(request, answer, seen,
                                    [&](QFileDialog& dialog)
                                    {
                                        mode = dialog.fileMode();
                                        dirsOnly = dialog.testOption(QFileDialog::ShowDirsOnly);
                                        startedIn = dialog.directory().absolutePath();
                                        dialog.selectFile(folder.filePath(QStringLiteral("Brushes")));
                                        static_cast<QDialog&>(dialog).accept();
                                    });
    EXPECT_EQ(mode, QFileDialog::Directory);
    EXPECT_TRUE(dirsOnly);
    EXPECT_FALSE(seen.native);
    EXPECT_EQ(startedIn, QDir(folder.path()).absolutePath());
    EXPECT_EQ(result, 0);
    ASSERT_EQ(answer.aPaths.size(), 1u);
    EXPECT_EQ(U(answer.aPaths[0]), U(G(folder.filePath(QStringLiteral("Brushes")))));

    // The same request runs again with a fresh answer, so that the path from the accepted run
    // cannot be mistaken for one left by cancelling.
    CDialogService::SFileAnswer cancelled;
    EXPECT_EQ(RunAnswered(request, cancelled, seen, [](QFileDialog& dialog) { dialog.reject(); }),
              2);
    EXPECT_TRUE(cancelled.aPaths.empty());
}

// Return in the name field answers the dialog while the list of completions
// under it is still up, holding the pointer: the list must be gone before
// the dialog leaves the screen, or a click on the window beneath, made once
// the dialog has gone, goes to the list and is lost.
TEST(CQtDialogService, ListsTheDialogOpenedAreClosedBeforeItLeavesTheScreen)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("Brushes")));
    struct SCase
    {
        const char* how;
        bool accept;
    };
    const SCase cases[] = {{"accepted", true}, {"cancelled", false}};
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.how);
        CDialogService::SFileRequest request;
        request.eKind = CDialogService::kChooseFolder;
        request.csFolder = G(folder.path());
        CDialogService::SFileAnswer answer;
        SSeen seen;
        // Guards the main check: had the list not been up at all, upAtHide would be false without
        // proving anything.
        bool listShown = false;
        // Whether the list was still up when the dialog hid.
        bool upAtHide = false;
        bool hid = false;
        // Declared outside the answer so that it outlives the dialog it watches. The handler is
        // empty until the answer sets it, which is why the filter tests it before calling.
        struct CHideWatch : QObject
        {
            std::function<void()> onHide;
            bool eventFilter(QObject*, QEvent* event) override
            {
                // Returning false passes the event on, so the dialog still handles its own hiding.
                if (event->type() == QEvent::Hide && onHide)
                    onHide();
                return false;
            }
        } watch;
        const long result = RunAnswered(
            request, answer, seen,
            [&](QFileDialog& dialog)
            {
                auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                ASSERT_NE(field, nullptr);
                // Completions from a list in memory, so that the list shows at
                // once rather than when the file system has been read.
                auto* completer = new QCompleter(
                    QStringList{QStringLiteral("Brushes"), QStringLiteral("Brushwork")}, field);
                field->setCompleter(completer);
                field->setText(QStringLiteral("Brush"));
                // Setting the text from code does not start a completion as typing does, so the
                // prefix is given and the list opened by hand. Both entries begin with Brush, so
                // both match.
                completer->setCompletionPrefix(QStringLiteral("Brush"));
                completer->complete();
                QAbstractItemView* list = completer->popup();
                // Being visible is not enough: the list must also be Qt's active popup, the widget
                // that receives the mouse input.
                listShown = list->isVisible() && QApplication::activePopupWidget() == list;
                dialog.selectFile(folder.filePath(QStringLiteral("Brushes")));
                // The list is captured by value because the local pointer ends with the lambda,
                // and QPointer turns null if the list is deleted before the dialog hides. The
                // flags are captured by reference and belong to the loop round outside.
                watch.onHide = [&, list = QPointer<QAbstractItemView>(list)]
                {
                    // Only the first hide counts; a later one would overwrite the result with the
                    // state after the dialog had gone.
                    if (hid)
                        return;
                    hid = true;
                    upAtHide =
                        (list && list->isVisible()) || QApplication::activePopupWidget() != nullptr;
                };
                // Installed once the list is up and the handler is set, just before the dialog is
                // answered.
                dialog.installEventFilter(&watch);
                if (c.accept)
                    static_cast<QDialog&>(dialog).accept();
                else
                    dialog.reject();
            });
        ASSERT_TRUE(listShown) << "the completions showed over the dialog";
        EXPECT_TRUE(hid);
        EXPECT_FALSE(upAtHide) << "the list still held the pointer as the dialog went";
        if (c.accept)
        {
            EXPECT_EQ(result, 0);
            ASSERT_EQ(answer.aPaths.size(), 1u);
            EXPECT_EQ(U(answer.aPaths[0]), U(G(folder.filePath(QStringLiteral("Brushes")))));
        }
        else
            EXPECT_EQ(result, 2);
    }
}

// No application is created here, and the call must return 2, the same code as a cancelled dialog.
TEST(CQtDialogService, WithoutAnApplicationEveryDialogIsCancelled)
{
    CQtDialogService dialogs;
    CDialogService::SFileRequest request;
    CDialogService::SFileAnswer answer;
    EXPECT_EQ(dialogs.RunFileDialog(request, answer), 2);
}

TEST(CQtDialogService, PatternsAndExtensionsOfTypes)
{
    EXPECT_EQ(Us(CQtDialogService::Patterns(Type(u"", u"psd"))), (std::vector<std::u16string>{u"*.psd"}));
    EXPECT_EQ(Us(CQtDialogService::Patterns(Type(u"", u"*"))), (std::vector<std::u16string>{u"*"}));
    EXPECT_EQ(Us(CQtDialogService::Patterns(Type(u"", u""))), (std::vector<std::u16string>{u"*"}));
    // Entries are separated by semicolons and the leading dot is optional, so jpg and .jpeg both
    // become a star, a dot and the extension.
    EXPECT_EQ(Us(CQtDialogService::Patterns(Type(u"", u"jpg;.jpeg"))),
              (std::vector<std::u16string>{u"*.jpg", u"*.jpeg"}));
    // A MIME type allows what the MIME database gives it; one it does not
    // know falls back to the type's own extensions.
    const auto jpeg = Us(CQtDialogService::Patterns(Type(u"", u"image/jpeg", 1, u".jpg")));
    // Searched for rather than compared as a list, because the MIME database may give further
    // names and its order is its own.
    EXPECT_NE(std::find(jpeg.begin(), jpeg.end(), u"*.jpeg"), jpeg.end());
    EXPECT_NE(std::find(jpeg.begin(), jpeg.end(), u"*.jpg"), jpeg.end());
    EXPECT_EQ(Us(CQtDialogService::Patterns(Type(u"", u"image/x-not-known", 1, u".nkn"))),
              (std::vector<std::u16string>{u"*.nkn"}));
    const auto extensions = Us(CQtDialogService::Extensions(Type(u"", u"image/jpeg", 1, u".jpg")));
    ASSERT_FALSE(extensions.empty());
    // Extensions come without star or dot. The type's own .jpg must be first, while jpeg may stand
    // anywhere in the list.
    EXPECT_EQ(extensions.front(), u"jpg");
    EXPECT_NE(std::find(extensions.begin(), extensions.end(), u"jpeg"), extensions.end());
}
// Through the file services: the filter the user saved with becomes the type
// list's default entry, so whoever keeps the list knows the chosen type; a
// cancelled save leaves the list as it was.
TEST(CQtDialogService, TheSaveDialogWritesTheChosenFilterBackAsTheListsDefault)
{
    QTemporaryDir folder;
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    CQtDialogService dialogs;
    // InitSaveFRef below is not handed a service, so this one is installed for it to find.
    // Declared after the service, it is destroyed before it.
    CScopedService<CDialogService> install(&dialogs);
    for (const bool accept : {true, false})
    {
        SCOPED_TRACE(accept ? "saved" : "cancelled");
        // A new list for each round, so the cancelled round starts from 27 again and not from the
        // 28 the saved round left.
        gCFTypeList list;
        // 27 and 28 are the entries' ids, not positions: the default is set, and read back below,
        // as an id.
        ASSERT_EQ(list.AddCustomType(27, gCString(u"Painting"), gCString(u".ptg"), 0), 0);
        ASSERT_EQ(list.AddCustomType(28, gCString(u"Swatches"), gCString(u".sw"), 0), 0);
        ASSERT_EQ(list.SetDefaultEntry(27), 0);
        list.m_fAllowOtherTypes = 0;
        QStringList filters;
        // Set again in each round, because the callback refers to that round's locals.
        dialogs.SetWhileOpen(
            [&](QFileDialog& dialog)
            {
                filters = dialog.nameFilters();
                QTimer::singleShot(0, &dialog,
                                   [&]
                                   {
                                       if (!accept)
                                           return dialog.reject();
                                       // Index 1 is the Swatches filter. QList::value returns an
                                       // empty string if the entry is missing, so a short list
                                       // reaches the size check below and does not stop the
                                       // program here.
                                       dialog.selectNameFilter(filters.value(1));
                                       dialog.selectFile(folder.filePath(QStringLiteral("set")));
                                       static_cast<QDialog&>(dialog).accept();
                                   });
                // Keeps a dialog that was not answered from blocking the run. In the saved round
                // the reject shows up as result 2 where 0 is expected.
                QTimer::singleShot(5000, &dialog, [&] { dialog.reject(); });
            });
        gCFRef ref;
        ASSERT_EQ(ref.SetFileReference(G(folder.filePath(QStringLiteral("untitled.ptg")))), 0);
        EXPECT_EQ(gCFileIO::InitSaveFRef(&ref, &list), accept ? 0 : 2);
        ASSERT_EQ(filters.size(), 2);
        // In the saved round, choosing Swatches moves the default from 27 to 28, and the bare name
        // set comes back as set.sw in place of untitled.ptg.
        EXPECT_EQ(list.m_nDefaultEntry, accept ? 28 : 27);
        if (accept)
        {
            EXPECT_EQ(U(ref.FileReference()), U(G(folder.filePath(QStringLiteral("set.sw")))));
        }
    }
}
} // namespace qtdialogservicetest
