#pragma once

#include <QObject>

// How the Open command treats a file, as each user chose it: by its own limit of 65,000 bytes
// (the first choice), or as a recent entry loads a file, any size up to the guard. Kept in the
// per-user settings store beside the view choices (application "Veltrin", section "Options").
class OpenOptions : public QObject {
    Q_OBJECT
public:
    // Reads the choice from the store.
    explicit OpenOptions(QObject *parent = nullptr);

    bool LargeFiles() const { return m_largeFiles; }
    // Writes the store at once and tells when the choice changed.
    void SetLargeFiles(bool on);

signals:
    void LargeFilesChanged(bool on);

private:
    bool m_largeFiles = false;
};
