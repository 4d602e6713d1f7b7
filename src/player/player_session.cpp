#include "player/player_session.h"

#include "comments/comment_import.h"
#include "comments/local_path.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <cstdio>

namespace lumaflux {

PlayerSession::PlayerSession(QObject* parent)
    : QObject(parent), m_table(m_library.store()), m_chat(m_library, chatHooks()),
      m_renderer(
          m_library.store(), m_playbackMedia, m_clock, [this] { return viewerSettings(); }, rendererHooks()),
      m_stage(m_stageMedia, stageHooks()), m_recorder(m_player, recorderHooks())
{
    // Everything that remembers the old comments is reset before an import replaces them.
    connect(&m_library, &CommentLibrary::aboutToReplaceComments, this, [this] {
        m_renderer.commentPass().speech().resetSpokenIds();
        m_renderer.resetLaneState();
        m_chat.feed()->restartLog();
    });
    connect(&m_settings, &SettingsController::chatIdAsNameChanged, this, [this] { m_chat.feed()->refreshChatNames(); });
    connect(&m_settings, &SettingsController::speechOnChanged, this, [this] {
        if (m_settings.speechOn())
            m_speech.prepare();
    });
    connect(this, &PlayerSession::laneResetRequested, this, [this] { m_renderer.resetLaneState(); });
    // A new offset moves the comments' clock as a skip would: lanes are given afresh.
    connect(&m_display, &DisplaySettings::offsetChanged, this, [this] {
        m_renderer.resetLaneState();
        m_chat.feed()->setTimeOffsetMs(m_display.values().offsetMs());
    });

    // A filter edit marks the comments at once; the next frame draws, logs and
    // reads out without the hidden ones, and lanes are given afresh so that a
    // hidden comment keeps none.
    connect(&m_filters, &FilterSettings::listsChanged, this, [this] {
        m_library.setFilters(m_filters.lists());
        m_filters.showPatternErrors(m_library.filter().patternErrors());
    });
    connect(&m_library, &CommentLibrary::hiddenChanged, this, [this] {
        m_renderer.resetLaneState();
        m_chat.feed()->dropHiddenLines();
        m_table.renderTable();
        if (m_frameDriver)
            m_frameDriver->requestRefresh();
    });

    // The media's notifications reach the frame loop's clock and the fitting.
    connect(&m_player, &VideoPlayer::endedNotification, this, [this] { m_renderer.onMediaEnded(); });
    connect(&m_player, &VideoPlayer::played, this, [this] { m_renderer.onMediaPlay(); });
    connect(&m_player, &VideoPlayer::loadedMetadata, this, [this] {
        m_videoOpenedOk = true;
        resizeCanvas(m_stageInnerSize);
    });
    // A file that cannot be opened as a video says so; later playback errors stay silent.
    connect(&m_player, &VideoPlayer::errorOccurred, this, [this](const QString& reason) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(m_videoPath), qPrintable(reason));
        if (!m_videoOpenedOk)
            showMessage(QStringLiteral("動画ファイルを開けませんでした: %1").arg(videoName()));
    });
    connect(&m_player, &VideoPlayer::sizeChanged, this, [this] { resizeCanvas(m_stageInnerSize); });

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
    connect(&m_library, &CommentLibrary::importUnreadable, this, [this](const QString& path, const QString& reason) {
        if (!m_namedImport)
            return;
        std::fprintf(stderr, "cannot read %s: %s\n", nativePath(path).constData(), nativePath(reason).constData());
        showMessage(kImportFailedMessage);
    });
    connect(&m_library, &CommentLibrary::exportSaved, this,
        [this](const QString& path) { showNotice(QStringLiteral("保存しました: %1").arg(path)); });
    connect(&m_library, &CommentLibrary::exportFailed, this, [this](const QString& name, const QString& error) {
        showMessage(QStringLiteral("%1 を保存できませんでした: %2").arg(name, error));
    });
    connect(&m_settings, &SettingsController::fontLoaded, this, &PlayerSession::showMessage);
    connect(&m_settings, &SettingsController::fontLoadFailed, this, &PlayerSession::showMessage);

    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(kNoticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, [this] { showNotice(QString()); });
}

// The one place where the frame loop's calls out are wired. The parts they
// reach may come later (the window's frame driver): each hook looks its part up
// when it is called.
RendererHooks PlayerSession::rendererHooks()
{
    RendererHooks hooks;
    hooks.requestRefresh = [this] {
        if (m_frameDriver)
            m_frameDriver->requestRefresh();
    };
    hooks.setCurrentTimeText = [this](const QString& text) { m_stage.showClockTime(text); };
    hooks.updateRealtimeLog = [this](double frameTimeMs) { m_chat.feed()->updateRealtimeLog(frameTimeMs); };
    hooks.isRecording = [this] { return m_recorder.isRecording(); };
    hooks.stopRecording = [this] { m_recorder.stopRecording(); };
    hooks.surfaceRedrawn = [this](const QImage& surface) { m_recorder.surfaceRedrawn(surface); };
    hooks.speak = [this](QStringView body) { speakText(body); };
    return hooks;
}

// What posting and the chat's names read from the settings and the media.
ChatHooks PlayerSession::chatHooks()
{
    ChatHooks hooks;
    hooks.commentTimeSeconds = [this] { return m_player.currentTime() - m_display.offsetSeconds(); };
    hooks.commandField = [this] { return m_settings.commandText(); };
    hooks.setCommandField = [this](const QString& text) { m_settings.setCommandText(text); };
    hooks.userIdField = [this] { return m_settings.myUserId(); };
    hooks.premium = [this] { return m_settings.myPremium(); };
    hooks.idAsName = [this] { return m_settings.chatIdAsName(); };
    hooks.speakPosted = [this](const CommentId& id, QStringView text) {
        m_renderer.commentPass().speech().markSpoken(id);
        speakText(text);
    };
    hooks.resetLaneState = [this] { m_renderer.resetLaneState(); };
    return hooks;
}

