/*
 * Moves comment imports and exports onto the global thread pool and returns each outcome by a
 * queued call, so the store, the hidden marks and the result signals are handled on the library's
 * own thread. An import goes from a reading function through the parser to applyImport(), and a
 * counter drops results that a newer import has overtaken. An export writes from a snapshot of the
 * store. Hidden marks are recomputed for the whole store after an import or filter change, but for
 * one record after a post.
 */
#include "comments/comment_library.h"

#include "comments/download_saver.h"
#include "comments/local_path.h"

#include <QFile>
#include <QPointer>
#include <QThreadPool>

#include <memory>

namespace lumaflux {

CommentLibrary::CommentLibrary(QObject* parent) : QObject(parent) { }

void CommentLibrary::importFile(const QString& path)
{
    startParse(
        [path](QString& unreadable) {
            QFile file;
            if (!openForReading(file, path, unreadable))
                return QByteArray();
            const QByteArray bytes = file.readAll();
            // A read that breaks off can still leave bytes behind; setting the reason makes
            // startParse() skip the parser, so a truncated file never replaces the comments.
            if (file.error() != QFileDevice::NoError)
                unreadable = file.errorString();
            return bytes;
        },
        path);
}

void CommentLibrary::importBytes(const QByteArray& bytes)
{
    // This reader never sets a reason, so bytes from memory cannot end in importUnreadable().
    startParse([bytes](QString&) { return bytes; }, QString());
}

void CommentLibrary::startParse(std::function<QByteArray(QString&)> read, const QString& path)
{
    // Counted at the start, not on success: with imports 1 and 2 running, 1 is dropped because 1
    // != 2, even if 2 is refused.
    const quint64 generation = ++m_importGeneration;
    ImportContext context = defaultImportContext();
    QPointer<CommentLibrary> self(this);
    QThreadPool::globalInstance()->start([self, generation, read = std::move(read), context, path] {
        QString unreadable;
        const QByteArray bytes = read(unreadable);
        // Shared so that the parsed batch can be moved out in the queued call instead of copied.
        auto result = std::make_shared<ImportResult>();
        if (unreadable.isEmpty())
            *result = importCommentFile(bytes, context);
        QMetaObject::invokeMethod(
            self,
            [self, generation, unreadable, result, path] {
                // Only the latest import counts: an older one finishing late is dropped.
                if (!self || generation != self->m_importGeneration)
                    return;
                if (!unreadable.isEmpty()) {
                    emit self->importUnreadable(path, unreadable);
                    return;
                }
                if (!result->batch) {
                    emit self->importFailed(kImportFailedMessage);
                    return;
                }
                self->applyImport(std::move(*result->batch));
            },
            Qt::QueuedConnection);
    });
}

void CommentLibrary::applyImport(CommentBatch batch)
{
    // Listeners let go of the old records first; the marks are set before commentsChanged() so
    // that a refresh reads current ones.
    emit aboutToReplaceComments();
    m_store.replaceAll(std::move(batch));
    markHidden();
    emit commentsChanged();
    emit importFinished(int(m_store.size()));
}

Comment CommentLibrary::addPostedComment(const NewComment& comment)
{
    // Only the new record needs its mark: the others keep theirs.
    const size_t index = size_t(&m_store.addComment(comment) - m_store.comments().data());
    Comment& inStore = m_store.commentsForRenderer()[index];
    // With an empty filter the body is not folded at all.
    inStore.hidden = !m_filter.isEmpty() && m_filter.hides(inStore, foldForFilter(inStore.body));
    const Comment added = inStore; // a copy: the texts stay in the pool
    if (added.hidden) {
        ++m_hiddenCount;
        emit hiddenChanged();
    }
    emit commentsChanged();
    return added;
}

void CommentLibrary::setFilters(const FilterLists& lists)
{
    m_filter = CommentFilter(lists);
    markHidden();
}

void CommentLibrary::markHidden()
{
    // Taken before the count is overwritten: going from 3 hidden to 0 must still signal, while 0
    // to 0 stays silent.
    const bool wasFiltering = m_hiddenCount > 0;
    if (m_filter.needsFoldedBodies())
        m_foldedBodies.update(m_store.comments(), m_store.commentsVersion());
    m_hiddenCount = applyFilter(m_filter, m_store.commentsForRenderer(), &m_foldedBodies);
    if (wasFiltering || m_hiddenCount > 0)
        emit hiddenChanged();
}

void CommentLibrary::exportJsonFile(const QString& folder)
{
    saveExport(QString::fromLatin1(kJsonExportName), writeJsonExport, folder);
}

void CommentLibrary::exportCsvFile(const QString& folder)
{
    saveExport(QString::fromLatin1(kCsvExportName), writeCsvExport, folder);
}

void CommentLibrary::saveExport(const QString& fileName, ExportWriter write, const QString& folder)
{
    // The worker writes from a snapshot: the store may change meanwhile.
    auto snapshot = std::make_shared<CommentSnapshot>(m_store.snapshot());
    // The caller's folder wins, then the one set on the library; if both are empty the worker asks
    // downloadFolder().
    const QString target = folder.isEmpty() ? m_downloadFolder : folder;
    QPointer<CommentLibrary> self(this);
    QThreadPool::globalInstance()->start([self, fileName, write, snapshot, target] {
        const SaveResult result = saveDownload(
            target.isEmpty() ? downloadFolder() : target, fileName, [&](QIODevice& file) {
                // A short write counts as failure, so the sink reports false to the writer.
                return write(
                    snapshot->comments, [&file](const QByteArray& chunk) { return file.write(chunk) == chunk.size(); });
            });
        QMetaObject::invokeMethod(
            self,
            [self, result, fileName] {
                if (!self)
                    return;
                if (result.ok)
                    emit self->exportSaved(result.path);
                else
                    emit self->exportFailed(fileName, result.error);
            },
            Qt::QueuedConnection);
    });
}

} // namespace lumaflux
