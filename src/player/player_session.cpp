#include "player_session.h"

#include <QFileInfo>
#include <QUrl>

namespace lumaflux {

PlayerSession::PlayerSession(QObject* parent)
    : QObject(parent), m_table(m_library.store()), m_stage(m_stageMedia)
{
    // The media player's notifications drive the stage's read-outs and icon.
    connect(&m_player, &VideoPlayer::loadedMetadata, &m_stage, &StageController::metadataLoaded);
    connect(&m_player, &VideoPlayer::durationChanged, &m_stage, &StageController::metadataLoaded);
    connect(&m_player, &VideoPlayer::timeUpdate, &m_stage, &StageController::timeUpdated);
    connect(&m_player, &VideoPlayer::played, &m_stage, &StageController::playStateChanged);
    connect(&m_player, &VideoPlayer::pausedNotification, &m_stage, &StageController::playStateChanged);
    connect(&m_player, &VideoPlayer::endedNotification, &m_stage, &StageController::playStateChanged);
    connect(this, &PlayerSession::seekRequested, &m_player, [this](double seconds) { m_player.setCurrentTime(seconds); });

    // Every store change refreshes the table and the header counts.
    connect(&m_library, &CommentLibrary::commentsChanged, &m_table, &CommentTableModel::renderTable);
    connect(&m_library, &CommentLibrary::importFailed, this, &PlayerSession::showMessage);
    connect(&m_library, &CommentLibrary::exportSaved, this, [this](const QString& path) {
        showNotice(QStringLiteral("保存しました: %1").arg(path));
    });
    connect(&m_library, &CommentLibrary::exportFailed, this, [this](const QString& name, const QString& error) {
        showMessage(QStringLiteral("%1 を保存できませんでした: %2").arg(name, error));
    });
    connect(&m_settings, &SettingsController::fontLoaded, this, &PlayerSession::showMessage);
    connect(&m_settings, &SettingsController::fontLoadFailed, this, &PlayerSession::showMessage);

    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { showNotice(QString()); });
}

void PlayerSession::openTitleModal()
{
    if (m_titleVisible)
        return;
    m_titleVisible = true;
    emit titleVisibleChanged();
}

void PlayerSession::closeTitleModal()
{
    if (!m_titleVisible)
        return;
    m_titleVisible = false;
    emit titleVisibleChanged();
}

QString PlayerSession::videoName() const
{
    return QFileInfo(m_videoPath).fileName();
}

void PlayerSession::openVideo(const QUrl& file)
{
    if (file.isEmpty())
        return; // nothing chosen: nothing changes
    m_videoPath = file.isLocalFile() ? file.toLocalFile() : file.toString();
    m_player.setSource(m_videoPath);
    m_stage.mediaSourceOpened();
    emit videoOpened(m_videoPath);
}

void PlayerSession::jumpToRow(int row)
{
    const Comment* comment = m_table.commentAt(row);
    if (!comment)
        return;
    emit seekRequested(comment->vposMs / 1000);
    emit laneResetRequested();
    closeTitleModal();
}

QString PlayerSession::localPath(const QUrl& file) const
{
    return file.isLocalFile() ? file.toLocalFile() : file.toString();
}

void PlayerSession::importCommentFile(const QUrl& file)
{
    if (file.isEmpty())
        return; // the chooser was cancelled
    m_library.importFile(file.isLocalFile() ? file.toLocalFile() : file.toString());
}

void PlayerSession::exportJson()
{
    m_library.exportJsonFile();
}

void PlayerSession::exportCsv()
{
    m_library.exportCsvFile();
}

void PlayerSession::showMessage(const QString& text)
{
    m_messageText = text;
    emit messageChanged();
}

void PlayerSession::dismissMessage()
{
    showMessage(QString());
}

void PlayerSession::showNotice(const QString& text)
{
    m_noticeText = text;
    emit noticeChanged();
    if (!text.isEmpty())
        m_noticeTimer.start();
}

} // namespace lumaflux
