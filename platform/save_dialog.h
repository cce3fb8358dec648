#pragma once

#include <QString>

#include <filesystem>

class QWidget;

namespace platform {

// The save-file dialog with its settings; FileName keeps the path last confirmed, for the
// whole run, and pre-fills the next showing.
class TSaveDialog {
public:
    // The default extension, without star or dot: Qt appends it to a typed name that has none.
    QString DefaultExt;
    // File types as "display name|pattern" pairs separated by "|".
    QString Filter;
    QString FileName;

    // Shows the dialog modally over parent; true when the user confirmed a file name, which
    // then is in FileName. No overwrite confirmation is asked.
    bool Execute(QWidget* parent);

    // Qt's name filters for Filter: "Rich Text File (RTF)|*.rtf" gives "Rich Text File (RTF) (*.rtf)".
    static QStringList NameFilters(const QString& filter);

    // FileName as the system names the file, for writing it.
    std::filesystem::path FilePath() const;
};

} // namespace platform
