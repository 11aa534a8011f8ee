#pragma once

#include "core/clips/clip_facts.h"
#include "core/io/fs_path.h"

#include <cstdint>
#include <memory>
#include <optional>

// Reads a clip's facts with MediaInfo from its bytes as they stream past: the
// copy hands it every buffer it reads from the card, in order. Where the
// format makes the reader go back to bytes already passed (a QuickTime file
// whose index sits at its end points back into its media), the stream cannot
// give them, and the facts are read afterwards from a copy (readCopy) — never
// from the card again.
class ClipFactsReader
{
public:
    explicit ClipFactsReader(std::int64_t fileSize);
    ~ClipFactsReader();
    ClipFactsReader(ClipFactsReader &&) noexcept;
    ClipFactsReader &operator=(ClipFactsReader &&) noexcept;

    // The `size` bytes of the file at `position`, as they were read. Bytes
    // before the place the reader wants next are passed over; a jump past it
    // (a copy that continues where an earlier run stopped) ends the reading.
    void feed(const char *data, std::int64_t size, std::int64_t position);
    // The reader still wants bytes, from nextPosition() on.
    bool reading() const;
    std::int64_t nextPosition() const;
    // The facts, once the stream has ended (none stated: a file that is
    // nothing the reader knows); nullopt when they need bytes the stream
    // passed by.
    std::optional<ClipFacts> finish();

    // Reads the facts of a file that is whole on disk (a verified copy);
    // none stated when it cannot be read.
    static ClipFacts readCopy(const FsPath &path);

private:
    struct State;
    std::unique_ptr<State> m_state;
};
