#pragma once

#include "core/cards/card_fingerprint.h"
#include "core/cards/card_left_behind.h"
#include "core/cards/card_volume.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

// What an import of a card would take, worked out off the GUI thread when a
// card appears: its sources (by the "Import full card" setting) and the
// fingerprint of the files there, which the card ledger recognises.
struct CardScan
{
    CardVolume card;
    bool importFullCard = false;
    QStringList sources;                        // CameraLayout::importSources
    std::optional<CardFingerprint> fingerprint; // nullopt when the card could not be read
    CardLeftBehind leftBehind;                  // the card's files outside the sources

    // Reads the card on a worker thread; `done` runs on the GUI thread, where
    // `context` lives (dropped when `context` is gone first).
    static void scanLater(QObject *context, const CardVolume &card, bool importFullCard,
                          std::function<void(CardScan)> done);
    // The same, here and now.
    static CardScan scan(const CardVolume &card, bool importFullCard);
};
