#include "CQtDialogService.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFontDialog>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>
#include "CQtTextSupport.h"
#include "CQtWindowStacking.h"
#include "CTestLog.h"

using QtText::ToQString;
using QtText::ToString;

namespace
{
QString PatternText(const CDialogService::SFileType& type)
{
    QStringList patterns;
    for (const gCString& pattern : CQtDialogService::Patterns(type))
        patterns << ToQString(pattern);
    return patterns.join(QLatin1Char(' '));
}

// The dialog, which gives a typed name its type's extension before the base
// class looks at it (and asks about replacing a file of that name).
class CFileDialog : public QFileDialog
{
public:
    CFileDialog(QWidget* parent, const CDialogService::SFileRequest& request)
        : QFileDialog(parent), m_Request(request)
    {
        const bool saving = request.eKind == CDialogService::kSaveFile;
        const long count = long(request.aTypes.size());
        setOption(QFileDialog::DontUseNativeDialog, true);
        setOption(QFileDialog::HideNameFilterDetails, true);
        if (request.eKind == CDialogService::kChooseFolder)
        {
            setAcceptMode(QFileDialog::AcceptOpen);
            setFileMode(QFileDialog::Directory);
            setOption(QFileDialog::ShowDirsOnly, true);
            if (!request.csFolder.IsEmpty())
                setDirectory(ToQString(request.csFolder));
            return;
        }
        setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        setFileMode(saving                         ? QFileDialog::AnyFile
                    : request.fMultipleSelection ? QFileDialog::ExistingFiles
                                                 : QFileDialog::ExistingFile);
        if (!request.csFolder.IsEmpty())
            setDirectory(ToQString(request.csFolder));
        if (saving)
            selectFile(ToQString(request.csName));
        if (count == 0)
            return;

        if (!saving)
        {
            QStringList all;
            for (const CDialogService::SFileType& type : request.aTypes)
                for (const gCString& pattern : CQtDialogService::Patterns(type))
                    if (!all.contains(ToQString(pattern)))
                        all << ToQString(pattern);
            AddFilter(QStringLiteral("All Supported Files"), all.join(QLatin1Char(' ')));
            m_nFirstType = 1;
        }
        for (const CDialogService::SFileType& type : request.aTypes)
            AddFilter(ToQString(type.csTitle), PatternText(type));
        if (request.fAllowOtherTypes)
            AddFilter(QStringLiteral("All Files"), QStringLiteral("*"));
        setNameFilters(m_aFilters);

        if (saving)
        {
            const long start = CDialogService::SaveStartType(request);
            if (start >= 0 && start < count)
                selectNameFilter(m_aFilters[int(m_nFirstType + start)]);
            else if (start == count)
                selectNameFilter(m_aFilters.last());
        }
        else
            selectNameFilter(m_aFilters.first());
    }

    // The popup item in effect, counted as the request counts them.
    long SelectedType() const
    {
        const long count = long(m_Request.aTypes.size());
        // Qt answers the filter as given or as shown, without its patterns.
        const QString selected = selectedNameFilter();
        long filter = long(m_aFilters.indexOf(selected));
        if (filter < 0)
            filter = long(m_aTitles.indexOf(selected));
        if (filter < 0 || filter < m_nFirstType)
            return m_Request.nSelectedType;
        return filter - m_nFirstType < count ? filter - m_nFirstType : count;
    }

    // The type the file is saved as: the one its name chose, once the
    // dialog has been answered; until then the popup's.
    long AnsweredType() const { return m_nNamedType != kNotNamed ? m_nNamedType : SelectedType(); }

    void accept() override
    {
        m_nNamedType = kNotNamed;
        const long type = SelectedType();
        if (acceptMode() == QFileDialog::AcceptSave && !m_Request.aTypes.empty())
        {
            const QStringList files = selectedFiles();
            if (!files.isEmpty() && !QFileInfo(files.first()).isDir())
            {
                std::vector<std::vector<gCString>> extensions;
                for (const CDialogService::SFileType& listed : m_Request.aTypes)
                    extensions.push_back(CQtDialogService::Extensions(listed));
                const gCString typed = ToString(files.first());
                const CDialogService::SSaveChoice choice = CDialogService::ChooseSaveName(
                    typed, extensions, type, m_Request.fAllowOtherTypes);
                m_nNamedType = choice.nType;
                if (!(choice.csPath == typed))
                    NameFile(ToQString(choice.csPath), ToQString(typed));
            }
        }
        QFileDialog::accept();
    }

