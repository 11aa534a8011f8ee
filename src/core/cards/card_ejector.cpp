/*
 * Runs an ejection as a chain of D-Bus calls: eject() notes the card's key and asks for Unmount,
 * whose reply leads to powerOff() or straight to finish(). The key stays in m_ejecting until
 * finish() removes it, which is how a repeated request is recognised. Replies come through the
 * event loop, and destroying the object in between ends the chain without a finished() signal.
 */
#include "core/cards/card_ejector.h"

#include "core/cards/udisks.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QTimer>

namespace {

// UDisks2 before 2.7 reported a busy device as a plain failure carrying
// umount's own words.
bool isBusy(const QDBusMessage &reply)
{
    // The message text counts only under the general error name, so another error that happens to
    // quote it is not taken for a busy device.
    return reply.errorName() == UDisks::deviceBusyError
           || (reply.errorName() == UDisks::failedError && reply.errorMessage().contains(QLatin1String("target is busy")));
}

QString busyMessage(const CardVolume &card)
{
    return QCoreApplication::translate("CardEjector", "\u201C%1\u201D is in use, so it cannot be ejected yet. Close the "
                                                      "files and windows open on it, then eject it again.")
        .arg(card.displayName());
}

} // namespace

CardEjector::CardEjector(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    // Queued connections to finished() need the type registered to copy the card into the event.
    qRegisterMetaType<CardVolume>();
}

void CardEjector::eject(const CardVolume &card)
{
    if (m_ejecting.contains(card.key()))
        return;
    // Noted before canEject() is asked, so a second request is also ignored while the delayed
    // refusal is waiting.
    m_ejecting.insert(card.key());
    if (!canEject(card)) {
        // Answered later, as every other outcome is.
        QTimer::singleShot(0, this, [this, card] {
            finish(card, Outcome::failed,
                   tr("\u201C%1\u201D cannot be ejected from Tovanel here (UDisks2 is not running); "
                      "unmount it from your file manager.").arg(card.displayName()));
        });
        return;
    }
    call(card.blockObjectPath, UDisks::filesystemInterface, QStringLiteral("Unmount"),
         [this, card](const QDBusMessage &reply) {
             // A card that is already unmounted has reached this step's goal, so it goes on to the
             // drive like a fresh unmount.
             if (reply.type() != QDBusMessage::ErrorMessage || reply.errorName() == UDisks::notMountedError)
                 powerOff(card);
             else if (isBusy(reply))
                 finish(card, Outcome::busy, busyMessage(card));
             else
                 finish(card, Outcome::failed, tr("\u201C%1\u201D could not be ejected: %2")
                                                   .arg(card.displayName(), reply.errorMessage()));
         });
}

void CardEjector::powerOff(const CardVolume &card)
{
    const QString unmounted = tr("\u201C%1\u201D was unmounted; you can remove it.").arg(card.displayName());
    // Without a drive object there is nothing to power off, and the unmount alone makes the
    // outcome `ejected`.
    if (card.driveObjectPath.isEmpty()) {
        finish(card, Outcome::ejected, unmounted);
        return;
    }
    call(card.driveObjectPath, UDisks::driveInterface, QStringLiteral("PowerOff"),
         [this, card, unmounted](const QDBusMessage &reply) {
             // A reader that cannot be powered off (a built-in slot) still
             // holds an unmounted card, which is safe to pull out.
             if (reply.type() == QDBusMessage::ErrorMessage)
                 finish(card, Outcome::ejected, unmounted);
             else
                 finish(card, Outcome::ejected,
                        tr("\u201C%1\u201D was ejected; you can remove it.").arg(card.displayName()));
         });
}

void CardEjector::call(const QString &path, const QString &interface, const QString &method,
                       std::function<void(const QDBusMessage &)> done)
{
    QDBusMessage request = QDBusMessage::createMethodCall(UDisks::service, path, interface, method);
    // Both UDisks2 methods expect an options map in their signature, so an empty one has to be
    // sent.
    request << QVariantMap(); // no options
    // After 300,000 ms without an answer Qt delivers an error message as the reply, so `done` runs
    // then too.
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(request, callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done = std::move(done)] {
        // The watcher is still emitting its signal here; deleteLater() keeps it alive for reply()
        // on the next line.
        watcher->deleteLater();
        done(watcher->reply());
    });
}

void CardEjector::finish(const CardVolume &card, Outcome outcome, const QString &message)
{
    // Removed before the signal, so a slot that calls eject() again for this card is not turned
    // away.
    m_ejecting.remove(card.key());
    emit finished(card, outcome, message);
}
