#pragma once

#include "gui/home/notice_banner.h"

#include <QObject>
#include <QSet>

class AppSettingsFile;
class CardImportRecorder;
class PresetStore;
class TransferEngine;

// What the user is told about the data files: one that could not be read and
// was kept aside (until the user closes the notice), and a save that fails
// (until a save works). Watches the engine, the preset store, the settings
// file and the card ledger and keeps the notice banner up to date.
class DataFileNotices : public QObject
{
    Q_OBJECT

public:
    DataFileNotices(TransferEngine &engine, PresetStore &presetStore, AppSettingsFile &settingsFile,
                    NoticeBanner &banner, QObject *parent = nullptr);

    // The card ledger is read and saved by the card imports, made after the window.
    void watchCardLedger(const CardImportRecorder &recorder);

    // The start could not move the files of an earlier installation's folder
    // and goes on using that folder.
    void tellFolderNotMoved(const QString &from, const QString &to, const QString &why);

    // The notices as they stand now, in the banner's order.
    QList<NoticeBanner::Notice> notices() const;

private:
    void refresh();

    TransferEngine &m_engine;
    PresetStore &m_presetStore;
    AppSettingsFile &m_settingsFile;
    const CardImportRecorder *m_recorder = nullptr;
    NoticeBanner &m_banner;
    QSet<QString> m_dismissed;
    QString m_folderNotMoved;
};
