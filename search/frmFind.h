#pragma once

#include <QDialog>
#include <array>

struct SearchSettings;

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The Find dialog "文字列の検索": collects the search text and options into the run-wide search
// settings and asks for one search step per press of its Find button; whoever shows it runs the
// step. It is made afresh for every Find command and stays open across Find presses until
// Cancel or its close box.
class frmFind : public QDialog {
    Q_OBJECT
public:
    frmFind(SearchSettings &search, QWidget *parent);

    QLabel *Label1 = nullptr;
    QLineEdit *Text1 = nullptr;
    QPushButton *cmdFind = nullptr;
    QPushButton *cmdcancel = nullptr;
    QCheckBox *chkCase = nullptr;
    QGroupBox *Frame1 = nullptr;
    std::array<QRadioButton *, 2> optDirection{}; // 0 up, 1 down

signals:
    // Find was pressed: the settings hold the text and options to search with.
    void FindRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void Form_Load();
    void Text1_Change();
    void chkCase_Click();
    void optDirection_Click(int index);
    void cmdFind_Click();
    void cmdcancel_Click();

    SearchSettings &m_search;
};
