#pragma once

#include "core/cards/card_volume.h"

#include <QHash>
#include <QList>
#include <QObject>

// Follows volumes being mounted and unmounted and reports those that are
// camera cards (see CardProbe). The backends (UDisks2, the mount table) only
// say which volumes are mounted now; this class looks at each new one on a
// worker thread and keeps the list.
//
// Cards mounted before start() are listed by cards() once isReady(), without
// a cardAdded: only a card inserted while Tovanel runs is "new".
class CardWatcher : public QObject
{
    Q_OBJECT

public:
    // Begins watching. Call once.
    virtual void start() = 0;
    // "UDisks2", "mount table", ... for diagnostics.
    virtual QString backendName() const = 0;

    // The cards mounted now, in the order they were found.
    QList<CardVolume> cards() const { return m_cards; }
    // True once the volumes mounted at start() have been looked at.
    bool isReady() const { return m_ready; }

signals:
    void cardAdded(const CardVolume &card);   // mounted while watching
    void cardRemoved(const CardVolume &card); // unmounted or gone
    void cardsChanged();                      // cards() differs
    void ready();                             // isReady() became true

protected:
    explicit CardWatcher(QObject *parent = nullptr);

    // Every volume mounted now, with what the backend knows of it (at least
    // the mount point and the device). The first call is the state at start.
    void setMountedVolumes(const QList<CardVolume> &volumes);

private:
    void probeLater(const CardVolume &volume, bool mountedAtStart);
    void takeProbed(const CardVolume &volume, bool isCard, bool mountedAtStart);
    void finishStartProbe();

    QHash<QString, CardVolume> m_mounted; // by CardVolume::key(), as reported
    QList<CardVolume> m_cards;
    bool m_startSeen = false;
    int m_startProbesLeft = 0;
    bool m_ready = false;
};
