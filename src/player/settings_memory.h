#pragma once
// The viewer's settings, filters and last files kept between runs, in the
// user's configuration folder through QSettings (on Linux
// ~/.config/lumaflux/lumaflux-radur.conf). A file that cannot be read, or that
// is not one this program wrote, is set aside under the same name with ".bad"
// added and the defaults are used; nothing is lost.
#include "player/display_settings.h"
#include "player/filter_settings.h"
#include "player/settings_controller.h"

#include <QString>

namespace lumaflux {

// The files the last run had open; empty when none.
struct RecalledFiles {
    QString videoPath;
    QString commentsPath;
};

class SettingsMemory {
public:
    // path: the settings file; by default the user's, under the program's name.
    explicit SettingsMemory(QString path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return m_path; }

    // Puts the kept values into the controllers (each through its setter, which
    // keeps it in range) and tells the files of the last run. A problem is told
    // on stderr and in problem().
    RecalledFiles restore(SettingsController& settings, FilterSettings& filters, DisplaySettings& display);
    // Writes every value; false (with problem()) when the file could not be written.
    bool save(const SettingsController& settings, const FilterSettings& filters, const DisplaySettings& display,
        const RecalledFiles& files);
    const QString& problem() const { return m_problem; }

private:
    void setAside(const QString& why);

    QString m_path;
    QString m_problem;
};

} // namespace lumaflux
