#pragma once

#include "fileaccess/FileStamp.h"
#include "document/TextModel.h"
#include "encoding/TextEncoding.h"

#include <QObject>
#include <QString>
#include <optional>

class QTextDocument;

// What one open document is, apart from any window that shows it: its text (the model and the
// toolkit's document under it), where it is saved, how it is written, what the file was when
// last read or written, and whether it has changed since. A window shows one; the commands, the
// save, the recovery copies and the status bar read it.
class Document : public QObject {
    Q_OBJECT
public:
    explicit Document(QObject *parent = nullptr);
    ~Document() override;

    TextModel &Model() { return *m_model; }
    const TextModel &Model() const { return *m_model; }
    // The toolkit's document the text box lays out.
    QTextDocument *TextDocument() const { return m_text; }
    QString Text() const { return m_model->Text(); }

    // "無題", "無題:2" or the file's path upper-cased; what Save and the untitled test go by.
    QString Title() const { return m_title; }
    void SetTitle(const QString &title);
    // Untitled while the title begins with "無題".
    bool IsUntitled() const;

    // The path Save writes to. The title shows it upper-cased, but on a case-sensitive file
    // system only the path as opened or saved names the file.
    QString FilePath() const { return m_filePath; }
    void SetFilePath(const QString &path);
    // Where Save writes a titled document: the path as it was opened or saved, else the title.
    QString SavePath() const { return m_filePath.isEmpty() ? m_title : m_filePath; }

    // The encoding Save writes in: the one the file came in, or the one the user chose since.
    TextEncoding Encoding() const { return m_encoding; }
    void SetEncoding(TextEncoding encoding);
    // The kind of line break Enter types and a save ends with.
    LineBreak TypedBreak() const { return m_model->TypedBreak(); }
    void SetTypedBreak(LineBreak kind) { m_model->SetTypedBreak(kind); }

    // What the file was when this document last read or wrote it; none when the text did not
    // come from the file as it is now (a new document, one restored from a recovery copy).
    std::optional<FileStamp> DiskStamp() const { return m_diskStamp; }
    void SetDiskStamp(const std::optional<FileStamp> &stamp) { m_diskStamp = stamp; }

    // The text holds U+FFFD for bytes of the file that could not be read; a save must not put
    // U+FFFD in their place, whatever the encoding.
    bool HasUnreadableBytes() const { return m_unreadable; }
    void SetUnreadableBytes(bool unreadable) { m_unreadable = unreadable; }
    // The file as read would not be written back as the same bytes (a wrong guess, a code
    // written another way): the first save asks before it writes. faithful: an encoding that
    // reads the file whole and writes it back as it is, when there is one.
    bool SaveWouldChangeFile() const { return m_saveChangesFile; }
    std::optional<TextEncoding> FaithfulReading() const { return m_faithfulReading; }
    void SetSaveWouldChangeFile(bool changes, std::optional<TextEncoding> faithful = std::nullopt)
    {
        m_saveChangesFile = changes;
        m_faithfulReading = faithful;
    }

    // Whether the text differs from its file (or, untitled, from nothing). Every call is told,
    // even one that changes nothing: the registry's flag for the slot follows it, and may have
    // been set on its own.
    // Set unchanged, the text as it is becomes the saved one, which undo and redo may come back
    // to; set changed, the document differs from its file whatever the text (an encoding chosen,
    // a copy restored), until it is saved again.
    bool IsChanged() const { return m_changed; }
    void SetChanged(bool changed);
    // The text changed: the document is changed unless the text is back at the saved one.
    void TextChanged();

signals:
    void TitleChanged();
    void FilePathChanged();
    // The encoding Save writes in is another now.
    void EncodingChanged(TextEncoding encoding);
    void ChangedSet(bool changed);

private:
    QTextDocument *m_text = nullptr;
    TextModel *m_model = nullptr;
    QString m_title;
    QString m_filePath;
    std::optional<FileStamp> m_diskStamp;
    TextEncoding m_encoding = TextEncoding::Cp932;
    bool m_unreadable = false;
    bool m_saveChangesFile = false;
    std::optional<TextEncoding> m_faithfulReading;
    bool m_changed = false;
};