    // A list the dialog opened (the completions under the name field, which
    // stay up as Return answers the dialog) holds the pointer until it
    // closes, and it closed only as the dialog was destroyed, over a second
    // after the dialog had left the screen on a busy machine: a click on the
    // window beneath meanwhile went to the list and was lost. The lists close
    // first, so that the window system has the pointer back before the
    // dialog is seen to go.
    void done(int result) override
    {
        for (QWidget* popup = QApplication::activePopupWidget(); popup && OwnsPopup(popup);)
        {
            popup->close();
            QWidget* next = QApplication::activePopupWidget();
            if (next == popup)
                break; // it would not close
            popup = next;
        }
        QFileDialog::done(result);
    }

private:
    // One of the dialog's widgets, or a list that stands for one of them (a
    // completer's list has no parent but its field as focus proxy).
    bool OwnsPopup(const QWidget* popup) const
    {
        const QWidget* owner = popup->parentWidget() ? popup : popup->focusProxy();
        return owner && (owner == this || isAncestorOf(owner));
    }

    // The name field shows the file's name with its extension. Qt leaves a
    // field that has the keyboard as the user typed it (selectFile changes
    // only a field the user is not typing in), and the base class takes the
    // field's text: the extension is added to that text itself, whether it
    // holds a bare name or a path.
    void NameFile(const QString& named, const QString& typed)
    {
        auto* field = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (field && field->hasFocus() && named.startsWith(typed))
            field->setText(field->text() + named.mid(typed.size()));
        else
            selectFile(named);
    }

    void AddFilter(const QString& title, const QString& patterns)
    {
        m_aFilters << QStringLiteral("%1 (%2)").arg(title, patterns);
        m_aTitles << title.trimmed();
    }

    static constexpr long kNotNamed = -3;

    const CDialogService::SFileRequest& m_Request;
    long m_nNamedType = kNotNamed;
    QStringList m_aFilters;
    QStringList m_aTitles;
    long m_nFirstType = 0;
};
} // namespace

std::vector<gCString> CQtDialogService::Patterns(const SFileType& type)
{
    std::vector<gCString> patterns;
    if (type.fMime)
    {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(ToQString(type.csType));
        if (mime.isValid())
            for (const QString& glob : mime.globPatterns())
                patterns.push_back(ToString(glob));
    }
    if (patterns.empty())
        for (const gCString& extension : TypeExtensions(type))
        {
            if (extension == u"*")
                return {gCString(u"*")};
            patterns.push_back(gCString(u"*.") + extension);
        }
    if (patterns.empty())
        patterns.push_back(gCString(u"*"));
    return patterns;
}

std::vector<gCString> CQtDialogService::Extensions(const SFileType& type)
{
    if (type.fMime)
    {
        const QMimeType mime = QMimeDatabase().mimeTypeForName(ToQString(type.csType));
        if (mime.isValid() && !mime.suffixes().isEmpty())
        {
            QStringList suffixes = mime.suffixes();
            suffixes.removeAll(mime.preferredSuffix());
            suffixes.prepend(mime.preferredSuffix());
            std::vector<gCString> extensions;
            for (const QString& suffix : suffixes)
                extensions.push_back(ToString(suffix.toLower()));
            return extensions;
        }
    }
    return TypeExtensions(type);
}

long CQtDialogService::RunFileDialog(const SFileRequest& request, SFileAnswer& answer)
{
    answer = SFileAnswer();
    answer.nSelectedType = request.nSelectedType;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return answer.nResult = 2;
    // No parent: the window that is active now may be a prompt on its way
    // out, which would take the dialog with it. The dialog lies over every
    // palette, transient for the painting's window, with the keyboard.
    CFileDialog dialog(nullptr, request);
    CQtWindowStacking::PrepareDialog(dialog);
    if (m_WhileOpen)
        m_WhileOpen(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return answer.nResult = 2;
    answer.nSelectedType = dialog.AnsweredType();
    for (const QString& file : dialog.selectedFiles())
    {
        answer.aPaths.push_back(ToString(file));
        if (CTestLog::IsOn())
            CTestLog::Line(("chosen " + file.toStdString()).c_str());
    }
    if (answer.aPaths.empty())
        return answer.nResult = 2;
    answer.nResult = 0;
    return 0;
}

CQtDialogService::CQtDialogService() = default;

CQtDialogService::~CQtDialogService() = default;

long CQtDialogService::ShowFontPanel()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 24;
    if (!m_pFontPanel)
    {
        m_pFontPanel = std::make_unique<QFontDialog>();
        m_pFontPanel->setModal(false);
        m_pFontPanel->setOption(QFontDialog::NoButtons);
    }
    m_pFontPanel->show();
    return 0;
}

long CQtDialogService::HideFontPanel()
{
    if (m_pFontPanel)
        m_pFontPanel->hide();
    return 0;
}

long CQtDialogService::IsFontPanelVisible()
{
    return m_pFontPanel && m_pFontPanel->isVisible() ? 1 : 0;
}
