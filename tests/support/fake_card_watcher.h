#pragma once

// A card watcher the test mounts and unmounts volumes on by hand. The volumes
// are folders: the watcher's own probe looks at them as it would at a card
// (a DCIM folder makes one), on its worker thread.

#include "core/cards/card_watcher.h"

#include <QList>

namespace TestSupport {

class FakeCardWatcher : public CardWatcher
{
public:
    void start() override
    {
        m_started = true;
        setMountedVolumes(m_mounted);
    }
    QString backendName() const override { return QStringLiteral("test"); }

    bool isStarted() const { return m_started; }

    void mount(const CardVolume &volume)
    {
        m_mounted.append(volume);
        if (m_started)
            setMountedVolumes(m_mounted);
    }
    void unmount(const CardVolume &volume)
    {
        m_mounted.removeIf([&](const CardVolume &mounted) { return mounted.key() == volume.key(); });
        if (m_started)
            setMountedVolumes(m_mounted);
    }

private:
    QList<CardVolume> m_mounted;
    bool m_started = false;
};

} // namespace TestSupport
