#pragma once

#include "gui/home/notice_banner.h"

#include <QObject>
#include <QSet>

class AppSettingsFile;
class PresetStore;
class TransferEngine;

// What the user is told about the data files: one that could not be read and
// was kept aside (until the user closes the notice), and a save that fails
// (until a save works). Watches the engine, the preset store and the
// settings file and keeps the notice banner up to date.
class DataFileNotices : public QObject
{
    Q_OBJECT

public:
    DataFileNotices(TransferEngine &engine, PresetStore &presetStore, AppSettingsFile &settingsFile,
                    NoticeBanner &banner, QObject *parent = nullptr);

    // The notices as they stand now, in the banner's order.
    QList<NoticeBanner::Notice> notices() const;

private:
    void refresh();

    TransferEngine &m_engine;
    PresetStore &m_presetStore;
    AppSettingsFile &m_settingsFile;
    NoticeBanner &m_banner;
    QSet<QString> m_dismissed;
};
