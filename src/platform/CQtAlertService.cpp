/*
 * Puts messages and questions to the user in blocking message boxes and turns the button clicked
 * into a number for the caller. Every call first checks that widgets can be shown; if not, the
 * text goes to standard error and the caller gets the answer that agrees to nothing. Otherwise a
 * box local to the call takes the shared set-up, then its own buttons, and runs until it is
 * closed.
 */
#include "CQtAlertService.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QString>
#include <cstdio>

#include "CQtWindowStacking.h"
#include "CTestLog.h"
#include "gCString.h"
#include "CQtTextSupport.h"

using QtText::ToQString;

namespace
{
// Message boxes are widgets, so a plain QCoreApplication is not enough; the cast also yields null
// when no application exists.
bool HaveApplication(const gCString& message, const gCString& title)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    const QByteArray line = (ToQString(title) + QStringLiteral(": ") + ToQString(message)).toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    return false;
}

void Prepare(QMessageBox& box, const gCString& message, const gCString& title)
{
    box.setWindowTitle(ToQString(title));
    // Qt's default is to detect the format, which would render text that looks like HTML as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(ToQString(message));
    box.setIcon(QMessageBox::NoIcon);
    // Over every palette, with the keyboard.
    CQtWindowStacking::PrepareDialog(box);
}
} // namespace

long CQtAlertService::MessageBox(const gCString& message, const gCString& title)
{
    if (!HaveApplication(message, title))
        return 0;
    if (CTestLog::IsOn())
    {
        QString line = QStringLiteral("alert ") + ToQString(title) + QStringLiteral(": ") + ToQString(message);
        // Keeps the entry on one line: "A\r\nB" is logged as "A | B".
        line.replace(QLatin1Char('\n'), QStringLiteral(" | ")).remove(QLatin1Char('\r'));
        CTestLog::Line(line.toUtf8().constData());
    }
    QMessageBox box;
    Prepare(box, message, title);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return 1;
}

long CQtAlertService::YesNoBox(const gCString& message, const gCString& title)
{
    if (!HaveApplication(message, title))
        return 0;
    QMessageBox box;
    Prepare(box, message, title);
    QPushButton* yes = box.addButton(QStringLiteral("Yes"), QMessageBox::YesRole);
    box.addButton(QStringLiteral("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    // Anything but a click on Yes counts as no, including a box dismissed from the keyboard.
    return box.clickedButton() == yes ? 1 : 0;
}

long CQtAlertService::SaveChangesBox(const gCString& message, const gCString& title, const gCString& saveLabel)
{
    // A question that could not be asked must not pass for permission to discard the changes.
    if (!HaveApplication(message, title))
        return kCancel;
    QMessageBox box;
    Prepare(box, message, title);
    QPushButton* save = box.addButton(ToQString(saveLabel), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QMessageBox::Discard);
    box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(save);
    box.exec();
    if (box.clickedButton() == save)
        return kSave;
    // Only an explicit Discard gives up the changes; closing the box any other way cancels.
    return box.clickedButton() == discard ? kDontSave : kCancel;
}
