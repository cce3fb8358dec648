/*
 * Runs Qt's save dialog from the stored settings and copies the chosen path back into FileName
 * only on acceptance, so a cancelled showing leaves the earlier path for FilePath and the next
 * Execute.
 */
#include "platform/save_dialog.h"

#include "report/file_replace.h"

#include <QFileDialog>

namespace platform {

QStringList TSaveDialog::NameFilters(const QString& filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are taken in pairs, so a last name without a pattern is dropped: "A|*.a|B" gives just
    // "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        filters << parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
    return filters;
}

bool TSaveDialog::Execute(QWidget* parent)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog.setNameFilters(NameFilters(Filter));
    dialog.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty())
        dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    FileName = dialog.selectedFiles().constFirst();
    return true;
}

std::filesystem::path TSaveDialog::FilePath() const
{
    return report::FileSystemPath(FileName);
}

} // namespace platform
