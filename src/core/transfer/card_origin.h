#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

// The camera card a job imports from. Kept with the job (and in the state
// file) so that an import that ends after a restart is still recognised as
// the card's import: recorded in the card ledger, offered for ejecting. An
// import of several media folders is several jobs with the same importId.
struct CardOrigin
{
    QString importId = {};
    QString volumeUuid = {};   // may be empty
    QString volumeLabel = {};  // may be empty
    QString mountPoint = {};   // where the card was mounted when the import began
    // The card ledger's fingerprint of the files the import takes; empty when
    // the card could not be read.
    QString fingerprint = {};
    std::int64_t fileCount = 0;
    std::int64_t totalBytes = 0;
    // The card's folders the import copies from (its jobs' sources); empty
    // in state files of earlier versions.
    QStringList sources = {};
    // The files on the card the import does not take, and where they lie
    // (relative to the card's root, each place once).
    std::int64_t leftBehindFiles = 0;
    QStringList leftBehind = {};

    bool operator==(const CardOrigin &) const = default;
};
