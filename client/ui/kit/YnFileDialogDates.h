#pragma once
// Qt's own file dialog writes the dates of its detail view in the language
// of the desktop's locale (its file model asks the system locale), while the
// program speaks Chinese whatever the desktop's language: with this
// installed, every file dialog of the program writes them in the program's
// locale (QLocale()) instead. It also opens the dialog wide enough to show
// every column of the detail view whole (Qt sizes them for its own sample
// texts and opens narrower than their sum).
class QFileDialog;

// Installs the rule for every file dialog the application opens from now
// on (also those of QFileDialog's static functions). Needs a QApplication;
// a second call changes nothing.
void ynInstallFileDialogDates();

// Gives one file dialog the program's dates and its columns their widths; a
// dialog that already has them or shows the desktop's own dialog (no Qt
// widgets) is left as it is.
void ynUseProgramDates(QFileDialog* dialog);
