#pragma once

#include <QWidget>

class ToolbarButton;

// The picture strip docked to the top of the frame with the five toolbar buttons.
class picToolbar : public QWidget {
    Q_OBJECT
public:
    explicit picToolbar(QWidget *parent);

    ToolbarButton *imgFileNewButton = nullptr;  // Save
    ToolbarButton *imgFileOpenButton = nullptr;
    ToolbarButton *imgCutButton = nullptr;
    ToolbarButton *imgCopyButton = nullptr;
    ToolbarButton *imgPasteButton = nullptr;

    // Save, Cut, Copy and Paste come and go together; Open stays.
    void SetDocumentButtonsVisible(bool visible);
};
