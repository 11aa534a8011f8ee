#include "core/clips/record_clip_facts.h"

#include "core/clips/clip_facts_reader.h"

#include <algorithm>

namespace RecordClipFacts {

void completeFromCopy(QList<FileRecord> &records)
{
    if (records.isEmpty() || !ClipFiles::isClip(records.front().relativePath))
        return;
    const auto withFacts = std::find_if(records.cbegin(), records.cend(), [](const FileRecord &r) { return r.clip; });
    ClipFacts facts;
    if (withFacts != records.cend()) {
        facts = *withFacts->clip;
    } else {
        const auto copy = std::find_if(records.cbegin(), records.cend(),
                                       [](const FileRecord &r) { return r.outcome != FileOutcome::keptAside; });
        if (copy == records.cend())
            return;
        facts = ClipFactsReader::readCopy(copy->destinationPath);
    }
    for (FileRecord &record : records) {
        if (record.outcome != FileOutcome::keptAside)
            record.clip = facts;
    }
}

} // namespace RecordClipFacts
