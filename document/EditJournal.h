#pragma once

#include "document/TextChange.h"

#include <QString>
#include <QStringView>
#include <deque>
#include <functional>
#include <memory>

// The edits of the last while, in order, each from the revision the one before it ended at:
// a copy of the text taken at one of those revisions follows them instead of being taken anew.
class EditJournal {
public:
    // Text went from revision `from` to `to` by replacing `removed` characters at `start` with
    // `inserted`; or by the pieces of `change` (taken back with inverse), which [start, start +
    // removed) then only spans.
    struct Edit {
        quint64 from = 0;
        quint64 to = 0;
        int start = 0;
        int removed = 0;
        QString inserted;
        std::shared_ptr<const TextChange> change;
        bool inverse = false;
        // Characters the edit keeps.
        qsizetype size() const { return change ? change->Bytes() / qsizetype(sizeof(QChar)) : inserted.size(); }
    };

    // False when the edit does not follow on from the ones kept, which are then forgotten.
    bool Add(const Edit &edit);
    void Clear();
    // Whether a copy taken at revision `from` could still follow the edits kept.
    bool Reaches(quint64 from) const { return !m_edits.empty() && m_edits.front().from <= from; }
    // Brings a copy taken at revision `from` up to revision `now` (see TextModel::FollowEdits).
    bool Follow(QString &copy, quint64 from, quint64 now, const std::function<QString(QStringView)> &convert) const;

private:
    // Replays the plain edits [first, last) on copy.
    static bool replay(QString &copy, std::deque<Edit>::const_iterator first, std::deque<Edit>::const_iterator last,
                       const std::function<QString(QStringView)> &convert);

    std::deque<Edit> m_edits;
    qsizetype m_size = 0; // characters inserted by the edits kept
};
