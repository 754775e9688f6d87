// Bibliant - personal reference manager.
// The small dialogs of the user-interaction port. Each works from the keyboard (mnemonics on
// the labels, OK as the default button, Escape for Cancel), lays itself out for the system
// font, and names its controls for assistive technology.
#pragma once

#include "platform/ui.h"

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

namespace vellox::ui {

// A question with a line of text.
class PromptDialog : public QDialog {
    Q_OBJECT
public:
    PromptDialog(const QString& prompt, const QString& initial, QWidget* parent);
    QString Text() const;

private:
    QLineEdit* m_edit;
};

// The library-folder chooser: the open library's folders as a tree, and the folder path as
// text that may name a new folder.
class LibraryFolderDialog : public QDialog {
    Q_OBJECT
public:
    // `libraryName` labels the main library folder at the top of the tree.
    LibraryFolderDialog(const QString& title, const QString& libraryName,
                        const std::vector<std::u16string>& folders, const QString& initial,
                        QWidget* parent);
    // "Name\Sub\" as typed or picked; empty for the main library folder.
    QString Folder() const;

private:
    void SelectPath(const QString& path);
    QTreeWidget* m_tree;
    QLineEdit* m_path;
};

// The result-range chooser: "From:" and "to:" under "Get results", numbered from 1. OK asks
// `check` about the typed texts; a refusal shows its message, puts the focus in the field
// named (0 From, 1 to) and keeps the dialog open.
class RangeDialog : public QDialog {
    Q_OBJECT
public:
    using Check =
        std::function<bool(const QString& from, const QString& to, QString& error, int& field)>;
    RangeDialog(const RangeChoice& choice, Check check, QWidget* parent);
    void accept() override;

private:
    Check m_check;
    QLineEdit* m_from;
    QLineEdit* m_to;
};

// The login box: "User ID:", "Password:", "Institution:"; items not asked are disabled.
class LoginDialog : public QDialog {
    Q_OBJECT
public:
    LoginDialog(const LoginChoice& choice, QWidget* parent);
    void Fill(LoginChoice& choice) const;

private:
    QLineEdit* m_user;
    QLineEdit* m_password;
    QLineEdit* m_group;
};

// OK and Cancel with OK as the default button.
QDialogButtonBox* OkCancelButtons(QDialog* dialog);

// A label for `buddy` whose text carries its mnemonic ("Search &for:"); the buddy (and the text
// field of an editable combo box) is named for assistive technology after the text without the
// mnemonic mark and the colon.
QLabel* MnemonicLabel(const QString& text, QWidget* buddy, QWidget* parent);

} // namespace vellox::ui
