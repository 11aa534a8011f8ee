/*
 * Determines the folders an import would take from a card and fingerprints exactly those, so the
 * result holds for one setting of `importFullCard`.
 */
#include "core/cards/card_inspection.h"

#include "core/cards/background_call.h"
#include "core/cards/camera_layout.h"


CardInspection CardInspection::inspect(const CardVolume &card, bool importFullCard)
{
    CardInspection inspection;
    inspection.card = card;
    inspection.importFullCard = importFullCard;
    inspection.sources = CameraLayout::importSources(card.mountPoint, card.mediaFolders, importFullCard);
    // Needs `sources` from the line above; the fingerprint stays empty if one of them cannot be
    // read.
    inspection.fingerprint = CardFingerprint::compute(card.mountPoint, inspection.sources);
    return inspection;
}

void CardInspection::inspectLater(QObject *context, const CardVolume &card, bool importFullCard,
                                  std::function<void(CardInspection)> done)
{
    callInBackground(context, [card, importFullCard] { return inspect(card, importFullCard); }, std::move(done));
}
