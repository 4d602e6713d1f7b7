#pragma once
// The comment store together with the file actions that change or save it:
// import (read and parsed on a worker thread, applied on the interface thread
// in one step) and the two exports (saved by a worker into the download folder).
#include "comments/comment_export.h"
#include "comments/comment_filter.h"
#include "comments/comment_import.h"
#include "comments/comment_store.h"

#include <QObject>
#include <QString>

namespace lumaflux {

class CommentLibrary : public QObject {
    Q_OBJECT
public:
    explicit CommentLibrary(QObject* parent = nullptr);

    CommentStore& store() { return m_store; }
    const CommentStore& store() const { return m_store; }

    // Reads and parses the file away from the interface thread. An unreadable
    // file changes nothing; a refused one ends in importFailed().
    void importFile(const QString& path);
    // Same, for bytes already in memory.
    void importBytes(const QByteArray& bytes);
    // Applies a parsed import: the resets, the store replacement, the refresh.
    void applyImport(CommentBatch batch);
    // Adds a comment the viewer posted and refreshes what lists the comments.
    Comment addPostedComment(const NewComment& comment);

    // The viewer's filters: every record is marked hidden or shown at once, and
    // again whenever the store changes.
    void setFilters(const FilterLists& lists);
    const CommentFilter& filter() const { return m_filter; }
    size_t hiddenCount() const { return m_hiddenCount; }

    // Saves the exports into folder (the download folder when empty) under
    // their fixed names, suffixed on a clash.
    void exportJsonFile(const QString& folder = QString());
    void exportCsvFile(const QString& folder = QString());

    // Where downloads go; tests point it at a temporary folder.
    void setDownloadFolder(const QString& folder) { m_downloadFolder = folder; }

signals:
    // Before the store is replaced: the spoken ids, lanes and chat reset here.
    void aboutToReplaceComments();
    // After every store change (import or post): the table refreshes here.
    void commentsChanged();
    // The hidden marks changed (a filter edit, or new records).
    void hiddenChanged();
    void importFailed(const QString& message);
    void importFinished(int count);
    void importUnreadable(const QString& path, const QString& reason);
    void exportSaved(const QString& path);
    void exportFailed(const QString& fileName, const QString& error);

private:
    // read gives the file's bytes, or sets the reason it could not.
    void startParse(std::function<QByteArray(QString&)> read, const QString& path);
    using ExportWriter = bool (*)(std::span<const Comment>, const ExportSink&);
    void saveExport(const QString& fileName, ExportWriter write, const QString& folder);

    void markHidden();

    CommentStore m_store;
    CommentFilter m_filter;
    FoldedBodies m_foldedBodies;
    size_t m_hiddenCount = 0;
    quint64 m_importGeneration = 0;
    QString m_downloadFolder;
};

} // namespace lumaflux