// What a take resets, and where it reports.
RecorderHooks PlayerSession::recorderHooks()
{
    RecorderHooks hooks;
    hooks.surfaceSize = [this] { return m_renderer.surface().size(); };
    hooks.resetForTake = [this] {
        m_renderer.resetLaneState();
        m_chat.feed()->restartLog();
        m_renderer.frameClock().endExtension();
    };
    hooks.showMessage = [this](const QString& text) { showMessage(text); };
    hooks.showSaved = [this](const QString& path) { showNotice(QStringLiteral("保存しました: %1").arg(path)); };
    return hooks;
}

// The toggle and the voice are read now, for this text alone.
void PlayerSession::speakText(QStringView text)
{
    m_speech.speak(text, m_settings.speechOn(), m_settings.voicePreset());
}

// The stage's calls into the frame loop.
StageHooks PlayerSession::stageHooks()
{
    StageHooks hooks;
    hooks.inExtension = [this] { return m_renderer.frameClock().inExtension(); };
    hooks.extensionClockMs = [this] { return m_renderer.extensionClockNow(); };
    hooks.endExtension = [this] { m_renderer.frameClock().endExtension(); };
    hooks.resetLaneState = [this] { m_renderer.resetLaneState(); };
    return hooks;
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

ViewerSettings PlayerSession::viewerSettings() const
{
    ViewerSettings settings = m_settings.values();
    settings.display = m_display.values();
    return settings;
}

void PlayerSession::resizeCanvas(const QSizeF& stageInnerSize)
{
    m_stageInnerSize = QSize(int(stageInnerSize.width()), int(stageInnerSize.height()));
    const QRect before = m_renderer.overlaySurface().frameBox();
    m_renderer.resizeCanvas(m_stageInnerSize);
    if (m_renderer.overlaySurface().frameBox() != before)
        emit frameBoxChanged();
}

void PlayerSession::attachOverlay(OverlayItem* item)
{
    if (!item || m_overlayItem)
        return;
    m_overlayItem = item;
    item->setSurface(&m_renderer.surface());
    // The window's frames drive the frame loop once the item is in one.
    auto startFrames = [this, item] {
        if (m_frameDriver || !item->window())
            return;
        m_frameDriver = new OverlayFrameDriver(item->window(), m_renderer, item, m_clock, this);
    };
    connect(item, &QQuickItem::windowChanged, this, startFrames);
    startFrames();
}

static QUrl folderOf(const QString& path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absolutePath());
}

// The user's folder of that kind; their home when it does not exist (a chooser asked
// for a missing folder opens in the working folder instead).
static QUrl standardFolder(QStandardPaths::StandardLocation location)
{
    const QString folder = QStandardPaths::writableLocation(location);
    return QUrl::fromLocalFile(folder.isEmpty() || !QDir(folder).exists() ? QDir::homePath() : folder);
}

QUrl PlayerSession::videoFolder() const
{
    return m_videoPath.isEmpty() ? standardFolder(QStandardPaths::MoviesLocation) : folderOf(m_videoPath);
}

QUrl PlayerSession::fontFolder() const
{
    return standardFolder(QStandardPaths::DocumentsLocation);
}

QUrl PlayerSession::commentFolder() const
{
    if (!m_commentPath.isEmpty())
        return folderOf(m_commentPath);
    return m_videoPath.isEmpty() ? standardFolder(QStandardPaths::DocumentsLocation) : folderOf(m_videoPath);
}

QString PlayerSession::videoName() const
{
    return QFileInfo(m_videoPath).fileName();
}

void PlayerSession::openVideo(const QUrl& file)
{
    if (file.isEmpty())
        return; // nothing chosen: nothing changes
    openVideoFile(file.isLocalFile() ? file.toLocalFile() : file.toString());
}

void PlayerSession::openVideoFile(const QString& path)
{
    m_videoPath = path;
    m_renderer.onMediaOpened();
    m_videoOpenedOk = false;
    m_player.setSource(m_videoPath);
    m_stage.mediaSourceOpened();
    emit videoOpened(m_videoPath);
    emit commentFolderChanged();
}

void PlayerSession::jumpToRow(int row)
{
    const Comment* comment = m_table.commentAt(row);
    if (!comment)
        return;
    emit seekRequested(comment->vposMs / 1000 + m_display.offsetSeconds());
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
    // A file the chooser could not read changes nothing, silently.
    m_namedImport = false;
    m_commentPath = file.isLocalFile() ? file.toLocalFile() : file.toString();
    emit commentFolderChanged();
    m_library.importFile(m_commentPath);
}

void PlayerSession::importNamedCommentFile(const QString& path)
{
    m_namedImport = true;
    m_commentPath = path;
    emit commentFolderChanged();
    m_library.importFile(m_commentPath);
}

void PlayerSession::resetSettings()
{
    m_settings.resetToDefaults();
    m_display.resetToDefaults();
    m_filters.clear();
}

void PlayerSession::openDroppedFiles(const QList<QUrl>& files)
{
    QUrl comments;
    QUrl video;
    for (const QUrl& file : files) {
        if (!file.isLocalFile())
            continue;
        QUrl& slot = isCommentFileName(file.fileName()) ? comments : video;
        if (slot.isEmpty())
            slot = file;
    }
    importCommentFile(comments); // each does nothing for an empty address
    openVideo(video);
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
    if (text == m_messageText)
        return; // closing the box dismisses once more: no second change while it closes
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
