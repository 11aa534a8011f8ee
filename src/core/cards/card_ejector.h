#pragma once

#include "core/cards/card_volume.h"

#include <QDBusConnection>
#include <QObject>
#include <QSet>

#include <functional>

class QDBusMessage;

// Ejects cards through UDisks2: unmounts the card's file system, then powers
// its drive off, so the card can be pulled out safely. Asynchronous: the
// answer comes with finished(). The bus is a parameter so tests can use a
// private one.
class CardEjector : public QObject
{
    Q_OBJECT

public:
    enum class Outcome {
        ejected, // unmounted (and powered off where the drive allows): safe to remove
        busy,    // still in use by a program; nothing changed
        failed,  // any other refusal; the message says why
    };
    Q_ENUM(Outcome)

    // Long enough for a slow card to take in the last written data.
    static constexpr int callTimeoutMs = 5 * 60 * 1000;

    explicit CardEjector(const QDBusConnection &bus = QDBusConnection::systemBus(), QObject *parent = nullptr);

    // Only cards that UDisks2 reported can be ejected from here.
    static bool canEject(const CardVolume &card) { return !card.blockObjectPath.isEmpty(); }
    bool isEjecting(const CardVolume &card) const { return m_ejecting.contains(card.key()); }

    // Starts ejecting; a second request for a card being ejected is ignored.
    void eject(const CardVolume &card);

signals:
    // Once per eject(); `message` is a sentence for the user.
    void finished(const CardVolume &card, CardEjector::Outcome outcome, const QString &message);

private:
    void call(const QString &path, const QString &interface, const QString &method,
              std::function<void(const QDBusMessage &)> done);
    void powerOff(const CardVolume &card);
    void finish(const CardVolume &card, Outcome outcome, const QString &message);

    QDBusConnection m_bus;
    QSet<QString> m_ejecting; // CardVolume::key()
};
