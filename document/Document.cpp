#include "document/Document.h"

#include <QPlainTextDocumentLayout>
#include <QTextDocument>

Document::Document(QObject *parent)
    : QObject(parent)
    , m_title(QStringLiteral("無題"))
{
    m_text = new QTextDocument(this);
    // The layout a plain text box needs; the model reads its changes only once there is one.
    m_text->setDocumentLayout(new QPlainTextDocumentLayout(m_text));
    m_model = new TextModel(m_text, this);
    // An undo or redo of several steps tells each change of the text on the way, before the
    // history has finished moving; once it has, the document is changed or not by where it ended.
    connect(m_model, &TextModel::UndoRedoChanged, this, [this] {
        const bool changed = !m_model->AtSaved();
        if (changed != m_changed) {
            m_changed = changed;
            emit ChangedSet(changed);
        }
    });
}

Document::~Document()
{
    // The model goes before the toolkit's document it reads.
    delete m_model;
    m_model = nullptr;
}

bool Document::IsUntitled() const
{
    return m_title.startsWith(QStringLiteral("無題"));
}

void Document::SetTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    emit TitleChanged();
}

void Document::SetFilePath(const QString &path)
{
    if (path == m_filePath)
        return;
    m_filePath = path;
    emit FilePathChanged();
}

void Document::SetEncoding(TextEncoding encoding)
{
    if (encoding == m_encoding)
        return;
    m_encoding = encoding;
    emit EncodingChanged(encoding);
}

void Document::SetChanged(bool changed)
{
    if (changed)
        m_model->ForgetSaved();
    else
        m_model->MarkSaved();
    m_changed = changed;
    emit ChangedSet(changed);
}

void Document::TextChanged()
{
    m_changed = !m_model->AtSaved();
    emit ChangedSet(m_changed);
}
