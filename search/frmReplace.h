#pragma once

#include <QDialog>

class Editor;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Replace dialog "置換". It shares the search text and match case with the Find dialog
// through the run-wide search settings, and always searches towards the end of the text.
class frmReplace : public QDialog {
    Q_OBJECT
public:
    explicit frmReplace(Editor &editor);

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr; // search text
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr; // replacement
    QCheckBox *chkCase = nullptr;
    QPushButton *cmdFindNext = nullptr;
    QPushButton *cmdReplace = nullptr;
    QPushButton *cmdReplaceAll = nullptr;
    QPushButton *cmdcancel = nullptr;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Text1_Change();
    void storeSearch();

    Editor &m_editor;
};
