#pragma once

#include <QDialog>

struct SearchSettings;

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The Replace dialog "置換". It shares the search text and match case with the Find dialog
// through the run-wide search settings, and always searches towards the end of the text. Its
// buttons store the settings and ask; whoever shows it finds and replaces.
class frmReplace : public QDialog {
    Q_OBJECT
public:
    frmReplace(SearchSettings &search, QWidget *parent);

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr; // search text
    QLabel *Label2 = nullptr;
    QLineEdit *Text2 = nullptr; // replacement
    QCheckBox *chkCase = nullptr;
    QPushButton *cmdFindNext = nullptr;
    QPushButton *cmdReplace = nullptr;
    QPushButton *cmdReplaceAll = nullptr;
    QPushButton *cmdReplaceAllDocuments = nullptr; // Replace All in every open document
    QPushButton *cmdcancel = nullptr;

signals:
    // 次を検索: the next match towards the end.
    void FindNextRequested();
    // 置換: the selection, when it is the search text, becomes replacement; then the next match.
    void ReplaceRequested(const QString &replacement);
    // すべて置換: every match in the text becomes replacement.
    void ReplaceAllRequested(const QString &replacement);
    void ReplaceAllDocumentsRequested(const QString &replacement);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Text1_Change();
    void storeSearch();

    SearchSettings &m_search;
};
