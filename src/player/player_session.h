#pragma once
// Everything one window of the player shows and changes: the comment library
// with its table, the viewer settings, the title screen's visibility, and the
// messages and notices of the file actions. Views bind to it.
#include "chat/live_chat.h"
#include "comments/comment_library.h"
#include "media/video_player.h"
#include "player/comment_table_model.h"
#include "player/display_settings.h"
#include "player/filter_settings.h"
#include "player/recorder.h"
#include "player/settings_controller.h"
#include "player/stage_controller.h"
#include "player/video_playback_media.h"
#include "player/video_stage_media.h"
#include "render/monotonic_clock.h"
#include "render/overlay_renderer.h"
#include "speech/speech_reader.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

#include "render/overlay_item.h"
#include <QTimer>
#include <QtQml/qqmlregistration.h>

namespace lumaflux {

class PlayerSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the program")
    Q_PROPERTY(lumaflux::CommentTableModel* table READ table CONSTANT)
    Q_PROPERTY(lumaflux::SettingsController* settings READ settings CONSTANT)
    Q_PROPERTY(lumaflux::FilterSettings* filters READ filters CONSTANT)
    Q_PROPERTY(lumaflux::DisplaySettings* display READ display CONSTANT)
    Q_PROPERTY(lumaflux::StageController* stage READ stage CONSTANT)
    Q_PROPERTY(lumaflux::LiveChat* chat READ chat CONSTANT)
    Q_PROPERTY(lumaflux::Recorder* recorder READ recorder CONSTANT)
    Q_PROPERTY(bool titleVisible READ titleVisible NOTIFY titleVisibleChanged)
    Q_PROPERTY(QString messageText READ messageText NOTIFY messageChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    Q_PROPERTY(QString videoName READ videoName NOTIFY videoOpened)
    Q_PROPERTY(QRectF frameBox READ frameBox NOTIFY frameBoxChanged)
    Q_PROPERTY(QUrl videoFolder READ videoFolder NOTIFY videoOpened)
    Q_PROPERTY(QUrl commentFolder READ commentFolder NOTIFY commentFolderChanged)
    Q_PROPERTY(QUrl fontFolder READ fontFolder CONSTANT)

public:
    explicit PlayerSession(QObject* parent = nullptr);

    CommentLibrary& library() { return m_library; }
    CommentTableModel* table() { return &m_table; }
    SettingsController* settings() { return &m_settings; }
    FilterSettings* filters() { return &m_filters; }
    DisplaySettings* display() { return &m_display; }
    StageController* stage() { return &m_stage; }
    LiveChat* chat() { return &m_chat; }
    Recorder* recorder() { return &m_recorder; }
    VideoPlayer& videoPlayer() { return m_player; }
    OverlayRenderer& renderer() { return m_renderer; }
    SpeechReader& speech() { return m_speech; }
    // The frame box inside the stage; empty until the first fit (it fills the stage then).
    QRectF frameBox() const { return m_renderer.overlaySurface().frameBox(); }
    // The viewer settings as the renderer reads them, once per frame.
    ViewerSettings viewerSettings() const;

    // Shows the overlay surface in the stage's item, and lets the frames of
    // the item's window drive the frame loop.
    Q_INVOKABLE void attachOverlay(lumaflux::OverlayItem* item);
    // The stage's inner size changed (or anything else that refits the picture).
    Q_INVOKABLE void resizeCanvas(const QSizeF& stageInnerSize);
    bool titleVisible() const { return m_titleVisible; }
    QString messageText() const { return m_messageText; }
    QString noticeText() const { return m_noticeText; }
    QString videoPath() const { return m_videoPath; }
    QString videoName() const;
    // The placeholder stands until the first video is opened, and never again.

    Q_INVOKABLE void openTitleModal();
    Q_INVOKABLE void closeTitleModal();
    // "初期設定に戻す": every setting and filter back to its start value.
    Q_INVOKABLE void resetSettings();
    QString commentPath() const { return m_commentPath; }

    // File actions of the controls row.
    Q_INVOKABLE void openVideo(const QUrl& file);
    Q_INVOKABLE void importCommentFile(const QUrl& file);
    // The same for files named on the command line, by paths whose names need
    // not be valid UTF-8 (local_path.h). A comment file that cannot be read
    // shows the import's failure message: someone typed its name.
    void openVideoFile(const QString& path);
    void importNamedCommentFile(const QString& path);
    // Files dropped on the window: the first .json or .xml file is imported as the
    // import button would, the first other file opened as the video chooser
    // would; both when both are there. Anything but local files is ignored.
    Q_INVOKABLE void openDroppedFiles(const QList<QUrl>& files);
    Q_INVOKABLE void exportJson();
    Q_INVOKABLE void exportCsv();
    // A click on a row of the comment table: seek to the comment (where the
    // comment offset shows it), empty the lane state, close the title screen.
    Q_INVOKABLE void jumpToRow(int row);
    Q_INVOKABLE QString localPath(const QUrl& file) const;
    // Where the choosers open: the folder of the video (of the comment file)
    // already open, else the system's videos folder (the video's folder, then
    // the documents folder, for comment files).
    QUrl videoFolder() const;
    QUrl commentFolder() const;
    QUrl fontFolder() const; // where the font chooser opens
    // The modal message was acknowledged.
    Q_INVOKABLE void dismissMessage();

    // How long a download notice stays.
    static constexpr int kNoticeMs = 4000;

signals:
    void titleVisibleChanged();
    void messageChanged();
    void noticeChanged();
    void videoOpened(const QString& path);
    void seekRequested(double seconds);
    void frameBoxChanged();
    void laneResetRequested();
    void commentFolderChanged();

private:
    RendererHooks rendererHooks();
    StageHooks stageHooks();
    ChatHooks chatHooks();
    RecorderHooks recorderHooks();
    // Reads a text aloud when speech is on.
    void speakText(QStringView text);
    void showMessage(const QString& text);
    void showNotice(const QString& text);

    CommentLibrary m_library;
    CommentTableModel m_table;
    SettingsController m_settings;
    FilterSettings m_filters;
    DisplaySettings m_display;
    SpeechReader m_speech;
    LiveChat m_chat;
    VideoPlayer m_player;
    VideoStageMedia m_stageMedia{m_player};
    VideoPlaybackMedia m_playbackMedia{m_player};
    SteadyMonotonicClock m_clock;
    OverlayRenderer m_renderer;
    StageController m_stage;
    Recorder m_recorder; // after the player: a take is finished before the player goes
    QSize m_stageInnerSize;
    QPointer<OverlayItem> m_overlayItem;
    QPointer<OverlayFrameDriver> m_frameDriver;
    bool m_titleVisible = true;
    QString m_messageText;
    QString m_noticeText;
    QString m_videoPath;
    QString m_commentPath;        // the comment file last chosen
    bool m_namedImport = false;   // the latest import is of a file named on the command line
    bool m_videoOpenedOk = false; // the open video's metadata has arrived
    QTimer m_noticeTimer;
};

} // namespace lumaflux
