#pragma once

#include "core/clips/picture_check_mode.h"
#include "core/io/digest.h"
#include "core/transfer/card_origin.h"
#include "core/transfer/duplicate_action.h"
#include "core/transfer/sort_mode.h"

#include <QString>
#include <QStringList>

#include <optional>

inline constexpr int maxBackupDestinations = 3;

// What a caller asks to copy; written with designated initialisers at the
// call site:
//   engine.addJob({.source = src, .destination = dst, .startNow = true});
struct AddJobRequest
{
    QString source;
    QString destination;
    DuplicateAction duplicateAction = DuplicateAction::rename;
    SortMode sortMode = SortMode::none;
    bool startNow = false;
    QStringList includeExtensions = {};
    QStringList excludeFolders = {};
    QStringList backupDestinations = {}; // at most maxBackupDestinations
    HashAlgorithm hashAlgorithm = HashAlgorithm::sha256;
    bool writeManifest = false;
    // Unset: the engine's default (the "Verified copy" setting).
    std::optional<bool> verifyCopies = std::nullopt;
    // The camera card the job imports from, if it does.
    std::optional<CardOrigin> card = std::nullopt;
    // After copying, the source is read again and compared with the first read.
    bool secondRead = false;
    PictureCheckMode pictureCheck = PictureCheckMode::off;
    // Files below the source not to copy: safe already (CardRecognition).
    QStringList alreadySafe = {};
    // With backups: the card is read once into the main destination, given
    // back once every copy there is verified, and the backups are filled
    // from those copies.
    bool cascade = false;
};

// What a job copies, where, and under which rules. Never changes once the job
// exists; field names are also the keys of the state file.
struct JobDefinition
{
    QString id;
    QString source;
    QString destination;
    DuplicateAction duplicateAction = DuplicateAction::rename;
    SortMode sortMode = SortMode::none;
    QStringList includeExtensions;
    QStringList excludeFolders;
    bool verifyCopies = false;
    // Up to three more destinations, laid out like the main one and written
    // from the same reads of the source.
    QStringList backupDestinations;
    // The digest that verifies copies (and heads the checksum files).
    HashAlgorithm hashAlgorithm = HashAlgorithm::sha256;
    // Each destination gets checksum manifests of what the job wrote.
    bool writeManifest = false;
    // Set when the job imports (part of) a camera card.
    std::optional<CardOrigin> card;
    // Once copied, every file the run read is read again from the source's
    // medium and its checksum compared with the first read (SecondRead).
    bool secondRead = false;
    // How much of each clip's picture is decoded once the copies are verified.
    PictureCheckMode pictureCheck = PictureCheckMode::off;
    // Files below the source the job leaves out because copies of their
    // content already meet the formatting rule; empty: every file.
    QStringList alreadySafe;
    // The card is given back after the first copy, and the backups are
    // filled from it, each checked against the card's own checksum; only
    // with backups.
    bool cascade = false;

    // The one way a job's definition is made, whoever asks (a preset, a card, the
    // command line, the state file): lists normalised, backups capped and
    // without empty entries, verification as asked or `defaultVerify`.
    static JobDefinition fromRequest(const AddJobRequest &request, bool defaultVerify);
    // The request that makes the same definition again (a retry).
    AddJobRequest request() const;

    // The main destination first, then the backups.
    QStringList destinations() const { return QStringList{destination} + backupDestinations; }

    bool operator==(const JobDefinition &) const = default;
};
