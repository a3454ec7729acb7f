#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// The folders the layout file pset.txt and the phrase file settei.txt can live in.
struct DataFolders {
    QString program;      // the folder that holds the program
    QString user;         // the per-user folder, $XDG_CONFIG_HOME/Veltrin
    QStringList defaults; // installed defaults, the first that holds a file wins

    // For a program in programFolder: the per-user folder from QStandardPaths; the defaults in
    // share/veltrin-korvi beside the program's own bin folder, then in the system's data folders.
    static DataFolders ForProgram(const QString &programFolder);
};

// Where one of those files is kept.
//
// Next to the program when a copy is there and the program's folder can be written: a build
// folder or a folder of the user's own works as it always has. Otherwise (an installed program
// in a folder the user cannot write) in the per-user folder, whose copy is seeded on first use
// from the one next to the program or from the installed defaults, so the user can edit it.
class DataFile {
public:
    DataFile(DataFolders folders, QString name);

    // Where start-up reads the file. Seeds the per-user copy first when that is where the file
    // is kept and there is none yet; when the copy cannot be made, the source is read instead.
    QString PathToRead() const;

    // Writes the whole file back where it was read when that can still be written, otherwise in
    // the per-user folder (made when missing). The failure in words, naming the file.
    std::optional<QString> Write(const QByteArray &bytes) const;

    QString ProgramPath() const;
    QString UserPath() const;

private:
    bool keptNextToProgram() const;
    QString defaultSource() const;

    DataFolders m_folders;
    QString m_name;
};
